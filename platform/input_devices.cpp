// The device list of a display and the axis handles that the game opens by name.
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"

#include <cstdlib>
#include <cstring>

namespace {
// Shifted left by 16, a 15-bit id fills bits 16 to 30 and leaves bit 31 free for release_bit.
constexpr int device_id_mask = 0x7fff;
}

// The caller owns the handle and gives it back with close_axis. The reference is counted after the
// allocation has succeeded, so a failed open leaves the device unchanged.
input_axis* open_axis(zepl_display* display, const char* name)
{
    name = lookup_alias(name);
    char device_name[max_device_name + 1];
    int index;
    if (!parse_device_control(name, ".axis[", "axis", device_name, &index))
        return nullptr;
    input_device* device = find_device(display, device_name);
    if (!device || index >= device->axis_count)
        return nullptr;
    input_axis* axis = static_cast<input_axis*>(malloc(sizeof(input_axis)));
    if (!axis)
        return nullptr;
    device->axis_references++;
    axis->device = device;
    axis->index = index;
    return axis;
}

int read_axis(input_axis* axis) { return axis->device->ops->read_axis(axis->device, axis->index); }

// Uses the device record, so handles must be closed before close_devices frees the devices.
void close_axis(input_axis* axis)
{
    if (!axis)
        return;
    if (axis->device->axis_references > 0)
        axis->device->axis_references--;
    free(axis);
}

// Puts the device at the front, so searches meet the newest one first.
void add_device(zepl_display* display, input_device* device)
{
    device->display = display;
    device->next = display->devices;
    display->devices = device;
}

void close_devices(zepl_display* display)
{
    input_device* device = display->devices;
    display->devices = nullptr;
    while (device) {
        // Read first, since the driver's free releases the record that holds the link.
        input_device* next = device->next;
        device->ops->free(device);
        device = next;
    }
}

input_device* find_device(zepl_display* display, const char* name)
{
    for (input_device* device = display->devices; device; device = device->next)
        if (strcmp(device->name, name) == 0)
            return device;
    return nullptr;
}

input_device* find_device_by_id(zepl_display* display, int id)
{
    for (input_device* device = display->devices; device; device = device->next)
        if (device->id == id)
            return device;
    return nullptr;
}

// Hashes the name, so a device gets the same id on each run unless another device already holds
// it. For "ab" the sums are 97 and 98, giving 98 * 256 + 97 = 0x6261 and the id 0x62610000.
int make_device_id(zepl_display* display, const char* name)
{
    // Sums of signed bytes; unsigned arithmetic keeps names with bytes above 127 from giving a
    // negative id that would run into the release bit of the event ring.
    unsigned even = 0, odd = 0;
    for (size_t i = 0; name[i]; i++) {
        unsigned value = unsigned(int(static_cast<signed char>(name[i])));
        if (i & 1)
            odd += value;
        else
            even += value;
    }
    int candidate = int((odd * 256 + even) & device_id_mask);
    for (int tries = 0; tries < 65535; tries++) {
        // Zero is skipped because it is the failure result. A taken id moves on to the next,
        // wrapping at 15 bits, and the loop is long enough to try them all.
        if (candidate != 0 && !find_device_by_id(display, candidate << 16))
            return candidate << 16;
        candidate = (candidate + 1) & device_id_mask;
    }
    return 0;
}

void enable_device_buttons(input_device* device) { device->buttons_on = 1; }
