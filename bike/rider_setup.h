// Setup setters: suspension, gearing, brakes, steering and stability aids, rider options. Each
// brings its argument into the field's range, so the step can trust every value.
#pragma once

struct rider_state;

void set_max_dab_speed(rider_state* rider, float value);           // ft/s, 7..100
void set_full_lock_speed(rider_state* rider, float value);         // ft/s, 1..100
void set_restricted_lock_speed(rider_state* rider, float value);   // ft/s, 1..100
void set_restricted_lock_angle(rider_state* rider, float value);   // radians, 0..pi/4
void set_direct_steering(rider_state* rider, float value);         // 0..1
void set_slow_damping_speed(rider_state* rider, float value);      // ft/s, 0..100
void set_slow_damping_factor(rider_state* rider, float value);     // 1..10
void set_landing_damping_falloff(rider_state* rider, float value); // seconds, 0..0.5
void set_landing_damping_factor(rider_state* rider, float value);  // 1..3
void set_auto_clutch_rpm(rider_state* rider, float value);         // 0..5000
void set_front_braking_torque(rider_state* rider, float value);    // 0..500
void set_rear_braking_torque(rider_state* rider, float value);     // 0..500
void set_leveling(rider_state* rider, float value);                // 0..100
void set_max_steering_force(rider_state* rider, float value);      // 0..1000
void set_roll_damping(rider_state* rider, float value);            // 0..100
void set_roll_limit_angle(rider_state* rider, float value);        // radians, 0..pi
void set_roll_limit_factor(rider_state* rider, float value);       // 0..64
void set_steering_damping(rider_state* rider, float value);        // 0..100
void set_steering_strength(rider_state* rider, float value);       // 0..100

// 0 "No", 1 "Yes", 2 "Front Only".
void set_stop_wheelies(rider_state* rider, int mode);
void set_front_brake_mode(rider_state* rider, int antilock);
void set_rear_brake_mode(rider_state* rider, int antilock);
void set_automatic_shifting(rider_state* rider, int on);
void set_dab_when_stopped(rider_state* rider, int on);
void set_realign_after_fall(rider_state* rider, int on);
void set_arcade_physics(rider_state* rider, int on);

// Sprocket offsets in teeth, each -2..2 from the stock sprockets.
void set_gearing(rider_state* rider, float countershaft_offset, float rear_offset);
// Damping as 0.5..2 times the bike's default; spring, preload and oil level 0..1 over its ranges.
void set_fork(rider_state* rider, float compression, float rebound, float spring, float preload,
    float oil_level);
void set_shock(rider_state* rider, float compression, float rebound, float spring, float preload);
void set_rider_springs(rider_state* rider, float vertical, float fore_aft); // 0..1 each
void set_rider_damping(rider_state* rider, float vertical, float fore_aft); // 0..1 each
// The share of the rider's mass carried by the rider body, 0.33..0.5; the frame carries the rest.
void set_rider_mass_distribution(rider_state* rider, float share);
