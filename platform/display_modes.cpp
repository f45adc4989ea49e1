// Display modes: the list of fullscreen modes, the pick for a requested size, and the switches
// between fullscreen and a window.
#include "platform/display.h"
#include "platform/log.h"
#include "platform/mutex.h"

#include <SDL.h>
#include <cstdlib>

namespace {

// Keeps the list of display 0's modes, picks from it and switches the window between fullscreen
// and windowed. The list is built on the first request, desktop mode first, with add_display_mode
// dropping odd depths and repeats. enter_fullscreen takes the smallest listed mode that holds the
// requested size and falls back to the desktop's. Both switches need an existing window.
display_mode* mode_list = nullptr;

int usable_depth(int bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

int read_desktop_size(int* width, int* height)
{
    SDL_DisplayMode mode;
    // On failure neither output is written, so callers supply 640 x 480 themselves.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    *width = mode.w;
    *height = mode.h;
    return 1;
}

} // namespace

int add_display_mode(display_mode* list, int* count, int width, int height, int bits)
{
    if (!usable_depth(bits))
        return -1;
    // Refresh rate is not compared: the same size and depth at 60 and 144 Hz is listed once.
    for (int i = 0; i < *count; i++)
        if (list[i].width == width && list[i].height == height && list[i].bits == bits)
            return 0;
    list[*count] = {width, height, bits};
    ++*count;
    return 1;
}

const display_mode* list_display_modes()
{
    if (mode_list)
        return mode_list;
    int started = 0;
    // The list can be asked for before video runs. Video is then started just for the query and
    // stopped again below; the list holds copies and outlives it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return nullptr;
        started = 1;
    }
    int found = SDL_GetNumDisplayModes(0);
    // A negative count is SDL's error result; as a size_t it would ask for a huge block.
    if (found < 0)
        found = 0;
    // Two extra records: one for the desktop mode and one left zero as the end mark. With 3 modes
    // found there are 5 records, of which at most 4 are filled.
    mode_list = static_cast<display_mode*>(calloc(size_t(found) + 2, sizeof(display_mode)));
    if (mode_list) {
        int count = 0;
        SDL_DisplayMode mode;
        // Being first, the desktop mode wins ties in pick_display_mode.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            int bits = SDL_BITSPERPIXEL(mode.format);
            int added = add_display_mode(mode_list, &count, mode.w, mode.h, bits);
            log_printf(added < 0 ? "Registry mode is %dx%dx%d@%dhz (ignored)\n"
                                 : "Registry mode is %dx%dx%d@%dhz\n",
                mode.w, mode.h, bits, mode.refresh_rate);
        }
        for (int i = 0; i < found && SDL_GetDisplayMode(0, i, &mode) == 0; i++) {
            int bits = SDL_BITSPERPIXEL(mode.format);
            int added = add_display_mode(mode_list, &count, mode.w, mode.h, bits);
            // A result of 0, a repeat such as the desktop mode found again, is not logged.
            if (added < 0)
                log_printf("Found mode %dx%dx%d@%dhz (ignored)\n", mode.w, mode.h, bits,
                    mode.refresh_rate);
            else if (added > 0)
                log_printf("Found mode %dx%dx%d@%dhz\n", mode.w, mode.h, bits, mode.refresh_rate);
        }
    }
    if (started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return mode_list;
}

int pick_display_mode(
    const display_mode* modes, int width, int height, int* picked_width, int* picked_height)
{
    int best = -1;
    // The zero width of the end mark stops the loop; a null list skips it.
    for (int i = 0; modes && modes[i].width; i++) {
        if (modes[i].width < width || modes[i].height < height)
            continue;
        // For 800 x 600, a listed 1024 x 768 (sum 1792) is replaced by a later 800 x 600 (sum
        // 1400).
        if (best < 0 || modes[i].width + modes[i].height < modes[best].width + modes[best].height)
            best = i;
    }
    if (best < 0)
        return 0;
    *picked_width = modes[best].width;
    *picked_height = modes[best].height;
    return 1;
}

void get_desktop_size(int* width, int* height)
{
    if (!read_desktop_size(width, height)) {
        *width = 640;
        *height = 480;
    }
}

void enter_fullscreen(zepl_display* display, int width, int height)
{
    display->fullscreen = 0;
    int desktop_width, desktop_height;
    int desktop_known = read_desktop_size(&desktop_width, &desktop_height);
    if (!desktop_known) {
        desktop_width = 640;
        desktop_height = 480;
    }
    int picked_width = desktop_width, picked_height = desktop_height;
    // A size with a zero skips the pick and keeps the desktop size.
    if (width > 0 && height > 0 &&
        !pick_display_mode(list_display_modes(), width, height, &picked_width, &picked_height)) {
        picked_width = desktop_width;
        picked_height = desktop_height;
    }
    display->fullscreen_width = picked_width;
    display->fullscreen_height = picked_height;
    // At desktop size SDL's borderless fullscreen does without a mode change. A guessed 640 x 480
    // must not take this path, hence desktop_known.
    if (desktop_known && picked_width == desktop_width && picked_height == desktop_height) {
        SDL_SetWindowFullscreen(display->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Format and refresh rate stay 0, which leaves them to SDL. The mode is set before the
        // switch so that the switch uses it.
        SDL_DisplayMode mode = {};
        mode.w = picked_width;
        mode.h = picked_height;
        SDL_SetWindowDisplayMode(display->window, &mode);
        SDL_SetWindowFullscreen(display->window, SDL_WINDOW_FULLSCREEN);
    }
    display->fullscreen = 1;
}

void enter_window(zepl_display* display, int width, int height)
{
    display->fullscreen = 0;
    // Fullscreen is left before the borders are read, since a fullscreen window has none.
    SDL_SetWindowFullscreen(display->window, 0);
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(display->window, &top, &left, &bottom, &right);
    // 0 x 0: the frame fills the desktop.
    if (width == 0 || height == 0) {
        get_desktop_size(&width, &height);
        // On a 1920 x 1080 desktop with borders of 30 on top and 2 elsewhere, the client area
        // becomes 1916 x 1048.
        width -= left + right;
        height -= top + bottom;
    }
    SDL_SetWindowSize(display->window, width, height);
    // SDL positions the client area, so this offset puts the frame's corner at the desktop's.
    SDL_SetWindowPosition(display->window, left, top);
}

void set_change_pending(zepl_display* display, int pending)
{
    // begin_gl_frame holds this mutex until the frame ends, so the flag cannot change in the
    // middle of another thread's frame.
    lock_mutex(display->window_mutex);
    display->change_pending = pending;
    unlock_mutex(display->window_mutex);
}
