// The bike setup's records with their start values, the Bike choice's models and the four
// graphics choices' variant lists.
#include "race/setup_settings.h"

#include "platform/growable_array.h"
#include "resources/texture_variants.h"

#include <array>

// Holds the start value, range and step of the bike setup's widgets, and connects the four
// graphics choices to the variants found in the game data. A graphics choice starts with the
// single entry "default"; list_variants then fills its file and label arrays and points the widget
// at the labels. The current index therefore selects both the label shown and the file that
// chosen_texture_file returns. Bike Graphics also depends on bike_choice, whose index selects a
// row of bike_models, so it has to be listed again after the model changes.
const bike_model_entry bike_models[bike_model_count] = {
    {"450sxf(2013)", "450sxfv2013-"},
    {"crf450(2013)", "crf450v2013-"},
    {"kx450f(2013)", "kx450f-"},
    {"rmz450(2013)", "rmz450-"},
    {"yz450f(2013)", "yz450f-"},
    {"350sxf(2013)", "350sxfv2013-"},
    {"450sxf(2011)", "450sxf-"},
    {"crf450(2011)", "crf450-"},
    {"kx450f(2011)", "kx450f-"},
    {"rmz450(2011)", "rmz450-"},
    {"yz450f(2011)", "yz450f-"},
    {"350sxf(2011)", "350sxf-"},
    {"250sx(2012)", "250sx-"},
    {"cr250(2007)", "cr250-"},
    {"kx250(2006)", "kx250-"},
    {"rm250(2008)", "rm250-"},
    {"yz250(2012)", "yz250-"},
    {"250sxf(2013)", "250sxfv2013-"},
    {"crf250(2013)", "crf250v2010-"},
    {"kx250f(2013)", "kx250fv2013-"},
    {"rmz250(2013)", "rmz250v2010-"},
    {"yz250f(2013)", "yz250fv2010-"},
    {"250sxf(2009)", "250sxf-"},
    {"crf250(2009)", "crf250-"},
    {"kx250f(2009)", "kx250f-"},
    {"rmz250(2009)", "rmz250-"},
    {"yz250f(2009)", "yz250f-"},
    {"crf250(2008)", "crf250-"},
    {"kx250f(2008)", "kx250f-"},
    {"rmz250(2008)", "rmz250-"},
    {"yz250f(2008)", "yz250f-"},
    {"crf250(2007)", "crf250-"},
    {"kx250f(2007)", "kx250f-"},
    {"rmz250(2007)", "rmz250-"},
    {"yz250f(2007)", "yz250f-"},
    {"yz250f_se(2006)", "yz250f_se-"},
    {"125sx", "125sx-"},
    {"cr125", "cr125-"},
    {"kx125", "kx125-"},
    {"rm125", "rm125-"},
    {"yz125", "yz125-"},
    {"rs50cr", "cr125-"},
    {"rs50kx", "kx125-"},
    {"rs50rm", "rm125-"},
    {"rs50yz", "yz125-"},
};

namespace {

// The choice widget takes a plain array of names, so the model column is copied out of bike_models
// in the same order; an index into one is valid in the other.
const std::array<const char*, bike_model_count> bike_model_names = [] {
    std::array<const char*, bike_model_count> names{};
    for (int i = 0; i < bike_model_count; i++)
        names[i] = bike_models[i].model;
    return names;
}();

// Gives a graphics choice one valid entry to show until its variants are listed.
const char* const only_default[] = {"default"};
const char* const brake_modes[] = {"Normal", "Antilock"};
const char* const wheelie_modes[] = {"No", "Yes", "Front Only"};

// Both buffers hold one character more than their text field accepts, 63 and 3, which leaves room
// for the terminating zero.
char rider_name[64] = "Rider";
char rider_number[4] = "999";

constexpr choice_widget graphics_choice(const char* label)
{
    return {label, only_default, 1, 0, {}};
}

// Each choice keeps arrays of its own: the lister refills the arrays it is given.
struct variant_lists {
    // The widget's names point into labels, so these arrays must live as long as the choice does.
    // The index of an entry in files is that of its label in labels.
    choice_widget* choice;
    const char* prefix; // null: the chosen bike's
    growable_array files;
    growable_array labels;
};

// list_bike_graphics picks the bike's row by its position, 2, so a change in the order of these
// rows must be matched there.
variant_lists graphics_lists[] = {
    {&rider_texture_choice, "rider_body-", {}, {}},
    {&head_texture_choice, "rider_head-", {}, {}},
    {&bike_texture_choice, nullptr, {}, {}},
    {&wheel_texture_choice, "wheels-", {}, {}},
};

void list_variants(variant_lists* lists)
{
    const char* prefix = lists->prefix;
    // The prefix is looked up at each listing, so it follows the model chosen at that moment.
    // Index 44 gives "yz125-", while -1 or 45 falls back to the first model's "450sxfv2013-".
    // Several models share a prefix, such as the three crf250 entries from 2007 to 2009, and so
    // list the same variants.
    if (!prefix) {
        int bike = bike_choice.current;
        prefix = bike >= 0 && bike < bike_model_count ? bike_models[bike].graphics_prefix
                                                      : bike_models[0].graphics_prefix;
    }
    list_texture_variants(&lists->files, &lists->labels, prefix);
    // Names and count are taken again after the refill, as the widget would otherwise describe the
    // previous list.
    lists->choice->names = static_cast<const char* const*>(lists->labels.items);
    lists->choice->count = lists->labels.count;
    // An index into the old list could mean another variant or lie past the end of the new one, so
    // the choice returns to entry 0.
    lists->choice->current = 0;
}

} // namespace

// The current value is a row number of bike_models, so reordering that table changes which bike a
// stored index means.
choice_widget bike_choice = {"Bike", bike_model_names.data(), bike_model_count, 0, {}};
text_field_widget rider_name_field = {"Name", 63, rider_name, 0, 1, {}};
text_field_widget rider_number_field = {"Number", 3, rider_number, 0, 0, {}};
choice_widget rider_texture_choice = graphics_choice("Riding Gear");
choice_widget head_texture_choice = graphics_choice("Helmet");
choice_widget bike_texture_choice = graphics_choice("Bike Graphics");
choice_widget wheel_texture_choice = graphics_choice("Wheel Graphics");

// The fifteen stability settings start at their Stability 100 values.
slider_widget stability_slider = make_slider("Stability", 100, 1, 0, 100);
// The arguments after the label are the start value, the step, the lowest and the highest value:
// this one starts at 20 and moves by 1 within 0 to 100.
slider_widget leveling_slider = make_slider("Leveling", 20, 1, 0, 100);
slider_widget roll_damping_slider = make_slider("Roll Damping", 80, 1, 0, 100);
slider_widget roll_limit_angle_slider = make_slider("Roll Limit Angle", 35, 1, 0, 180);
slider_widget roll_limit_factor_slider = make_slider("Roll Limit Factor", 32, 1, 0, 64);
slider_widget steering_damping_slider = make_slider("Steering Damping", 45, 1, 0, 100);
slider_widget steering_strength_slider = make_slider("Steering Strength", 75, 1, 0, 100);
slider_widget max_steering_force_slider = make_slider("Max Steering Force", 400, 5, 0, 1000);
// Steps of 0.125 are exact in binary floating point, so eight of them lead from 0 to exactly 1.
slider_widget direct_steering_slider = make_slider("Direct Steering", 0, 0.125, 0, 1);
slider_widget slow_damping_speed_slider = make_slider("Slow Damping Speed", 40, 1, 0, 100);
slider_widget slow_damping_factor_slider = make_slider("Slow Damping Factor", 2, 0.25, 1, 10);
slider_widget land_damping_falloff_slider =
    make_slider("Landing Damping Falloff", 0.25, 0.0625, 0, 0.5);
slider_widget land_damping_factor_slider = make_slider("Landing Damping Factor", 2, 0.25, 1, 3);
slider_widget full_lock_speed_slider = make_slider("Full Lock Speed", 10, 1, 1, 100);
slider_widget restricted_lock_speed_slider = make_slider("Restricted Lock Speed", 50, 1, 1, 100);
slider_widget restricted_lock_slider = make_slider("Restricted Lock Angle", 5, 0.125, 0, 45);

choice_widget arcade_choice = yes_no_choice("Arcade Physics", choice_yes);
// The count 2 must match brake_modes, and the index after it is the start entry: the front brake
// starts at "Antilock", the rear one at "Normal".
choice_widget front_brake_choice = {"Front Brake", brake_modes, 2, 1, {}};
choice_widget rear_brake_choice = {"Rear Brake", brake_modes, 2, 0, {}};
choice_widget stop_wheelies_choice = {"Stop Wheelies", wheelie_modes, 3, 0, {}};
choice_widget auto_shift_choice = yes_no_choice("Automatic Shifting", choice_yes);
choice_widget auto_dab_choice = yes_no_choice("Dab When Stopped", choice_yes);
choice_widget auto_align_choice = yes_no_choice("Realign After Fall", choice_yes);
choice_widget sticky_dab_choice = yes_no_choice("Sticky Sit/Dab", choice_no);
choice_widget reverse_steering_choice = yes_no_choice("Reversed Steering", choice_yes);
choice_widget lean_indicator_choice = yes_no_choice("Lean Indicator", choice_yes);

slider_widget auto_clutch_rpms_slider = make_slider("Auto Clutch RPMs", 5000, 100, 0, 5000);
slider_widget brake_torque_slider = make_slider("Braking Torque (Front)", 250, 10, 0, 500);
slider_widget rear_brake_torque_slider = make_slider("Braking Torque (Rear)", 250, 10, 0, 500);
slider_widget max_dab_speed_slider = make_slider("Max Dab Speed (MPH)", 20, 1, 5, 60);
// 0 is the stock sprocket; the value is an offset in teeth, not a tooth count.
slider_widget front_sprocket_slider = make_slider("Countershaft Sprocket", 0, 1, -2, 2);
slider_widget rear_sprocket_slider = make_slider("Rear Sprocket", 0, 1, -2, 2);
slider_widget fork_compression_slider = make_slider("Fork Compression Damping", 50, 1, 0, 100);
slider_widget fork_rebound_slider = make_slider("Fork Rebound Damping", 50, 1, 0, 100);
slider_widget fork_spring_rate_slider = make_slider("Fork Spring Rate", 50, 1, 0, 100);
slider_widget fork_preload_slider = make_slider("Fork Preload", 50, 1, 0, 100);
slider_widget fork_oil_level_slider = make_slider("Fork Oil Level", 50, 1, 0, 100);
slider_widget shock_compression_slider = make_slider("Shock Compression Damping", 50, 1, 0, 100);
slider_widget shock_rebound_slider = make_slider("Shock Rebound Damping", 50, 1, 0, 100);
slider_widget shock_spring_rate_slider = make_slider("Shock Spring Rate", 50, 1, 0, 100);
slider_widget shock_preload_slider = make_slider("Shock Preload", 50, 1, 0, 100);
slider_widget rider_yspring_slider = make_slider("Rider Vertical Spring", 50, 1, 0, 100);
slider_widget rider_ydamping_slider = make_slider("Rider Vertical Damping", 50, 1, 0, 100);
slider_widget rider_zspring_slider = make_slider("Rider Forward Spring", 50, 1, 0, 100);
slider_widget rider_zdamping_slider = make_slider("Rider Forward Damping", 50, 1, 0, 100);
slider_widget rider_mass_distribution_slider =
    make_slider("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);

// The Bike Graphics row reads bike_choice, so the model should be set before this call or
// list_bike_graphics called afterwards. All four choices go back to entry 0, so variants have to
// be selected after it.
void list_graphics_variants()
{
    for (variant_lists& lists : graphics_lists)
        list_variants(&lists);
}

// Only the bike's row is listed; the gear, helmet and wheel choices keep their entries.
void list_bike_graphics() { list_variants(&graphics_lists[2]); }

// The choice is recognised by its address, so a copy of one of the four widgets, or any other
// choice, gives null.
const char* chosen_texture_file(const choice_widget* choice)
{
    for (const variant_lists& lists : graphics_lists) {
        if (lists.choice != choice)
            continue;
        // Covers a choice not listed yet, which shows "default" but has no files, and an index
        // outside the list. The limit is the count of files, the array about to be read.
        if (!lists.files.items || choice->current < 0 || choice->current >= lists.files.count)
            return nullptr;
        // The pointer comes from an array that the next listing refills, so fetch it again after a
        // listing rather than keep it.
        return static_cast<const char* const*>(lists.files.items)[choice->current];
    }
    return nullptr;
}
