// The game's display: one window with an OpenGL context, windowed or fullscreen, its input
// devices and event ring, and the frame bracket through which the game draws. The window's
// events are taken on the game thread by pump_window_messages.
#pragma once
#include "platform/growable_array.h"
#include "platform/input_events.h"

struct SDL_Window;
struct zepl_mutex;
struct input_device;

// Open flags: bits 0-7 the colour depth, fullscreen_flag to open (or switch to) fullscreen.
constexpr int colour_bits_mask = 0xff;
constexpr int fullscreen_flag = 0x200;

// What begin_gl_frame gives; for a GL display pixels, pitch and reserved stay 0.
struct display_frame {
    void* pixels;
    int width;
    int height;
    int pitch;
    int reserved;
};

// The GL request and the context made for it.
struct display_gl {
    int colour_bits;
    int alpha_bits;
    int depth_bits;
    int stencil_bits;
    int accumulation_bits;
    void* context;
};

struct zepl_display {
    SDL_Window* window;
    unsigned window_id;
    display_frame frame;
    int width; // the requested size, then the size of the last resize
    int height;
    int colour_bits;
    int fullscreen_width; // the mode of the last switch into fullscreen
    int fullscreen_height;
    const char* title;        // stored behind the record
    zepl_mutex* window_mutex; // held from frame begin to frame end, and for size and mode changes
    input_device* devices;
    int joysticks_started;           // SDL's joysticks were started for this display
    growable_array collecting_names; // used only while the display opens
    const char** control_names;
    zepl_mutex* event_mutex;
    input_event_ring events;
    int closing;        // set once the display closes: its window events are ignored
    int change_pending; // a mode change is under way: no frame may begin
    int fullscreen;
    display_gl* gl;
};

// {width, height, bits}, ended by zeros.
struct display_mode {
    int width;
    int height;
    int bits;
};

// The game's open display, set by start-up; null while none is open.
extern zepl_display* game_display;

// A width or height of 0 means the desktop size. Null after logging why.
zepl_display* open_gl_display(const char* title, int width, int height, int flags, int alpha_bits,
    int depth_bits, int stencil_bits, int accumulation_bits);
zepl_display* open_display(const char* title, int width, int height, int flags);
void close_gl_display(zepl_display* display);
void close_display(zepl_display* display);

// The frame with the window mutex held, or null (mutex not held) while nothing can be drawn.
display_frame* begin_gl_frame(zepl_display* display);
// Shows the frame and releases the window mutex.
int end_gl_frame(zepl_display* display);
// An OpenGL entry point of the current context, or null.
void* get_gl_proc_address(const char* name);

// Built on the first call and kept; null when its memory cannot be had.
const display_mode* list_display_modes();
// Adds a mode to a list under construction that has room for it: 1 when added, 0 when an equal
// mode (width, height, bits) is listed already, -1 when its depth is not one the game draws in.
int add_display_mode(display_mode* list, int* count, int width, int height, int bits);
// The listed mode of at least the requested size with the smallest width + height, the first on a
// tie; 0 when none is large enough (or no list).
int pick_display_mode(
    const display_mode* modes, int width, int height, int* picked_width, int* picked_height);
// Switches to fullscreen (flags with fullscreen_flag) or to a window of that client size (0 x 0:
// the desktop) at the next pump_window_messages; returns 1 at once.
int request_display_mode(zepl_display* display, int width, int height, int flags);

// Takes and handles every waiting window event for which the event ring has room.
void pump_window_messages(zepl_display* display);

// Used inside the platform layer.
// Opens with a GL request (or none) that the window is made for.
zepl_display* open_display_with(
    const char* title, int width, int height, int flags, display_gl* gl);
// Sets SDL's GL attributes; SDL takes them once its video runs and before the window exists.
void request_pixel_format(const display_gl* gl);
// The desktop mode's size, 640 x 480 when it cannot be read.
void get_desktop_size(int* width, int* height);
// The switches between fullscreen and a window, made by pump_window_messages.
void enter_fullscreen(zepl_display* display, int width, int height);
void enter_window(zepl_display* display, int width, int height);
void set_change_pending(zepl_display* display, int pending);
