// Message box through SDL whenever a display is reachable, and always on standard error.
#include "platform/message_box.h"

#include <SDL.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void message_box(const char* title, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", title, text);
    fflush(stderr);
    const char* off = getenv(message_box_off_variable);
    if (off && *off)
        return;
    // SDL shows a box before its video is started, on whatever display it can reach; with none
    // it fails at once and standard error is all there is.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
