// Input devices of a display: the cursor as a two-axis pseudo-device and the joysticks found when
// the display opens. Axes are opened by name and read as numbers; named buttons feed the event ring.
#pragma once

struct zepl_display;
struct input_device;

constexpr int axis_limit = 0x7fff; // absolute axes read -32767..32767
constexpr int max_device_axes = 100;
constexpr int max_device_buttons = 256; // button codes keep the index in 8 bits
constexpr int max_device_name = 63;     // what the name forms of a control read back

// SDL's devices need no acquiring, opening or polling of their own: the window's events bring
// their buttons and their axes read at any time.
struct input_device_ops {
    int (*read_axis)(input_device* device, int index);
    void (*free)(input_device* device);
};

struct input_device {
    input_device* next;
    zepl_display* display;
    const char* name;    // stored behind the record; unique within the display
    int id;              // the button code base: (15-bit id) << 16
    int axis_references; // open input_axis handles
    int buttons_on;      // set once a button is named; from then on its buttons queue events
    int button_count;
    int axis_count;
    const input_device_ops* ops;
    void* system; // the driver's own state
};

struct input_axis {
    input_device* device;
    int index;
};

// Through lookup_alias; "name.axis[i]" or "name axis i". Null when there is no such axis.
input_axis* open_axis(zepl_display* display, const char* name);
int read_axis(input_axis* axis);
void close_axis(input_axis* axis);

void add_device(zepl_display* display, input_device* device);
void close_devices(zepl_display* display);
input_device* find_device(zepl_display* display, const char* name);
input_device* find_device_by_id(zepl_display* display, int id);
// The id for a new device of that name; 0 when none is free.
int make_device_id(zepl_display* display, const char* name);
// Turns on button events of the device (once a button of it is named).
void enable_device_buttons(input_device* device);

// Reads "device<dot_form>index" or "device <word_form> index" (as ".key[" / "button"), the
// device name at most max_device_name characters and the index non-negative.
int parse_device_control(const char* name, const char* dot_form, const char* word_form,
    char device[max_device_name + 1], int* index);

int open_cursor_device(zepl_display* display);
int joystick_roll_call(zepl_display* display);
// A joystick's button event from the window system, queued when that device's buttons are on.
void joystick_button_event(
    zepl_display* display, int joystick, int button, int pressed, int seconds, int microseconds);
