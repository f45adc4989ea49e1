// The console page: the newest lines of the console ring over a dark view, and the input line.
#pragma once
#include "race/setting_records.h"

constexpr int console_page_lines = 50;

extern widget_rect* const console_hits[];

void draw_console();
// The text the page shows on line i (0 at the top) for the ring and scroll as they are: the
// marker on the last line while scrolled back.
const char* console_page_line(int i);
