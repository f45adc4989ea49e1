// The track editor's life with a loaded track: set up after the track loads and released before
// it is freed, only when the program runs with --editor.
#pragma once

struct zepl_display;
struct terrain_data;

void init_editor(zepl_display* display, terrain_data* terrain);
void free_editor();
