// The shared GL test window.
#include "gl_test_window.h"

#include "platform/display.h"
#include "presentation/gl_caps.h"

zepl_display* test_gl_window()
{
    static zepl_display* display = nullptr;
    if (!display) {
        display = open_gl_display("Tarnel GL test", 64, 64, 24, 0, 16, 0, 0);
        if (display)
            init_gl_extensions();
    }
    return display;
}
