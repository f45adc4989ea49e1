// The page table, the dispatchers and the navigation shared by every page.
#include "presentation/menu_pages.h"

#include "platform/gl_caps.h"
#include "presentation/console_page.h"
#include "presentation/drawn_areas.h"
#include "presentation/graphics_menus.h"
#include "presentation/main_menu.h"
#include "presentation/menu_state.h"
#include "presentation/multiplayer_menu.h"
#include "presentation/race_menus.h"
#include "presentation/setup_menus.h"
#include "presentation/widget_drawing.h"
#include "race/console_line.h"
#include "race/widget_keys.h"

#include <GL/gl.h>

// Routes drawing, key codes and pointer hover to the open page through a table indexed by
// menu_screen. A page's position is its id, so the order here has to match the page_ constants,
// with empty entries holding the unused ids. The dispatchers check the member they need for null
// before using it. Pages switch through open_menu_page, and the helpers at the end give them a
// common title, focus movement and pen placement.
const menu_page menu_pages[menu_page_count] = {
    {draw_main_menu, main_menu_key, main_menu_hits},                       // 0 main menu
    {draw_new_race_menu, new_race_menu_key, new_race_hits},                // 1
    {draw_list_picker, list_picker_key, list_picker_hits},                 // 2
    {draw_playback_menu, playback_menu_key, playback_hits},                // 3
    {draw_points_series_menu, series_list_menu_key, points_series_hits},   // 4
    {draw_series_standings, series_event_menu_key, series_standings_hits}, // 5
    {draw_time_trial_menu, time_trial_menu_key, time_trial_hits},          // 6
    {draw_bike_setup_menu, bike_setup_menu_key, bike_setup_hits},          // 7 Bike Setup
    {draw_suspension_menu, suspension_menu_key, suspension_hits}, // 8 Suspension and Gearing
    {draw_stability_menu, stability_menu_key, stability_hits},    // 9 Advanced Stability Setup
    {draw_controls_menu, controls_menu_key, controls_hits},       // 10 Customize Controls
    {draw_graphics_sound_menu, graphics_menu_key, graphics_sound_hits}, // 11 Graphics/Sound Setup
    {draw_advanced_graphics_menu, advanced_graphics_menu_key,
        advanced_graphics_hits},                                     // 12 Advanced Graphics Setup
    {draw_multiplayer_menu, multiplayer_menu_key, multiplayer_hits}, // 13 Multiplayer
    {}, {}, {draw_console, console_key_event, console_hits},         // 16 console
    {}, {draw_quit_screen, quit_screen_key, nullptr},                // 18 quit: no rows to hover
};

namespace {

// Gives null for an id outside the table, such as -1, so callers test the pointer before any
// member.
const menu_page* open_page()
{
    if (menu_screen < 0 || menu_screen >= menu_page_count)
        return nullptr;
    return &menu_pages[menu_screen];
}

} // namespace

void draw_menu()
{
    const menu_page* page = open_page();
    if (!page || !page->draw)
        return;
    // The pages are flat and drawn in order over whatever the view left.
    bool gl = have_gl_context();
    if (gl) {
        // Saves the enable flags, the current colour and the blend settings, so what a page
        // changes in them does not reach later drawing. Matrices are not covered; pages restore
        // those themselves.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_CULL_FACE);
        glDisable(GL_ALPHA_TEST);
    }
    // The messages drawn over the page keep clear of what it draws.
    begin_drawn_areas();
    // Runs without a GL context too, so each page guards its own direct GL calls.
    page->draw();
    end_drawn_areas();
    if (gl)
        glPopAttrib();
}

void menu_key_event(int code)
{
    // Drops the remaining codes once a page change is flagged, so a key meant for the old page
    // does not act on the new one.
    if (menu_page_changed)
        return;
    const menu_page* page = open_page();
    if (page && page->key)
        page->key(code);
}

void hover_menu_focus()
{
    const menu_page* page = open_page();
    if (!page || !page->hits)
        return;
    // Hit lists are in row order, so the index found is the focus row itself. A negative result
    // means no row was hit.
    int row = find_widget_under_mouse(page->hits);
    if (row >= 0)
        menu_focus = row;
}

void move_menu_focus(int code, int last_row)
{
    if (code == menu_keys[menu_down])
        menu_focus++;
    else if (code == menu_keys[menu_up])
        menu_focus--;
    // The focus stops at both ends and does not wrap round. The clamp also runs for codes that are
    // neither up nor down.
    menu_focus = menu_focus < 0 ? 0 : menu_focus > last_row ? last_row : menu_focus;
}

// Does not set menu_page_changed; a caller that wants later codes of the tick held back sets it
// itself, as main_menu_key does for the quit page.
void open_menu_page(int page)
{
    menu_screen = page;
    menu_focus = 0;
}

menu_pen begin_titled_page(const char* title)
{
    draw_menu_backdrop();
    menu_pen origin = begin_menu_projection(32, 0, -1.125f);
    if (have_gl_context())
        draw_framed_text(title, &label_colours.text, &label_colours.box, menu_button_width, 0.5f);
    // Callers keep this as the fixed origin and move a copy of it, since move_pen_to measures from
    // it.
    return origin;
}

void move_pen_to(menu_pen* pen, const menu_pen& origin, float x, float y)
{
    // menu_translate moves by a difference, so the pen's present offset is taken off first. A pen
    // 3 units right of the origin and sent to x = 10 moves 7, and errors from the widgets' own pen
    // movement do not add up.
    menu_translate(pen, x - (pen->x - origin.x), y - (pen->y - origin.y));
}
