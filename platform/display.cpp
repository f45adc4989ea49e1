// Opening and closing the display: SDL's video, the window, its mutexes, the input devices and
// the control names they announce.
#include "platform/display.h"
#include "platform/error.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/mutex.h"
#include "platform/options.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

zepl_display* game_display = nullptr;

namespace {

int options_logged = 0;

void log_display_options()
{
    if (options_logged)
        return;
    options_logged = 1;
    int threaded = get_option_bool("threaded", 0);
    log_printf("Options:\n");
    log_printf("%10s [%s]\n", "threaded:", threaded ? "on" : "off");
    // SDL gives a window's events only to the thread that made it.
    if (threaded)
        log_printf("No message processing thread on this system: running unthreaded\n");
}

int start_video()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The close button is the game's "Close" control, never a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Bound joystick axes and buttons keep working while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_printf("Can't start video: %s\n", SDL_GetError());
        return 0;
    }
    return 1;
}

int create_window(zepl_display* display)
{
    if (display->width == 0 || display->height == 0)
        get_desktop_size(&display->width, &display->height);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (display->gl) {
        request_pixel_format(display->gl);
        flags |= SDL_WINDOW_OPENGL;
    }
    log_printf("Creating window\n");
    display->window = SDL_CreateWindow(display->title, SDL_WINDOWPOS_UNDEFINED,
        SDL_WINDOWPOS_UNDEFINED, display->width, display->height, flags);
    if (!display->window) {
        log_printf("%s\n", SDL_GetError());
        set_error("Can't create window!\n");
        return 0;
    }
    display->window_id = SDL_GetWindowID(display->window);
    display->window_mutex = create_mutex();
    display->event_mutex = create_mutex();
    if (display->fullscreen) {
        display->fullscreen = 0;
        enter_fullscreen(display, display->width, display->height);
    }
    SDL_RaiseWindow(display->window);
    return 1;
}

void destroy_window(zepl_display* display)
{
    destroy_mutex(display->window_mutex);
    destroy_mutex(display->event_mutex);
    display->window_mutex = display->event_mutex = nullptr;
    free(display->control_names ? display->control_names : display->collecting_names.items);
    display->control_names = nullptr;
    display->collecting_names.items = nullptr;
    if (display->devices) {
        log_printf("Closing input devices\n");
        close_devices(display);
    }
    if (display->joysticks_started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (display->window) {
        log_printf("Destroying window\n");
        // A fullscreen window gives the desktop its mode back as it goes.
        SDL_DestroyWindow(display->window);
        display->window = nullptr;
    }
    log_printf("Window shutdown complete\n");
}

void finish_control_names(zepl_display* display)
{
    growable_array* names = &display->collecting_names;
    array_append(names, nullptr);
    void* shrunk = realloc(names->items, size_t(names->count) * sizeof(const char*));
    if (shrunk)
        names->items = shrunk;
    display->control_names = static_cast<const char**>(names->items);
}

} // namespace

// With gl set, the window gets an OpenGL context of those attributes (set on SDL before the
// window is made, as SDL requires).
zepl_display* open_display_with(const char* title, int width, int height, int flags, display_gl* gl)
{
    log_display_options();
    if (!start_video())
        return nullptr;
    size_t title_size = strlen(title) + 1;
    zepl_display* display =
        static_cast<zepl_display*>(calloc(1, sizeof(zepl_display) + title_size));
    if (!display) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    char* stored_title = reinterpret_cast<char*>(display + 1);
    memcpy(stored_title, title, title_size);
    display->title = stored_title;
    display->width = width;
    display->height = height;
    display->colour_bits = flags & colour_bits_mask;
    display->fullscreen = (flags & fullscreen_flag) != 0;
    display->gl = gl;
    // The keyboard layout is known from now on.
    forget_system_key_names();
    list_display_modes();

    if (!create_window(display)) {
        display->gl = nullptr;
        destroy_window(display);
        free(display);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    init_growable_array(&display->collecting_names, sizeof(const char*));
    joystick_roll_call(display);
    open_cursor_device(display);
    finish_control_names(display);

    add_alias("cursor-left", "Mouse Left");
    add_alias("cursor-middle", "Mouse Middle");
    add_alias("cursor-right", "Mouse Right");
    return display;
}

zepl_display* open_display(const char* title, int width, int height, int flags)
{
    return open_display_with(title, width, height, flags, nullptr);
}

void close_display(zepl_display* display)
{
    if (!display)
        return;
    // Set in every mode, so nothing that arrives from now on is taken as the game's.
    display->closing = 1;
    destroy_window(display);
    free(display);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
