// The setup setters: every value is brought into its range before the step can see it.
#include "bike/rider_setup.h"

#include "bike/rider_state.h"
#include "terrain/clamp.h"

#include <cmath>

namespace {

// Turns setup values into the rider fields and body masses that the simulation works with. Plain
// settings are clamped and stored, while switches are packed into option bytes through
// set_option_bits. Gearing, fork and shock settings are relative: they are worked out from the
// rider's own copy of the bike row, so setting one again replaces the earlier result instead of
// adding to it. The mass share is different in that it goes straight to the ODE bodies, which must
// already exist.
float blend(float low, float high, float t) { return low + t * (high - low); }

// The shifted value is cut to the mask, so the other options in the byte keep their state whatever
// value is passed. Mask and shift have to describe the same bits.
void set_option_bits(unsigned char* options, unsigned char mask, int shift, int value)
{
    *options = (unsigned char)((*options & ~mask) | ((value << shift) & mask));
}

// Offsets come from setup files, so they are clamped before they are added to the stock teeth.
float sprocket_teeth(float stock, float offset)
{
    // Rounds down to whole teeth: stock 13 with offset -0.5 gives 12. The minimum of 3 keeps the
    // divisor in set_gearing above zero.
    return std::fmax(3.0f, std::floor(stock + clamp(offset, -2, 2)));
}

} // namespace

void set_max_dab_speed(rider_state* rider, float value)
{
    rider->max_dab_speed = clamp(value, 7, 100);
}

void set_full_lock_speed(rider_state* rider, float value)
{
    rider->full_lock_speed = clamp(value, 1, 100);
}

void set_restricted_lock_speed(rider_state* rider, float value)
{
    rider->restricted_lock_speed = clamp(value, 1, 100);
}

void set_restricted_lock_angle(rider_state* rider, float value)
{
    // The upper limit is 45 degrees, the same angle at which build_joints puts the steering
    // hinge's stops.
    rider->restricted_lock = clamp(value, 0, 0.7853982f);
}

void set_direct_steering(rider_state* rider, float value)
{
    rider->direct_steering = clamp(value, 0, 1);
}

void set_slow_damping_speed(rider_state* rider, float value)
{
    rider->slow_damping_speed = clamp(value, 0, 100);
}

void set_slow_damping_factor(rider_state* rider, float value)
{
    rider->slow_damping_factor = clamp(value, 1, 10);
}

void set_landing_damping_falloff(rider_state* rider, float value)
{
    rider->land_damping_falloff = clamp(value, 0, 0.5f);
}

void set_landing_damping_factor(rider_state* rider, float value)
{
    rider->land_damping_factor = clamp(value, 1, 3);
}

void set_auto_clutch_rpm(rider_state* rider, float value)
{
    rider->auto_clutch_rpms = clamp(value, 0, 5000);
}

void set_front_braking_torque(rider_state* rider, float value)
{
    rider->brake_torque = clamp(value, 0, 500);
}

void set_rear_braking_torque(rider_state* rider, float value)
{
    rider->rear_brake_torque = clamp(value, 0, 500);
}

void set_leveling(rider_state* rider, float value) { rider->leveling = clamp(value, 0, 100); }

void set_max_steering_force(rider_state* rider, float value)
{
    rider->max_steering_force = clamp(value, 0, 1000);
}

void set_roll_damping(rider_state* rider, float value)
{
    rider->roll_damping = clamp(value, 0, 100);
}

void set_roll_limit_angle(rider_state* rider, float value)
{
    rider->roll_limit_angle = clamp(value, 0, 3.1415927f);
}

void set_roll_limit_factor(rider_state* rider, float value)
{
    rider->roll_limit_factor = clamp(value, 0, 64);
}

void set_steering_damping(rider_state* rider, float value)
{
    rider->steering_damping = clamp(value, 0, 100);
}

void set_steering_strength(rider_state* rider, float value)
{
    rider->steering_strength = clamp(value, 0, 100);
}

void set_stop_wheelies(rider_state* rider, int mode)
{
    // Two flags are written in one go, so choosing a mode also clears the previous one. Mode 1 is
    // shifted to 2 and mode 2 to 4 before masking; mode 0 clears both.
    set_option_bits(&rider->options, option_stop_wheelies | option_stop_front_wheelies, 1, mode);
}

void set_front_brake_mode(rider_state* rider, int antilock)
{
    set_option_bits(&rider->options, option_front_antilock, 3, antilock);
}

void set_rear_brake_mode(rider_state* rider, int antilock)
{
    set_option_bits(&rider->options, option_rear_antilock, 4, antilock);
}

void set_automatic_shifting(rider_state* rider, int on)
{
    set_option_bits(&rider->options, option_automatic_shifting, 5, on);
}

void set_dab_when_stopped(rider_state* rider, int on)
{
    set_option_bits(&rider->options, option_auto_dab, 6, on);
}

void set_realign_after_fall(rider_state* rider, int on)
{
    set_option_bits(&rider->options, option_auto_align, 7, on);
}

void set_arcade_physics(rider_state* rider, int on)
{
    // This switch lives in the second option byte, so it needs options2 together with its own
    // mask.
    set_option_bits(&rider->options2, option2_arcade_physics, 0, on);
}

void set_gearing(rider_state* rider, float countershaft_offset, float rear_offset)
{
    // Starts from the stock teeth, never from the current ratio. With stock sprockets of 13 and
    // 50, offsets of +1 and -1 give 49 / 14 = 3.5.
    float front = sprocket_teeth(rider->bike.countershaft_teeth, countershaft_offset);
    float rear = sprocket_teeth(rider->bike.rear_sprocket_teeth, rear_offset);
    rider->final_drive = rear / front;
}

void set_fork(rider_state* rider, float compression, float rebound, float spring, float preload,
    float oil_level)
{
    const bike_info& b = rider->bike;
    // Damping is a multiplier on the bike's default: 3 is cut to 2 and so doubles it.
    rider->fork_compression_damping = clamp(compression, 0.5f, 2) * b.fork_compression_default;
    rider->fork_rebound_damping = clamp(rebound, 0.5f, 2) * b.fork_rebound_default;
    // Spring, preload and oil level are positions within the bike's range: 0.25 in a range of 40
    // to 60 gives 45. Arguments 1, 1, 0.5, 0.5 and 0 reproduce the fork values of
    // set_rider_defaults.
    rider->fork_spring_rate =
        blend(b.fork_spring_range[0], b.fork_spring_range[1], clamp(spring, 0, 1));
    rider->fork_preload =
        blend(b.fork_preload_range[0], b.fork_preload_range[1], clamp(preload, 0, 1));
    rider->fork_air_gap = blend(b.fork_oil_range[0], b.fork_oil_range[1], clamp(oil_level, 0, 1));
}

void set_shock(rider_state* rider, float compression, float rebound, float spring, float preload)
{
    const bike_info& b = rider->bike;
    // Same scheme as set_fork without the oil level; 1, 1, 0.5 and 0.5 give the default shock.
    rider->shock_compression_damping = clamp(compression, 0.5f, 2) * b.shock_compression_default;
    rider->shock_rebound_damping = clamp(rebound, 0.5f, 2) * b.shock_rebound_default;
    rider->shock_spring_rate =
        blend(b.shock_spring_range[0], b.shock_spring_range[1], clamp(spring, 0, 1));
    rider->shock_preload =
        blend(b.shock_preload_range[0], b.shock_preload_range[1], clamp(preload, 0, 1));
}

void set_rider_springs(rider_state* rider, float vertical, float fore_aft)
{
    rider->rider_yspring = clamp(vertical, 0, 1);
    rider->rider_zspring = clamp(fore_aft, 0, 1);
}

void set_rider_damping(rider_state* rider, float vertical, float fore_aft)
{
    rider->rider_ydamping = clamp(vertical, 0, 1);
    rider->rider_zdamping = clamp(fore_aft, 0, 1);
}

void set_rider_mass_distribution(rider_state* rider, float share)
{
    const bike_info& b = rider->bike;
    // What the rider body gains the frame loses, so the rider's total_mass, summed once at
    // creation, stays right. With a rider mass of 180 and a share of 0.4, the rider body gets 72
    // and the frame 108 on top of its own mass.
    share = clamp(share, 0.33f, 0.5f);
    dMass mass;
    dMassSetBoxTotal(&mass, b.frame_mass + (1 - share) * b.rider_mass, b.frame_box[0],
        b.frame_box[1], b.frame_box[2]);
    dBodySetMass(rider->frame, &mass);
    // Box and sphere have the same dimensions as in build_masses, so only mass and inertia change.
    // Both are centred on the origin, as dBodySetMass requires.
    dMassSetSphereTotal(&mass, share * b.rider_mass, 1);
    dBodySetMass(rider->rider, &mass);
}
