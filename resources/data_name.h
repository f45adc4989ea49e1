// Names of game files that come from outside the game: a demo file's rider lines and a race
// server's rider info. Such a name may only ever open a file inside the search folders.
#pragma once

// 1 when name, with or without a leading '@', is a plain name inside the search folders: not
// empty, no leading '/', no ".." component, no backslash, no drive ("c:") and no control
// characters.
int is_plain_data_name(const char* name);
// The outside name, interned, when it is plain; opened, it is looked up as an "@" name. Null for
// an empty name, and for one that is not plain, with one log line saying whose name (what)
// falls back to the default; the same refusal is logged once a run.
const char* outside_data_name(const char* name, const char* what);
// Every refusal is logged again from now on.
void forget_refused_names();
