// The main menu with its fading disclaimer, the quit page and the menu backdrop.
#include "presentation/main_menu.h"

#include "platform/gl_caps.h"
#include "presentation/loading_screen.h"
#include "presentation/menu_colours.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_projection.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "presentation/text_drawing.h"
#include "presentation/widget_drawing.h"
#include "race/widget_keys.h"
#include "resources/game_clock.h"

#include <GL/gl.h>

namespace {

// Draws the main menu, the quit page and the backdrop, and turns key codes into page changes or a
// request to quit. main_buttons, main_targets and main_menu_hits share one row order that
// menu_focus indexes, so a change to the rows has to be made in all of them and in main_rows. A
// press on a button opens its target page through open_menu_page. The quit page only sets
// quit_requested; it does not end the program itself.
constexpr float row_pitch = 1 + 3 * frame_thickness;
constexpr int main_rows = 9;

button_widget main_buttons[main_rows] = {{"New Race", {}}, {"Playback Race", {}},
    {"Points Series", {}}, {"Time Trial", {}}, {"Multiplayer", {}}, {"Bike Setup", {}},
    {"Graphics/Sound Setup", {}}, {"Customize Controls", {}}, {"Quit", {}}};
// The page each button opens, in row order.
constexpr int main_targets[main_rows] = {page_new_race, page_playback, page_points_series,
    page_time_trial, page_multiplayer, page_bike_setup, page_graphics_sound, page_controls,
    page_quit};

const char* const disclaimer[2] = {
    "Although this software depicts real objects and places, it is not",
    "endorsed by or affiliated with any of the subjects depicted."};

} // namespace

widget_rect* const main_menu_hits[] = {&main_buttons[0].rect, &main_buttons[1].rect,
    &main_buttons[2].rect, &main_buttons[3].rect, &main_buttons[4].rect, &main_buttons[5].rect,
    &main_buttons[6].rect, &main_buttons[7].rect, &main_buttons[8].rect, nullptr};

void draw_menu_backdrop()
{
    if (!have_gl_context())
        return;
    const float w = view_half_width, h = view_half_height;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The shade goes down first so that the build string is drawn over it and not dimmed.
    shade_whole_view(backdrop_colour.r, backdrop_colour.g, backdrop_colour.b, backdrop_colour.a);
    // One text unit is 1/32 of the window's height.
    glLoadIdentity();
    // At depth 1 the view spans -w..w by -h..h, so this is its bottom right corner, where the
    // right-aligned text ends.
    glTranslatef(w, -h, -1);
    float s = h / 16;
    glScalef(s, s, s);
    draw_text_right_shadow(0.75f, 0.75f, 0.75f, 1, 0, build_string);
    glPopMatrix();
}

float disclaimer_alpha(double clock)
{
    // At 9.25 s this is 0.75. Earlier than 9 s it exceeds 1 and is cut to 1; after 10 s it is
    // negative and becomes 0.
    double a = 10 - clock;
    return float(a < 0 ? 0 : a > 1 ? 1 : a);
}

void draw_main_menu()
{
    draw_menu_backdrop();
    menu_pen pen = begin_menu_projection(32, 0, -4.5f);
    for (int i = 0; i < main_rows; i++) {
        draw_button_widget(&main_buttons[i], menu_focus == i, &pen, menu_button_width, 0.5f);
        // Each row sits 1 + 3 * 0.125 = 1.375 units below the one before.
        menu_translate(&pen, 0, -row_pitch);
    }
    end_menu_projection();
    float a = disclaimer_alpha(game_clock);
    // The direct GL calls below need a context, while the widget calls above run with or without
    // one.
    if (a <= 0 || !have_gl_context())
        return;
    begin_row_projection(40);
    // The view's width in units of the 40-row projection: a 4:3 view is about 53.3 units across.
    float across = 40 * view_half_width / view_half_height;
    glTranslatef(0, -37, 0);
    draw_text_centred_shadow(1, 1, 1, a, 0, across, disclaimer[0]);
    glTranslatef(0, -1, 0);
    draw_text_centred_shadow(1, 1, 1, a, 0, across, disclaimer[1]);
    end_menu_projection();
}

void main_menu_key(int code)
{
    // The focus moves before the press is tested, and its clamp keeps it a valid index for both
    // main_buttons and main_targets.
    move_menu_focus(code, main_rows - 1);
    if (!button_key_pressed(&main_buttons[menu_focus], code))
        return;
    open_menu_page(main_targets[menu_focus]);
    // No later code of this tick reaches the quit page.
    if (menu_screen == page_quit)
        menu_page_changed = 1;
}

void draw_quit_screen()
{
    draw_menu_backdrop();
    if (!have_gl_context())
        return;
    begin_menu_projection(25, 16.666666f, -10);
    draw_text_centred(1, 1, 1, 1, -12.5f, 12.5f, "Tarnel");
    glTranslatef(0, -4, 0);
    draw_text_centred(1, 1, 1, 1, -12.5f, 12.5f, "Press any key to exit or ESC to keep playing");
    end_menu_projection();
}

// The press that opened this page cannot also quit: main_menu_key sets menu_page_changed, and
// menu_key_event drops further codes while it is set.
void quit_screen_key(int code)
{
    // The frame loop closes the menu on esc before it reaches the page.
    if (code != menu_keys[menu_esc])
        quit_requested = 1;
}
