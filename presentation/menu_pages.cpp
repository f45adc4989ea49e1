// The page table, the dispatchers and the navigation shared by every page.
#include "presentation/menu_pages.h"

#include "presentation/console_page.h"
#include "presentation/gl_caps.h"
#include "presentation/main_menu.h"
#include "presentation/menu_state.h"
#include "race/frame_loop.h"
#include "race/widget_keys.h"

#include <GL/gl.h>

// Pages 7 to 13 are the setup, graphics, sound and multiplayer pages; their entries stay empty
// until those pages are built.
const menu_page menu_pages[menu_page_count] = {
    {draw_main_menu, main_menu_key, main_menu_hits}, // 0 main menu
    {},                                              // 1 New Race
    {},                                              // 2 list picker
    {},                                              // 3 Playback Race
    {},                                              // 4 Points Series
    {},                                              // 5 series standings
    {},                                              // 6 Time Trial
    {},                                              // 7 Bike Setup
    {},                                              // 8 Suspension and Gearing
    {},                                              // 9 Advanced Stability Setup
    {},                                              // 10 Customize Controls
    {},                                              // 11 Graphics/Sound Setup
    {},                                              // 12 Advanced Graphics Setup
    {},                                              // 13 Multiplayer
    {}, {},
    {draw_console, nullptr, console_hits}, // 16 console: its keys go to the console commands
    {}, {draw_quit_screen, quit_screen_key, nullptr}, // 18 quit: no rows to hover
};

namespace {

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
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_CULL_FACE);
        glDisable(GL_ALPHA_TEST);
    }
    page->draw();
    if (gl)
        glPopAttrib();
}

void menu_key_event(int code)
{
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
    menu_focus = menu_focus < 0 ? 0 : menu_focus > last_row ? last_row : menu_focus;
}

void open_menu_page(int page)
{
    menu_screen = page;
    menu_focus = 0;
}
