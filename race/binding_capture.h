// Capturing a key binding: while a capture runs, the next press or the display's axis moved
// furthest takes the binding that the Customize Controls page is changing. The frame loop feeds
// it the presses and asks it about the axes once a tick.
#pragma once
#include "platform/growable_array.h"

struct input_axis;
struct key_binding;

// An axis offered to a running key-binding capture.
struct watched_axis {
    const char* name;
    input_axis* axis;
};

extern key_binding* captured_binding; // a key-binding capture runs while set
extern growable_array watched_axes;   // of watched_axis, open while a capture runs

// Every later press and, once a tick, the display's axes go to the binding until one takes it
// or "esc" leaves it as it was; axes off their centre now are left out.
void start_axis_capture(key_binding* binding);
// A press during a capture: esc cancels it, a named control takes the binding.
void capture_key(int code);
// The watched axis moved furthest, when past half way, takes the binding.
void capture_axis();
