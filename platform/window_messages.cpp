// The window's events, taken on the game thread: keys, characters, mouse buttons, joystick
// buttons, the close button, size changes and the game's own mode requests.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/key_codes.h"
#include "platform/log.h"
#include "platform/mutex.h"

#include <SDL.h>
#include <cstdint>

namespace {

// A key press can queue a key and a character.
constexpr int room_per_event = 2;

// Zero until the first mode request registers an event type with SDL, and zero again if that
// fails, so a later request tries once more.
Uint32 mode_request_event = 0;

// The event's SDL time stamp moved onto the platform clock, so events and get_time compare.
void message_time(const SDL_Event* event, int* seconds, int* microseconds)
{
    int now_seconds, now_microseconds;
    get_time(&now_seconds, &now_microseconds);
    // Unsigned subtraction stays right when SDL's 32-bit millisecond counter wraps. An event
    // stamped 5 ms after now gives 0xfffffffb, which the next test treats as an age of 0.
    Uint32 age = SDL_GetTicks() - event->common.timestamp;
    if (age > 0x7fffffff)
        age = 0;
    // Widened to 64 bits, since seconds times 1000 soon outgrows an int. At 100 s and 20000 us, an
    // event 30 ms old gives 100020 - 30 = 99990 ms, that is 99 s and 990000 us.
    int64_t ms = int64_t(now_seconds) * 1000 + now_microseconds / 1000 - age;
    *seconds = int(ms / 1000);
    *microseconds = int(ms % 1000) * 1000;
}

// Control characters for the keys that SDL types no text for, as the text fields expect them.
int control_character(SDL_Scancode scancode)
{
    // The results are ASCII codes, with both Enter keys giving a carriage return. Zero means that
    // the key has no control character.
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    case SDL_SCANCODE_DELETE:
        return 127;
    default:
        return 0;
    }
}

// A press queues the key first and then its control character, if it has one; a release queues
// only the key. Keys without an index are dropped. SDL's repeated presses are not filtered, so a
// held key queues again each time.
void handle_key(zepl_display* display, const SDL_Event* event)
{
    int index = key_index_from_scancode(event->key.keysym.scancode);
    if (index < 0)
        return;
    int seconds, microseconds;
    message_time(event, &seconds, &microseconds);
    int pressed = event->type == SDL_KEYDOWN;
    push_event(display, key_code_base + index, pressed, seconds, microseconds);
    int character = pressed ? control_character(event->key.keysym.scancode) : 0;
    if (character)
        push_event(display, character, 1, seconds, microseconds);
}

// UTF-8 text as characters 1-255; others have no code here.
void handle_text(zepl_display* display, const SDL_Event* event)
{
    int seconds, microseconds;
    message_time(event, &seconds, &microseconds);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(event->text.text);
    while (*text) {
        unsigned code = *text++;
        // Skips stray continuation bytes and lead bytes that UTF-8 does not use, one at a time,
        // until a character starts.
        if ((code & 0xc0) == 0x80 || code >= 0xf8)
            continue; // not the start of a character
        // The lead byte tells how many continuation bytes follow. Its length bits are then masked
        // off, but not for plain ASCII, where the mask would turn 'A' (0x41) into 1.
        int following = code >= 0xf0 ? 3 : code >= 0xe0 ? 2 : code >= 0xc0 ? 1 : 0;
        if (following)
            code &= 0x3f >> following;
        // Bytes C3 A9 give (3 << 6) | 0x29 = 233. The loop also stops at the terminating zero, so
        // a character cut short never reads past the text.
        for (; following > 0 && (*text & 0xc0) == 0x80; following--)
            code = (code << 6) | (*text++ & 0x3f);
        // A remaining count above zero marks an incomplete character, which is dropped. So is the
        // euro sign, whose code of 8364 is too large.
        if (following == 0 && code > 0 && code < 256)
            push_event(display, int(code), 1, seconds, microseconds);
    }
}

void handle_mouse_button(zepl_display* display, const SDL_Event* event)
{
    int code;
    switch (event->button.button) {
    case SDL_BUTTON_LEFT:
        code = mouse_left_code;
        break;
    case SDL_BUTTON_MIDDLE:
        code = mouse_middle_code;
        break;
    case SDL_BUTTON_RIGHT:
        code = mouse_right_code;
        break;
    default:
        // Further buttons have no code and leave before anything is queued.
        return;
    }
    int seconds, microseconds;
    message_time(event, &seconds, &microseconds);
    push_event(display, code, event->type == SDL_MOUSEBUTTONDOWN, seconds, microseconds);
}

void handle_window(zepl_display* display, const SDL_Event* event)
{
    // Events of other windows are ignored.
    if (event->window.windowID != display->window_id)
        return;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (display->gl) {
            // Both sizes change under the mutex, so a thread that holds it never sees a new width
            // with an old height. Without a GL context the stored size is left as it is, and the
            // log line shows that stored size.
            lock_mutex(display->window_mutex);
            display->width = event->window.data1;
            display->height = event->window.data2;
            unlock_mutex(display->window_mutex);
        }
        log_printf("WM_SIZE message %dx%d\n", display->width, display->height);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing is only queued for the game to act on; the window is not destroyed here.
        push_event_now(display, close_code, 1);
        break;
    }
}

void handle_mode_request(zepl_display* display, const SDL_Event* event)
{
    if (event->user.windowID != display->window_id)
        return;
    // Undoes the packing in request_display_mode, where the sizes travel as pointer values and
    // point at nothing.
    int width = int(intptr_t(event->user.data1));
    int height = int(intptr_t(event->user.data2));
    // The pending mark surrounds the whole switch and is taken back only after the new mode has
    // been entered.
    set_change_pending(display, 1);
    if (event->user.code)
        enter_fullscreen(display, width, height);
    else
        enter_window(display, width, height);
    set_change_pending(display, 0);
}

void handle_event(zepl_display* display, const SDL_Event* event)
{
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(display, event);
        break;
    case SDL_TEXTINPUT:
        handle_text(display, event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handle_mouse_button(display, event);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        int seconds, microseconds;
        message_time(event, &seconds, &microseconds);
        // SDL's which is the joystick's instance id here, not its device index.
        joystick_button_event(display, event->jbutton.which, event->jbutton.button,
            event->type == SDL_JOYBUTTONDOWN, seconds, microseconds);
        break;
    }
    case SDL_WINDOWEVENT:
        handle_window(display, event);
        break;
    default:
        // The type is assigned at run time and cannot be a case label. The test for zero keeps the
        // comparison off until a type has been registered.
        if (mode_request_event && event->type == mode_request_event)
            handle_mode_request(display, event);
        break;
    }
}

} // namespace

void pump_window_messages(zepl_display* display)
{
    // SDL_PeepEvents does not collect new events itself, so they are gathered here first.
    SDL_PumpEvents();
    // What the ring has no room for waits in SDL's queue, so no release is lost to a full ring.
    SDL_Event event;
    // The room is checked first because the second call removes the event from SDL's queue. Once
    // the display is closing, events are still removed but no longer handled, so the queue
    // empties.
    while (event_ring_room(display) >= room_per_event &&
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        if (!display->closing)
            handle_event(display, &event);
}

// Only queues the request; the mode changes when the game thread next pumps its messages and
// reaches the event. The event type is registered once and then reused.
int request_display_mode(zepl_display* display, int width, int height, int flags)
{
    if (!mode_request_event)
        mode_request_event = SDL_RegisterEvents(1);
    // SDL returns the highest Uint32 when it has no event types left.
    if (mode_request_event == Uint32(-1)) {
        mode_request_event = 0;
        log_printf("Can't request a display mode: %s\n", SDL_GetError());
        return 0;
    }
    SDL_Event event = {};
    event.type = mode_request_event;
    event.user.windowID = display->window_id;
    // Reduced to 0 or 1, which the handler reads as window or fullscreen.
    event.user.code = (flags & fullscreen_flag) != 0;
    event.user.data1 = reinterpret_cast<void*>(intptr_t(width));
    event.user.data2 = reinterpret_cast<void*>(intptr_t(height));
    SDL_PushEvent(&event);
    return 1;
}
