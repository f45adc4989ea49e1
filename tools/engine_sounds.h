// The engine sound data: a "SOUNDTABLE" per engine kind with synthesised one-cycle samples, and
// the five class default profiles that name them.
#pragma once

// Writes folder/sounds/ and folder/default*.braap; 1 on success.
int write_engine_sounds(const char* folder);
