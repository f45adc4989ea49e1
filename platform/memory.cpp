// xmalloc and the out-of-memory sequence.
#include "platform/memory.h"

#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/sound.h"

#include <cstdlib>
#include <new>

void* xmalloc(size_t size)
{
    // malloc(0) may give null, which must not look like exhaustion.
    void* block = malloc(size ? size : 1);
    if (!block)
        fail_out_of_memory();
    return block;
}

void route_failed_new_to_fatal_path() { std::set_new_handler(fail_out_of_memory); }

void fail_out_of_memory()
{
    if (game_sound)
        close_sound(game_sound);
    game_sound = nullptr;
    if (game_display)
        close_gl_display(game_display);
    game_display = nullptr;
    message_box("Error", "Out of virtual memory");
    exit(1);
}
