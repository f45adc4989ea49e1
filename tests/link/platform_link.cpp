// The platform layer links alone: the window, its input, the sound output, the log and memory.
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/sound.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile display = &open_gl_display;
    auto* volatile events = &get_event;
    auto* volatile sound = &open_sound;
    auto* volatile log = &log_printf;
    auto* volatile memory = &xmalloc;
    return !(display && events && sound && log && memory);
}
