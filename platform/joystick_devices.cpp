// The joysticks attached when a display opens, one device each: absolute axes read from SDL and
// button events queued from the window system's event stream once a button has been named.
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/options.h"

#include <SDL.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One '#' and up to ten digits, the longest positive int.
constexpr int name_suffix_room = 11; // "#n" behind the base name

// The input_device must stay the first member: the driver functions get a pointer to it and cast
// it back to the whole record.
struct joystick_device {
    input_device device;
    SDL_Joystick* joystick;
    SDL_JoystickID instance;
};

int read_joystick_axis(input_device* device, int index)
{
    joystick_device* stick = reinterpret_cast<joystick_device*>(device);
    // Brings SDL's joystick state up to date, so an axis can be read without pumping window events
    // first.
    SDL_JoystickUpdate();
    int value = SDL_JoystickGetAxis(stick->joystick, index);
    // SDL reports -32768 to 32767; raising the lowest value to -32767 makes both directions reach
    // equally far.
    return value < -axis_limit ? -axis_limit : value;
}

// The name lies in the same block as the record, so it is logged before the free and needs no free
// of its own.
void free_joystick_device(input_device* device)
{
    joystick_device* stick = reinterpret_cast<joystick_device*>(device);
    log_printf("Killing %s\n", device->name);
    SDL_JoystickClose(stick->joystick);
    free(stick);
}

// The address of this table also marks a device as a joystick, which joystick_button_event checks
// before it casts.
const input_device_ops joystick_ops = {read_joystick_axis, free_joystick_device};

// The system's name without blanks and full stops, numbered "#2", "#3" ... behind a base name
// that is cut so the whole name stays readable in a control name.
void make_device_name(zepl_display* display, const char* system_name, char* name)
{
    char base[max_device_name + 1];
    size_t length = 0;
    for (const char* c = system_name; *c && length < max_device_name; c++)
        if (!isspace((unsigned char)*c) && *c != '.')
            base[length++] = *c;
    base[length] = 0;
    strcpy(name, base);
    // Tries numbers until no device of the display has the name. The devices set up earlier must
    // therefore already be in the list.
    for (int number = 2; find_device(display, name); number++) {
        char suffix[name_suffix_room + 1];
        int suffix_length = snprintf(suffix, sizeof suffix, "#%d", number);
        size_t kept = length;
        // The base gives way to the number, not the reverse: 63 characters with "#2" keep 61 of
        // the base, with "#10" 60.
        if (kept + suffix_length > max_device_name)
            kept = max_device_name - suffix_length;
        // Copied from the base on each round, so "#3" replaces "#2" and is not added behind it.
        memcpy(name, base, kept);
        strcpy(name + kept, suffix);
    }
}

// Turns one SDL device index into a listed device. A joystick that cannot be opened or has no
// controls is logged and left out, and the roll call goes on with the next.
void set_up_joystick(zepl_display* display, int index)
{
    const char* system_name = SDL_JoystickNameForIndex(index);
    if (!system_name || !*system_name)
        system_name = "Joystick";
    char guid[40];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    log_printf("%s (%s)\n", system_name, guid);

    char name[max_device_name + name_suffix_room + 1];
    make_device_name(display, system_name, name);
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        log_printf("Can't create \"%s\"\n", name);
        return;
    }
    int axes = SDL_JoystickNumAxes(joystick);
    int buttons = SDL_JoystickNumButtons(joystick);
    // SDL returns a negative count on error, so this also catches failed queries. If just one of
    // the counts is negative, it is set to 0 below.
    if (axes <= 0 && buttons <= 0) {
        log_printf("Ignoring Dunsel device\n");
        SDL_JoystickClose(joystick);
        return;
    }
    if (axes < 0)
        axes = 0;
    if (buttons < 0)
        buttons = 0;
    log_printf("%d axes, %d keys\n", axes, buttons);
    if (axes > max_device_axes) {
        log_printf(
            "Wow! This thing has a lot of axes!\nThe first ignored axis is called \"axis %d\"\n",
            max_device_axes);
        axes = max_device_axes;
    }
    // Button codes keep the index in 8 bits, so further buttons would alias the first ones.
    if (buttons > max_device_buttons) {
        log_printf("Wow! This thing has a lot of buttons!\nThe first ignored button is called "
                   "\"button %d\"\n",
            max_device_buttons);
        buttons = max_device_buttons;
    }

    size_t name_size = strlen(name) + 1;
    // Record and name share one zeroed block, so a single free releases both and buttons_on and
    // axis_references start at 0.
    joystick_device* stick =
        static_cast<joystick_device*>(calloc(1, sizeof(joystick_device) + name_size));
    if (!stick) {
        log_printf("Out of memory\n");
        SDL_JoystickClose(joystick);
        return;
    }
    // The first byte behind the record.
    char* stored_name = reinterpret_cast<char*>(stick + 1);
    memcpy(stored_name, name, name_size);
    input_device* device = &stick->device;
    device->name = stored_name;
    // Made before add_device, so the search for a free id does not meet this device's own record.
    device->id = make_device_id(display, stored_name);
    device->axis_count = axes;
    device->button_count = buttons;
    device->ops = &joystick_ops;
    stick->joystick = joystick;
    // SDL's button events carry the instance id, which differs from the device index used to open
    // the joystick.
    stick->instance = SDL_JoystickInstanceID(joystick);
    for (int axis = 0; axis < axes; axis++) {
        char axis_name[300];
        snprintf(axis_name, sizeof axis_name, "%.200s axis %d", stored_name, axis);
        log_printf("Adding axis \"%s\"\n", axis_name);
        // Announces the word form, such as "Pad axis 0", which open_axis accepts as well as
        // "Pad.axis[0]".
        add_control_name(display, axis_name);
    }
    // Comes last, so that a device in the list is complete.
    add_device(display, device);
}

} // namespace

// Returns 0 when joysticks are switched off or SDL cannot start them, and 1 otherwise, even if
// none is attached.
int joystick_roll_call(zepl_display* display)
{
    if (!get_option_bool("dinput", 1)) {
        log_printf("Joysticks disabled\n");
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        log_printf("Can't open joysticks: %s\n", SDL_GetError());
        return 0;
    }
    display->joysticks_started = 1;
    log_printf("Joystick roll call...\n");
    int count = SDL_NumJoysticks();
    for (int index = 0; index < count; index++)
        set_up_joystick(display, index);
    log_printf("End of joystick roll call\n");

    // An alias is just text and is resolved when a control is opened, so it may name a device that
    // is not there; open_axis then returns null. In these names the right button is 1 and the
    // middle 2, while the mouse control codes put the middle before the right.
    add_alias("mouse-x", "Mouse.axis[0]");
    add_alias("mouse-y", "Mouse.axis[1]");
    add_alias("mouse-left", "Mouse.key[0]");
    add_alias("mouse-right", "Mouse.key[1]");
    add_alias("mouse-middle", "Mouse.key[2]");
    add_alias("joystick-a-x", "Joystick1.axis[0]");
    add_alias("joystick-a-y", "Joystick1.axis[1]");
    add_alias("joystick-a-1", "Joystick1.key[0]");
    add_alias("joystick-a-2", "Joystick1.key[1]");
    add_alias("joystick-b-x", "Joystick2.axis[0]");
    add_alias("joystick-b-y", "Joystick2.axis[1]");
    add_alias("joystick-b-1", "Joystick2.key[0]");
    add_alias("joystick-b-2", "Joystick2.key[1]");
    return 1;
}

void joystick_button_event(
    zepl_display* display, int joystick, int button, int pressed, int seconds, int microseconds)
{
    // The ops test comes first because the instance field exists in joystick records alone. Events
    // from a joystick that was not set up match nothing and are dropped.
    for (input_device* device = display->devices; device; device = device->next) {
        if (device->ops != &joystick_ops ||
            reinterpret_cast<joystick_device*>(device)->instance != joystick)
            continue;
        // The low 16 bits of an id are zero, so the button index fits in by OR: id 0x62610000 and
        // button 3 give 0x62610003. The count was capped at 256 during set-up, which keeps the
        // index within 8 bits.
        if (device->buttons_on && button >= 0 && button < device->button_count)
            push_event(display, device->id | button, pressed, seconds, microseconds);
        return;
    }
}
