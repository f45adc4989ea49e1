// The event ring of a display: window events and device buttons go in, the game's tick loop
// takes them out in queue order, all of them or only those stamped before a given time.
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/clock.h"
#include "platform/mutex.h"

namespace {

// With before_seconds null any head event is taken.
int take_event(zepl_display* display, int* code, int* pressed, const int* before_seconds,
    const int* before_microseconds)
{
    input_event_ring& ring = display->events;
    int taken = 0;
    lock_mutex(display->event_mutex);
    if (ring.count > 0) {
        int head = ring.head;
        int due = 1;
        if (before_seconds) {
            int late = *before_seconds - ring.seconds[head] -
                (*before_microseconds < ring.microseconds[head]);
            due = late >= 0;
        }
        if (due) {
            *code = ring.code[head] & ~release_bit;
            *pressed = (ring.code[head] & release_bit) == 0;
            ring.head = (head + 1) % event_ring_size;
            ring.count--;
            taken = 1;
        }
    }
    unlock_mutex(display->event_mutex);
    return taken;
}

} // namespace

// Device buttons come with the window's events, so one pump brings everything waiting.
int get_event(zepl_display* display, int* code, int* pressed)
{
    pump_window_messages(display);
    return take_event(display, code, pressed, nullptr, nullptr);
}

int get_event_before(zepl_display* display, int* code, int* pressed, int seconds, int microseconds)
{
    pump_window_messages(display);
    return take_event(display, code, pressed, &seconds, &microseconds);
}

void push_event(zepl_display* display, int code, int pressed, int seconds, int microseconds)
{
    input_event_ring& ring = display->events;
    lock_mutex(display->event_mutex);
    if (ring.count < event_ring_size) {
        int slot = (ring.head + ring.count) % event_ring_size;
        ring.code[slot] = code | (pressed ? 0 : release_bit);
        ring.seconds[slot] = seconds;
        ring.microseconds[slot] = microseconds;
        ring.count++;
    }
    unlock_mutex(display->event_mutex);
}

void push_event_now(zepl_display* display, int code, int pressed)
{
    int seconds, microseconds;
    get_time(&seconds, &microseconds);
    push_event(display, code, pressed, seconds, microseconds);
}

int event_ring_room(zepl_display* display)
{
    lock_mutex(display->event_mutex);
    int room = event_ring_size - display->events.count;
    unlock_mutex(display->event_mutex);
    return room;
}
