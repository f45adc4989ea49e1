// The editor's own file of a track, edinfo in the track folder: the gradients, one
// "add_gradient" line with the end points and one "add_point" line per profile point. It is
// outside input: lines with numbers that are not finite, far beyond the world or with a
// distance not above the one before are dropped and logged, and the counts are bounded.
#pragma once

#include "platform/growable_array.h"

struct whole_file;

// Coordinates, distances and heights may reach this many world sizes.
constexpr float edinfo_world_sizes = 4.0f;

// Part of init_editor: the track's edinfo into the editor's gradients (none when missing).
void read_edinfo();
// Writes the editor's gradients to the track's edinfo; "Can't open 'edinfo'\n" on the console
// when it cannot be written. 1 on success.
int save_edinfo();
// The writing step of a save: begins file beside name and writes the gradients into it, to be
// committed with the other files of the save. 0 when the file cannot be begun.
int write_edinfo(whole_file* file, const char* name, const growable_array* gradients);
