/*
 * Runs the menus against a dummy display by setting the globals that the frame loop and the menus
 * share. Opening must come first, since ticks push their events into that display's ring, and
 * closing clears the display pointer again.
 */
#include "support/menu_fixture.h"

#include <cstdlib>

#include "platform/display.h"
#include "platform/input_events.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "race/frame_loop.h"
#include "race/widget_keys.h"

void open_menu_driver()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    game_display = open_display("Tarnel menus", 320, 240, 24);
    ASSERT_NE(game_display, nullptr);
    open_loop_input();
    int code, pressed;
    // Drains the events that opening the display caused, so the first tick sees only the test's
    // keys.
    while (get_event(game_display, &code, &pressed)) {}
    loop_clock = {};
    window_width = 640;
    window_height = 480;
    projection_half_tangents(window_width, window_height, 90, &view_half_width, &view_half_height);
    menu_screen = -1;
    menu_focus = 0;
    menu_page_changed = 0;
    quit_requested = 0;
    left_button_held = 0;
}

void close_menu_driver()
{
    close_loop_input();
    close_display(game_display);
    game_display = nullptr;
    menu_screen = -1;
    menu_focus = 0;
    quit_requested = 0;
}

// Press and release are both queued before the single tick, so all the codes reach the same tick
// in order.
void menu_tick(std::initializer_list<int> codes)
{
    for (int code : codes) {
        push_event(game_display, code, 1, 0, 0);
        push_event(game_display, code, 0, 0, 0);
    }
    run_tick();
}

void menu_hover(int x, int y)
{
    // Hovering looks up the rows recorded by the last drawing, so the page is drawn first.
    draw_menu();
    pointer_x = x;
    pointer_y = y;
    hover_menu_focus();
}

void hover_over(const widget_rect& rect)
{
    menu_hover((rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2);
}

int menu_code(int key) { return menu_keys[key]; }
