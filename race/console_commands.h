// The console page's input line with its history, and what an entered line does: a command
// when it starts with '/' or '\', else a chat line for the race server. The menu input hands
// every key of the console page to console_key_event; the console page draws console_input and
// the message ring scrolled back by console_scroll.
#pragma once
#include "race/console_input.h"

constexpr int console_history_size = 100;
constexpr double chat_interval = 2.0; // s of game clock between two chat lines

// Entry 0 is the line being edited, entries 1 and up the lines entered, newest first.
struct console_history_state {
    char entries[console_history_size][console_input_capacity + 1];
    int count;    // entries in use, 1..100
    int position; // the entry shown; 0 = the line being edited
};

extern console_history_state console_history;
extern double last_chat_time; // game_clock time of the last chat line sent

// One key of the console page: enter runs the line, up and down walk the history, page up and
// down scroll, every other key edits the input.
void console_key_event(int code);
// Runs one entered line: 1 when it is done (it goes into the history), 0 when it stays in the
// input (a chat line too soon after the last, a command that matches nothing).
int run_console_command(const char* line);
