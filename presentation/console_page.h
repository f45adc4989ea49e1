// The console page: the newest lines of the console ring over a dark view, and the input line.
#pragma once
#include "race/setting_records.h"

constexpr int console_page_lines = 50;

extern widget_rect* const console_hits[];

void draw_console();
// One row of the page: the part of a console line from start to end.
struct console_page_row {
    const char* line;
    const char* start;
    const char* end;
};
// The rows the page shows, top first, for the ring and scroll as they are: the newest lines
// upwards from the bottom row (while scrolled back the marker takes the newest one's place),
// each wrapped to width units,
// as many as the rows hold; a line that does not fit whole shows its last rows. Rows above the
// oldest line of the ring are empty.
void lay_out_console_page(float width, console_page_row rows[console_page_lines]);
