// The menu page table and its two dispatchers: draw_menu draws the open page over the frame,
// menu_key_event hands it one pressed control code. The frame loop calls both and the hover test;
// each page's file holds its drawing, its input and its rows' hit list.
#pragma once
#include "presentation/menu_projection.h"
#include "race/setting_records.h"

enum {
    page_main = 0,
    page_new_race = 1,
    page_list_picker = 2,
    page_playback = 3,
    page_points_series = 4,
    page_series_standings = 5,
    page_time_trial = 6,
    page_bike_setup = 7,
    page_suspension = 8,
    page_stability = 9,
    page_controls = 10,
    page_graphics_sound = 11,
    page_advanced_graphics = 12,
    page_multiplayer = 13,
    page_console = 16,
    page_quit = 18,
    menu_page_count = 19,
};

// One page: null members for ids that are not pages.
struct menu_page {
    void (*draw)();
    void (*key)(int code);
    // The rows' rectangles in row order, null-terminated: the row the pointer is over.
    widget_rect* const* hits;
};

extern const menu_page menu_pages[menu_page_count];

// Draws the open page; nothing when none is open or the id is not a page.
void draw_menu();
// One pressed code to the open page; none while a page change of this tick is fresh.
void menu_key_event(int code);
// The row under the pointer takes the focus; a gap between rows leaves it.
void hover_menu_focus();
// The navigation every page does first: "down" and "up" move the focus, clamped to 0..last_row.
void move_menu_focus(int code, int last_row);
// Opens a page with its row 0 in focus.
void open_menu_page(int page);
// The start of most pages: the backdrop, a 32-row page and its title at its top-left corner;
// the pen at the page's origin.
menu_pen begin_titled_page(const char* title);
// Moves the GL transform and the pen to (x, y) of the page whose origin pen is origin.
void move_pen_to(menu_pen* pen, const menu_pen& origin, float x, float y);
