// The per-skill line files of a track ("ct03" text): reading them into the line library,
// writing it back while learning, and the restart's and shutdown's save-and-empty.
#pragma once

struct line_slot;
struct stream;

constexpr int line_skill_count = 3;

// 1 while learnt lines are written back to the line files (--learn).
extern int line_learning;
// The skill whose file was loaded into the library, 0 novice to 2 expert; -1 before any.
extern int line_skill;
// "lines_novice", "lines_amateur", "lines_expert".
extern const char* const line_file_names[line_skill_count];

// Reads one line record of a line file into the slot, or drops it when slot is null. 1 when
// the whole record was read; otherwise the slot is left as it was and the rest of the file is
// out of step.
int read_line_slot(stream* in, line_slot* slot);
// Writes the library as a line file to any file name, whole or not at all; 1 on success.
int write_line_library(const char* file_name);
// While learning, writes the library to that line file of the track folder.
void write_line_file(const char* file_name);
// Writes the library back to its skill's file (while learning) and empties every slot.
void clear_line_library();
// Reads the skill's line file of the track folder into the library.
void load_line_file(int skill);
