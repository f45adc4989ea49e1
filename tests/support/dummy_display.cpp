// The dummy-driver display fixture.
#include "support/dummy_display.h"

#include "platform/display.h"
#include "platform/input_events.h"
#include "presentation/projection.h"
#include "race/frame_loop.h"

#include <cstdlib>

// Opens and closes a game display that needs no screen; the driver variable is set before
// open_display because SDL reads it when its video starts.
int open_dummy_game_display(int width, int height)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    game_display = open_display("Tarnel dummy", width, height, 24);
    if (!game_display)
        return 0;
    open_loop_input();
    int code, pressed;
    // Events queued by the opening are dropped, so they cannot mix with a test's own.
    while (get_event(game_display, &code, &pressed)) {}
    loop_clock = {};
    window_width = width;
    window_height = height;
    return 1;
}

void close_dummy_game_display()
{
    close_loop_input();
    close_display(game_display);
    game_display = nullptr;
}
