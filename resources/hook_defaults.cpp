// The once-per-hook log line of a hook met at its default.
#include "resources/hook_defaults.h"

#include "platform/log.h"
#include "resources/start_settings.h"

#include <cstring>

noted_hooks_state noted_hooks = {{}, 0};

void note_default_hook(const char* name)
{
    if (debug_level < 1)
        return;
    for (int i = 0; i < noted_hooks.count; i++)
        if (strcmp(noted_hooks.names[i], name) == 0)
            return;
    if (noted_hooks.count == max_noted_hooks)
        return;
    noted_hooks.names[noted_hooks.count++] = name;
    log_printf("%s was not set: its default runs\n", name);
}
