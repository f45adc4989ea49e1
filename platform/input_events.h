// Input events and control names: every key, mouse button, device button and the window's close
// reach the game as (control code, pressed, time stamp) through a display's event ring, and every
// control code has a name so that bindings can be stored as text and shown in menus.
#pragma once

struct zepl_display;

// Control codes.
constexpr int key_code_base = 4096; // + scan code, + 256 for extended keys
constexpr int key_code_count = 512;
constexpr int mouse_left_code = 8192;
constexpr int mouse_middle_code = 8193;
constexpr int mouse_right_code = 8194;
constexpr int close_code = 57005; // the window's close button, "Close"
constexpr int release_bit = int(0x80000000u);

constexpr int event_ring_size = 256;

// Events leave in the order they were queued, whatever their stamps.
struct input_event_ring {
    int head; // the oldest event
    int count;
    int code[event_ring_size]; // bits 0-30 the control code, bit 31 set for a release
    int seconds[event_ring_size];
    int microseconds[event_ring_size];
};

// 1 with the oldest event, 0 when none is queued (after taking the window's waiting events).
int get_event(zepl_display* display, int* code, int* pressed);
// As get_event, but only an event stamped at or before the given time; a later head blocks.
int get_event_before(zepl_display* display, int* code, int* pressed, int seconds, int microseconds);
// A full ring drops the new event.
void push_event(zepl_display* display, int code, int pressed, int seconds, int microseconds);
void push_event_now(zepl_display* display, int code, int pressed);
// Free places in the display's ring.
int event_ring_room(zepl_display* display);

// 1 and the code, or 0 when the name means no control.
int control_code_by_name(zepl_display* display, int* code, const char* name);
// An interned or table text, never freed; null when the code has no name.
const char* control_name_by_code(zepl_display* display, int code);
// Forgets the system key names so that the next query takes them from the current keyboard map.
void forget_system_key_names();

// Aliases: one level, the first alias of a name stays.
int add_alias(const char* name, const char* target);
const char* lookup_alias(const char* name);

// The one stored copy of text, kept for the run; null when memory is short.
const char* intern_string(const char* text);
// 0 when equal ignoring case, with white space and '_' alike; else the first difference.
int compare_control_names(const char* a, const char* b);

// The names the devices announce while the display opens.
int add_control_name(zepl_display* display, const char* name);
// Null-terminated list of interned names.
const char** get_control_names(zepl_display* display);
