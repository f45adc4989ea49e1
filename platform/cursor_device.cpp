// The cursor as a pseudo-device: two axes giving the pointer's position in the window's pixels.
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace {

int read_cursor_axis(input_device* device, int index)
{
    int x, y, window_x = 0, window_y = 0;
    // Over the window the events' position; some X servers (Xvfb) never move the global one.
    if (device->display->window && SDL_GetMouseFocus() == device->display->window) {
        SDL_GetMouseState(&x, &y);
        return index == 0 ? x : y;
    }
    // Else the screen position less the window's, so a pointer outside the window still reads.
    SDL_GetGlobalMouseState(&x, &y);
    if (device->display->window)
        SDL_GetWindowPosition(device->display->window, &window_x, &window_y);
    return index == 0 ? x - window_x : y - window_y;
}

void free_cursor_device(input_device* device) { free(device); }

const input_device_ops cursor_ops = {read_cursor_axis, free_cursor_device};

} // namespace

int open_cursor_device(zepl_display* display)
{
    static const char name[] = "cursor";
    input_device* device =
        static_cast<input_device*>(calloc(1, sizeof(input_device) + sizeof name));
    if (!device)
        return 0;
    char* stored_name = reinterpret_cast<char*>(device + 1);
    memcpy(stored_name, name, sizeof name);
    device->name = stored_name;
    device->id = make_device_id(display, name);
    device->axis_count = 2;
    device->ops = &cursor_ops;
    add_device(display, device);
    add_alias("cursor-x", "cursor.axis[0]");
    add_alias("cursor-y", "cursor.axis[1]");
    return 1;
}
