// The shared GL test windows.
#include "gl_test_window.h"

#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/projection.h"

#include <GL/gl.h>
#include <SDL.h>

namespace {

// The windows share the program: each call hands its window out with its context current, so
// a test draws into the window it asked for whichever test asked for another before.
zepl_display* made_current(zepl_display* display)
{
    if (display)
        SDL_GL_MakeCurrent(display->window, display->gl->context);
    return display;
}

zepl_display* open_probed_window(const char* title, int width, int height)
{
    zepl_display* display = open_gl_display(title, width, height, 24, 0, 16, 0, 0);
    if (display)
        init_gl_extensions();
    return display;
}

} // namespace

zepl_display* test_gl_window()
{
    static zepl_display* display = nullptr;
    if (!display)
        display = open_probed_window("Tarnel GL test", 64, 64);
    return made_current(display);
}

zepl_display* ground_test_window()
{
    static zepl_display* display = nullptr;
    if (!display)
        display = open_probed_window("Tarnel ground test", 256, 256);
    game_display = display;
    return made_current(display);
}

zepl_display* scene_test_window()
{
    static zepl_display* display = nullptr;
    if (!display)
        display = open_probed_window("Tarnel scene test", scene_window_width, scene_window_height);
    game_display = display;
    return made_current(display);
}

zepl_display* square_menu_window()
{
    zepl_display* display = ground_test_window();
    if (!display)
        return nullptr;
    const int side = 256;
    window_width = window_height = side;
    view_half_width = view_half_height = 0.5f;
    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25, 0.25, -0.25, 0.25, 0.5, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return display;
}
