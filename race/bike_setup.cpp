// Setup keys, setup files, the Stability table and applying a setup to a rider's bike.
#include "race/bike_setup.h"

#include "bike/rider_accessors.h"
#include "bike/rider_setup.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "race/setting_values.h"
#include "race/setup_settings.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "resources/stream.h"
#include "resources/whole_file.h"

#include <cmath>
#include <string>

// Turns setup text into slider and choice records and hands those records to a rider's bike. One
// key table serves both directions: the writer walks it from top to bottom, and the reader looks
// each key up in it. Two keys also change other records, so they must come before the keys they
// affect. None of the readers calls apply_bike_setup, so a setup read from a file reaches the bike
// when that is called, and only while the bike is nearly at rest. The starting -20 is more than 10
// s before game time 0, so a first refusal there stays silent.
double setup_refusal_time = -20;

namespace {

// A key marked with one of these gets its own branch in read_setup_key, because reading it changes
// more than its own record.
enum { special_bike = 1, special_stability = 2 };

constexpr double degrees_to_radians = 0.017453292519943295;
// 5280 ft in 3600 s reduces to 22/15, so 60 mph is 88 ft/s.
constexpr double mph_to_feet_per_second = 22.0 / 15.0;
constexpr float rolling_speed = 0.125f;      // ft/s: faster, the mechanic cannot work
constexpr double refusal_report_window = 10; // s of game time

// The settings that Stability sets, with their values at levels 0 to 5.
struct stability_row {
    // The live record that the setup keys read and write and apply_bike_setup hands on, so a level
    // written here replaces whatever the player had set.
    slider_widget* slider;
    double level[6];
};

// The six columns stand for Stability 0, 20, 40, 60, 80 and 100. Rows with one value throughout
// still matter: applying a level puts those settings back after a change by hand.
const stability_row stability_table[] = {
    {&leveling_slider, {20, 20, 20, 20, 20, 20}},
    {&roll_damping_slider, {40, 50, 60, 70, 75, 80}},
    {&roll_limit_angle_slider, {90, 45, 45, 40, 35, 35}},
    {&roll_limit_factor_slider, {0, 5, 10, 32, 32, 32}},
    {&steering_damping_slider, {45, 45, 45, 45, 45, 45}},
    {&steering_strength_slider, {75, 75, 75, 75, 75, 75}},
    {&direct_steering_slider, {1, 1, 1, 1, 1, 0}},
    {&max_steering_force_slider, {400, 400, 400, 400, 400, 400}},
    {&slow_damping_speed_slider, {40, 40, 40, 40, 40, 40}},
    {&slow_damping_factor_slider, {1, 1, 1.5, 2, 2, 2}},
    {&land_damping_falloff_slider, {0, 0.125, 0.25, 0.25, 0.25, 0.25}},
    {&land_damping_factor_slider, {1, 1.5, 2, 2, 2, 2}},
    {&full_lock_speed_slider, {10, 10, 10, 10, 10, 10}},
    {&restricted_lock_speed_slider, {50, 50, 50, 50, 50, 50}},
    {&restricted_lock_slider, {45, 15, 10, 5, 5, 5}},
};

// 2^(0.02 v - 1): 0, 50 and 100 give 0.5, 1 and 2 times the bike's damping.
float damping_factor(const slider_widget& slider)
{
    // Equal slider steps multiply the damping by equal amounts: 25 gives about 0.71 and 75 about
    // 1.41, the inverse of each other.
    return float(std::exp2(0.02 * slider.value - 1));
}

// For settings kept as a percentage of the bike's own value or range: 100 becomes 1 and 85 becomes
// 0.85.
float hundredths(const slider_widget& slider) { return float(0.01 * slider.value); }

float value_of(const slider_widget& slider) { return float(slider.value); }

// Drops the result of read_setup_key, so a line with an unknown key changes nothing and reports
// nothing to the line reader.
void take_setup_line(const char* key, const char* value) { read_setup_key(key, value); }

} // namespace

// Written in this order: bike before its graphics, stability before what it sets.
const setting_key setup_keys[] = {
    {"bike", setting_choice, &bike_choice, special_bike},
    text_key("name", &rider_name_field),
    text_key("number", &rider_number_field),
    choice_key("rider_texture", &rider_texture_choice),
    choice_key("head_texture", &head_texture_choice),
    choice_key("bike_texture", &bike_texture_choice),
    choice_key("wheel_texture", &wheel_texture_choice),
    {"stability", setting_slider, &stability_slider, special_stability},
    slider_key("leveling", &leveling_slider),
    slider_key("roll_damping", &roll_damping_slider),
    slider_key("roll_limit_angle", &roll_limit_angle_slider),
    slider_key("roll_limit_factor", &roll_limit_factor_slider),
    slider_key("steering_damping", &steering_damping_slider),
    slider_key("steering_strength", &steering_strength_slider),
    slider_key("max_steering_force", &max_steering_force_slider),
    slider_key("direct_steering", &direct_steering_slider),
    slider_key("slow_damping_speed", &slow_damping_speed_slider),
    slider_key("slow_damping_factor", &slow_damping_factor_slider),
    slider_key("land_damping_falloff", &land_damping_falloff_slider),
    slider_key("land_damping_factor", &land_damping_factor_slider),
    slider_key("full_lock_speed", &full_lock_speed_slider),
    slider_key("restricted_lock_speed", &restricted_lock_speed_slider),
    slider_key("restricted_lock", &restricted_lock_slider),
    choice_key("arcade", &arcade_choice),
    choice_key("front_brake", &front_brake_choice),
    choice_key("rear_brake", &rear_brake_choice),
    choice_key("stop_wheelies", &stop_wheelies_choice),
    choice_key("auto_shift", &auto_shift_choice),
    choice_key("auto_dab", &auto_dab_choice),
    choice_key("auto_align", &auto_align_choice),
    choice_key("sticky_dab", &sticky_dab_choice),
    choice_key("reverse_steering", &reverse_steering_choice),
    choice_key("lean_indicator", &lean_indicator_choice),
    slider_key("auto_clutch_rpms", &auto_clutch_rpms_slider),
    slider_key("brake_torque", &brake_torque_slider),
    slider_key("rear_brake_torque", &rear_brake_torque_slider),
    slider_key("max_dab_speed", &max_dab_speed_slider),
    slider_key("front_sprocket_adjustment", &front_sprocket_slider),
    slider_key("rear_sprocket_adjustment", &rear_sprocket_slider),
    slider_key("fork_compression_adjustment", &fork_compression_slider),
    slider_key("fork_rebound_adjustment", &fork_rebound_slider),
    slider_key("fork_spring_rate_adjustment", &fork_spring_rate_slider),
    slider_key("fork_preload_adjustment", &fork_preload_slider),
    slider_key("fork_oil_level_adjustment", &fork_oil_level_slider),
    slider_key("shock_compression_adjustment", &shock_compression_slider),
    slider_key("shock_rebound_adjustment", &shock_rebound_slider),
    slider_key("shock_spring_rate_adjustment", &shock_spring_rate_slider),
    slider_key("shock_preload_adjustment", &shock_preload_slider),
    slider_key("rider_yspring", &rider_yspring_slider),
    slider_key("rider_ydamping", &rider_ydamping_slider),
    slider_key("rider_zspring", &rider_zspring_slider),
    slider_key("rider_zdamping", &rider_zdamping_slider),
    slider_key("rider_mass_distribution", &rider_mass_distribution_slider),
    {nullptr, setting_special, nullptr, 0},
};

int read_setup_key(const char* key, const char* value)
{
    // The lookup comes first, so an unknown key leaves every record as it was.
    const setting_key* found = find_setting_key(setup_keys, key);
    if (!found)
        return 0;
    if (found->special == special_bike) {
        // An unknown model keeps the bike but still starts its graphics over.
        set_choice_by_name(&bike_choice, current_bike_name(value));
        // Must follow the choice of bike, since the graphics listed are those of the bike now
        // chosen. The texture keys come later in a written setup and choose from this list.
        list_bike_graphics();
    } else if (found->special == special_stability) {
        // A value that is no number keeps the slider, and its level is set again all the same.
        set_slider_from_string(&stability_slider, value);
        // Overwrites all fifteen sliders of the table. A written setup has their own keys after
        // this one, so values tuned by hand are read back over the level's.
        apply_stability_level(int(stability_slider.value));
    } else {
        // Ordinary keys change their own record alone, so their order among themselves does not
        // matter here.
        read_setting_value(found, value);
    }
    // Tells the caller that the key belongs to the setup, not that its value could be used.
    return 1;
}

void write_bike_setup(whole_file* file)
{
    // The last row has a null key and ends the walk, so new keys must go above it, and below
    // "bike" or "stability" if either sets them.
    for (const setting_key* key = setup_keys; key->key; key++)
        write_setting_line(file, key);
}

int apply_stability_level(int value)
{
    // Maps 0 to 100 onto 0 to 5, one unit per gap between columns: 30 gives 1.5.
    float c = float(value * 5 * 0.01);
    // Values outside 0 to 100 take the nearest end, which keeps the column index within the table.
    c = c < 0 ? 0 : c > 5 ? 5 : c;
    int i = int(c);
    // Level 100 gives c = 5, whose right-hand neighbour would be a seventh column. With i held at
    // 4, f becomes 1 and the blend lands exactly on the last column.
    if (i > 4)
        i = 4;
    // The share of the upper column. For Stability 30, i is 1 and f is 0.5, so roll damping
    // becomes 50 + (60 - 50) * 0.5 = 55 and the restricted lock 15 + (10 - 15) * 0.5 = 12.5.
    float f = c - float(i);
    for (const stability_row& row : stability_table)
        row.slider->value = row.level[i] + (row.level[i + 1] - row.level[i]) * f;
    return i;
}

int apply_bike_setup(rider_state* rider)
{
    const dReal* v = dBodyGetLinearVel(rider_frame_body(rider));
    float vx = float(v[0]), vy = float(v[1]), vz = float(v[2]);
    // Tested before the first setter, so a refused call leaves the bike with its whole old setup
    // and never a mix. The speed counts all three axes, so a bike that is falling is refused too.
    if (std::sqrt(vx * vx + vy * vy + vz * vz) > rolling_speed) {
        // Compares with the refusal before this one, so the time must be stored afterwards.
        // Refusals at 100 s and 105 s print at the second, since 95 < 100; one at 120 s is silent
        // again, since 110 is not below 105.
        if (game_clock - refusal_report_window < setup_refusal_time)
            console_print("Settings not applied.  Mechanic can't keep up error.");
        setup_refusal_time = game_clock;
        return 0;
    }
    // Translates the order of the menu's choices into the bike's mode numbers, which run
    // differently: choice 1 is mode 3 and choice 2 is mode 2.
    static const int wheelie_modes[] = {0, 3, 2}; // No, Yes, Front Only
    set_leveling(rider, value_of(leveling_slider));
    set_roll_damping(rider, value_of(roll_damping_slider));
    // The slider holds degrees, as the table does, while the bike takes radians: 45 becomes about
    // 0.785.
    set_roll_limit_angle(rider, float(roll_limit_angle_slider.value * degrees_to_radians));
    set_roll_limit_factor(rider, value_of(roll_limit_factor_slider));
    set_steering_damping(rider, value_of(steering_damping_slider));
    set_steering_strength(rider, value_of(steering_strength_slider));
    set_max_steering_force(rider, value_of(max_steering_force_slider));
    // The race server may forbid arcade physics; the setting itself stays.
    set_arcade_physics(rider, net_client.no_arcade ? 0 : arcade_choice.current);
    set_front_brake_mode(rider, front_brake_choice.current);
    set_rear_brake_mode(rider, rear_brake_choice.current);
    // The remainder keeps a choice past the third entry inside the three-entry table.
    set_stop_wheelies(rider, wheelie_modes[stop_wheelies_choice.current % 3]);
    set_automatic_shifting(rider, auto_shift_choice.current);
    set_dab_when_stopped(rider, auto_dab_choice.current);
    set_realign_after_fall(rider, auto_align_choice.current);
    set_direct_steering(rider, value_of(direct_steering_slider));
    set_slow_damping_speed(rider, value_of(slow_damping_speed_slider));
    set_slow_damping_factor(rider, value_of(slow_damping_factor_slider));
    set_landing_damping_falloff(rider, value_of(land_damping_falloff_slider));
    set_landing_damping_factor(rider, value_of(land_damping_factor_slider));
    set_full_lock_speed(rider, value_of(full_lock_speed_slider));
    set_restricted_lock_speed(rider, value_of(restricted_lock_speed_slider));
    set_restricted_lock_angle(rider, float(restricted_lock_slider.value * degrees_to_radians));
    set_auto_clutch_rpm(rider, value_of(auto_clutch_rpms_slider));
    set_front_braking_torque(rider, value_of(brake_torque_slider));
    set_rear_braking_torque(rider, value_of(rear_brake_torque_slider));
    set_max_dab_speed(rider, float(max_dab_speed_slider.value * mph_to_feet_per_second));
    set_gearing(rider, value_of(front_sprocket_slider), value_of(rear_sprocket_slider));
    // Compression and rebound go through the power of two, while spring rate, preload and oil
    // level are plain hundredths.
    set_fork(rider, damping_factor(fork_compression_slider), damping_factor(fork_rebound_slider),
        hundredths(fork_spring_rate_slider), hundredths(fork_preload_slider),
        hundredths(fork_oil_level_slider));
    set_shock(rider, damping_factor(shock_compression_slider), damping_factor(shock_rebound_slider),
        hundredths(shock_spring_rate_slider), hundredths(shock_preload_slider));
    // The two springs go together and the two dampings in the next call, although the keys list
    // them axis by axis.
    set_rider_springs(rider, hundredths(rider_yspring_slider), hundredths(rider_zspring_slider));
    set_rider_damping(rider, hundredths(rider_ydamping_slider), hundredths(rider_zdamping_slider));
    set_rider_mass_distribution(rider, value_of(rider_mass_distribution_slider));
    return 1;
}

int read_setup_file(const char* name)
{
    stream* in = stream_open((std::string("@setups/") + name).c_str(), "rb");
    if (!in)
        return 0;
    // A setting whose key is absent from the file is not reset first, so it keeps its present
    // value unless the bike or stability line changes it.
    read_setting_lines(in, take_setup_line);
    stream_close(in);
    return 1;
}

int write_setup_file(const char* name, std::string* failure)
{
    whole_file file;
    if (begin_whole_file(&file, (std::string("@setups/") + name).c_str()))
        write_bike_setup(&file);
    // Runs even when the file did not begin, so a failure to open and a failure to write both end
    // in the one message below. It relies on commit_whole_file to fail in the first case.
    if (commit_whole_file(&file))
        return 1;
    *failure = describe_failure(file);
    return 0;
}
