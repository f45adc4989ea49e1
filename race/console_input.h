// The console page's input line and how far its message list is scrolled back: the console
// commands edit both, the console page draws them.
#pragma once
#include "race/setting_records.h"

constexpr int console_input_capacity = 119;
constexpr int max_console_scroll = 950;

extern text_field_widget console_input; // "> ", insert mode
extern int console_scroll;              // lines scrolled back, 0..max_console_scroll
