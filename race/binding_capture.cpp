// The key-binding capture: the binding under capture, the axes watched for it, and what takes it.
#include "race/binding_capture.h"

#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "race/setting_records.h"
#include "race/widget_keys.h"
#include "resources/intern.h"
#include "resources/start_settings.h"

#include <cmath>
#include <cstdlib>

// Gives one key binding either a key or an axis, whichever the player moves first.
// start_axis_capture sets the binding and opens the axes; capture_key and capture_axis then use
// both, so they may be called only while captured_binding is set. A successful capture replaces
// key and axis together, and every way out goes through end_capture.
key_binding* captured_binding = nullptr;
growable_array watched_axes;

namespace {

// Closes every watched axis that is still the capture's.
void end_capture()
{
    captured_binding = nullptr;
    watched_axis* axes = static_cast<watched_axis*>(watched_axes.items);
    // Entries may hold null, for an axis left out or handed to the binding, so this relies on
    // close_axis accepting null.
    for (int i = 0; i < watched_axes.count; i++)
        close_axis(axes[i].axis);
    free(watched_axes.items);
    watched_axes = {};
    if (debug_level >= 1)
        log_printf("Done watching pots\n");
}

void clear_binding_axis(key_binding* binding)
{
    close_axis(binding->axis);
    binding->axis = nullptr;
    binding->axis_name = nullptr;
}

} // namespace

void start_axis_capture(key_binding* binding)
{
    // Set before the early return below, so with no display or no axes the capture still runs for
    // key presses.
    captured_binding = binding;
    if (debug_level >= 1)
        log_printf("Watching pots\n");
    const char** names = game_display ? get_control_names(game_display) : nullptr;
    if (!names || !*names)
        return;
    init_growable_array(&watched_axes, sizeof(watched_axis));
    for (; *names; names++) {
        watched_axis entry = {*names, open_axis(game_display, *names)};
        // An axis away from its centre now (a throttle pedal, a slider) would bind at once.
        if (entry.axis && std::abs(read_axis(entry.axis)) > 16384) {
            if (debug_level >= 1)
                log_printf("\t%s Ignored (not centered)\n", *names);
            close_axis(entry.axis);
            entry.axis = nullptr;
        } else if (debug_level >= 1) {
            // An axis that failed to open is still appended, with a null that capture_axis skips.
            log_printf("\t%s %s\n", *names, entry.axis ? "Ok" : "Failed");
        }
        if (!array_append(&watched_axes, &entry))
            fail_out_of_memory();
    }
}

void capture_axis()
{
    watched_axis* axes = static_cast<watched_axis*>(watched_axes.items);
    int best = -1;
    float best_reading = 0;
    for (int i = 0; i < watched_axes.count; i++) {
        if (!axes[i].axis)
            continue; // not centred at the start, or it did not open
        float reading = float(read_axis(axes[i].axis)) / 32768;
        // On equal readings the earlier axis wins.
        if (best < 0 || std::fabs(reading) > std::fabs(best_reading)) {
            best = i;
            best_reading = reading;
        }
    }
    // A reading of exactly 16384 gives 0.5 and does not bind, which matches the limit for a
    // centred axis at the start.
    if (best < 0 || !(std::fabs(best_reading) > 0.5f))
        return;
    key_binding* binding = captured_binding;
    clear_binding_axis(binding);
    binding->key_name = nullptr;
    binding->key_code = 0;
    binding->axis_name = axes[best].name;
    binding->axis = axes[best].axis;
    float sign = best_reading > 0 ? 1.0f : -1.0f;
    // Both numbers take the direction of the push, and their sizes add up to 1.
    binding->axis_offset = 0.0625f * sign;
    binding->axis_scale = 0.9375f * sign;
    axes[best].axis = nullptr; // the binding's now
    end_capture();
}

void capture_key(int code)
{
    if (code != menu_keys[menu_esc]) {
        const char* name = control_name_by_code(game_display, code);
        // A press without a name is ignored and the capture goes on.
        if (!name)
            return;
        key_binding* binding = captured_binding;
        binding->key_name = intern_name(name);
        binding->key_code = code;
        clear_binding_axis(binding);
    }
    end_capture();
}
