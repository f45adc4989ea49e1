// What an entered console line does: a command when it starts with '/' or '\', else a chat line
// for the race server. The console line (console_line.h) hands each entered line here.
#pragma once

constexpr double chat_interval = 2.0; // s of game clock between two chat lines

extern double last_chat_time; // game_clock time of the last chat line sent

// Runs one entered line: 1 when it is done (it goes into the history), 0 when it stays in the
// input (a chat line too soon after the last, a command that matches nothing).
int run_console_command(const char* line);
