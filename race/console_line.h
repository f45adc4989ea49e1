// The console page's input line with its history: enter hands the line to the console commands
// and keeps it in the history of 100 lines, up and down walk the history, page up and down
// scroll the message list. The menu input hands every key of the console page to
// console_key_event; the console page draws console_input and the message ring scrolled back by
// console_scroll.
#pragma once
#include "race/console_input.h"

constexpr int console_history_size = 100;

// Entry 0 is the line being edited, entries 1 and up the lines entered, newest first.
struct console_history_state {
    char entries[console_history_size][console_input_capacity + 1];
    int count;    // entries in use, 1..100
    int position; // the entry shown; 0 = the line being edited
};

extern console_history_state console_history;

// What an entered line does: 1 when it is done (it goes into the history), 0 when it stays in
// the input. The console commands tie the whole game together, so the line reaches them through
// this hook, which start-up's set_up_hooks points at run_console_command; by default every line
// stays in the input.
extern int (*run_console_line)(const char* line);

// One key of the console page: enter runs the line, up and down walk the history, page up and
// down scroll, every other key edits the input.
void console_key_event(int code);
