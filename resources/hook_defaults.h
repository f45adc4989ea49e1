// What a hook's safe default says: with --debug, one log line the first time a caller meets
// each hook still at its default (a program that never called start-up's set_up_hooks, or does
// not link the function the hook is for), so the missing piece shows once and not every tick.
#pragma once

constexpr int max_noted_hooks = 16;

// The hooks already named in the log.
struct noted_hooks_state {
    const char* names[max_noted_hooks];
    int count;
};

extern noted_hooks_state noted_hooks;

// Called by a hook's default with the hook's name.
void note_default_hook(const char* name);
