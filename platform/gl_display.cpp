// The OpenGL context of the display (compatibility profile) and the frame bracket.
#include "platform/display.h"
#include "platform/log.h"
#include "platform/mutex.h"

#include <SDL.h>
#include <cstdlib>

namespace {

// One total colour depth and its split over the channels; request_pixel_format finds a row by its
// first field.
struct colour_sizes {
    int bits, red, green, blue;
};

// 32 is asked as 24 colour bits; alpha is asked for separately.
const colour_sizes colour_depths[] = {
    {8, 3, 3, 2},
    {15, 5, 5, 5},
    {16, 5, 6, 5},
    {24, 8, 8, 8},
    {32, 8, 8, 8},
};

} // namespace

// Fills SDL's attribute set from the sizes kept in gl. SDL reads the set when it creates the
// window and the context, so these calls have to come before both. A colour_bits value without a
// row in the table leaves the channel sizes at SDL's defaults.
void request_pixel_format(const display_gl* gl)
{
    log_printf("Choosing pixel format\n");
    // SDL keeps attributes from one window to the next, so the reset stops a former display's
    // values from leaking into this one.
    SDL_GL_ResetAttributes();
    for (const colour_sizes& depth : colour_depths)
        if (depth.bits == gl->colour_bits) {
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, depth.red);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, depth.green);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, depth.blue);
        }
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, gl->alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gl->depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gl->stencil_bits);
    // The total is shared equally by four channels and the remainder dropped: 64 gives 16 each, 30
    // gives 7.
    int accumulation = gl->accumulation_bits / 4;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer uses fixed-function GL throughout. Asking for 1.0 takes the driver's newest
    // compatible version, also on drivers below SDL's default of 2.1.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

// Returns null on failure after undoing the steps done so far. The sizes must be in gl before the
// window opens, and the context needs the window.
zepl_display* open_gl_display(const char* title, int width, int height, int flags, int alpha_bits,
    int depth_bits, int stencil_bits, int accumulation_bits)
{
    // Zeroed, so context stays null until it is created; close_gl_display tests it.
    display_gl* gl = static_cast<display_gl*>(calloc(1, sizeof(display_gl)));
    if (!gl)
        return nullptr;
    gl->colour_bits = flags & colour_bits_mask;
    gl->alpha_bits = alpha_bits;
    gl->depth_bits = depth_bits;
    gl->stencil_bits = stencil_bits;
    gl->accumulation_bits = accumulation_bits;
    zepl_display* display = open_display_with(title, width, height, flags, gl);
    // There is no display through which close_gl_display could free gl, so it is freed here.
    if (!display) {
        free(gl);
        return nullptr;
    }
    log_printf("Creating OpenGL context\n");
    gl->context = SDL_GL_CreateContext(display->window);
    if (!gl->context) {
        log_printf("Couldn't create OpenGL context\n");
        // Logged before the close, whose own SDL calls could replace the error text.
        log_printf("%s\n", SDL_GetError());
        close_gl_display(display);
        return nullptr;
    }
    SDL_GL_MakeCurrent(display->window, gl->context);
    int red, green, blue, alpha, depth, stencil;
    // The driver may grant other sizes than those requested, so they are read back for the log.
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    log_printf("Pixel format %d/%d/%d/%d, %d depth, %d stencil bits\n", red, green, blue, alpha,
        depth, stencil);
    return display;
}

void close_gl_display(zepl_display* display)
{
    if (!display)
        return;
    // A display without a GL part skips this and goes straight to close_display.
    if (display->gl) {
        if (display->gl->context) {
            log_printf("Deleting OpenGL context\n");
            // The context is detached and deleted while its window still exists.
            SDL_GL_MakeCurrent(display->window, nullptr);
            SDL_GL_DeleteContext(display->gl->context);
        }
        free(display->gl);
        display->gl = nullptr;
    }
    close_display(display);
}

// A non-null result leaves window_mutex locked until end_gl_frame, so the two calls must pair up.
// After null the mutex is not held and end_gl_frame must not be called.
display_frame* begin_gl_frame(zepl_display* display)
{
    if (!display->gl || !display->gl->context)
        return nullptr;
    if (SDL_GetWindowFlags(display->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return nullptr;
    lock_mutex(display->window_mutex);
    if (display->change_pending) {
        unlock_mutex(display->window_mutex);
        return nullptr;
    }
    int width = 0, height = 0;
    // This size is in pixels and can exceed the window's own size on high-density screens. The
    // stored size is used when SDL reports an empty area.
    SDL_GL_GetDrawableSize(display->window, &width, &height);
    if (width <= 0 || height <= 0) {
        width = display->width;
        height = display->height;
    }
    display->frame.pixels = nullptr;
    display->frame.width = width;
    display->frame.height = height;
    display->frame.pitch = 0;
    display->frame.reserved = 0;
    return &display->frame;
}

int end_gl_frame(zepl_display* display)
{
    if (!display->gl || !display->gl->context)
        return 0;
    // The swap comes before the unlock, so the window stays locked until the picture has been
    // handed over.
    SDL_GL_SwapWindow(display->window);
    unlock_mutex(display->window_mutex);
    return 1;
}

void* get_gl_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }
