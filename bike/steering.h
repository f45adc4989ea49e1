// Steering: the steering input sets a torque about the steering axis, from a controller that
// also holds the bike's lean, limits the lock by speed and grip, damps rolls and landings and
// fades while riders push each other; arcade physics rolls the bike to a lean instead. Called
// by step_rider.
#pragma once

struct rider_state;

// Turns the bars: tau about the steering axis on the front wheel, and back on the frame.
void apply_steering_torque(rider_state* rider, float tau);
// Angle between the front wheel's path and its heading, radians; 0 below 1 ft/s.
float front_wheel_slip_angle(const rider_state* rider);
// A rate-limited steering command toward a hinge angle, -2/3..2/3.
float steering_hinge_command(const rider_state* rider, float target_angle);
// The frame's roll rate about its own z axis, rad/s; positive rolls it toward positive lean.
float frame_roll_rate(const rider_state* rider);
// How far the bike may lean at a speed, radians; sharpness 4 for riding, 32 for the assists.
float target_lean_range(const rider_state* rider, float speed, int sharpness);
// The steering lock allowed at a rolling speed of the front wheel on the ground under it.
float steering_lock(const rider_state* rider, float front_speed);

void steer_bike(rider_state* rider);
// Arcade physics, while no bail runs.
void steer_arcade(rider_state* rider);
