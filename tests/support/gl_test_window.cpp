// The shared GL test windows.
#include "gl_test_window.h"

#include "platform/display.h"
#include "presentation/gl_caps.h"
#include "race/game_state.h"

namespace {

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
    return display;
}

zepl_display* ground_test_window()
{
    static zepl_display* display = nullptr;
    if (!display)
        display = open_probed_window("Tarnel ground test", 256, 256);
    game_display = display;
    return display;
}

zepl_display* scene_test_window()
{
    static zepl_display* display = nullptr;
    if (!display)
        display = open_probed_window("Tarnel scene test", scene_window_width, scene_window_height);
    game_display = display;
    return display;
}
