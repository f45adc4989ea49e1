// Placing a rider from packed states: history-driven and replayed riders are put at a state
// with body velocities derived from the states around it; start places turn a rider to its
// heading.
#pragma once

struct rider_state;
struct packed_rider_state;

// Puts the rider at target, with velocities from older to newer, ticks apart (at least one
// tick is assumed); lifts it out of the ground under its rear wheel. version as for
// unpack_rider_state.
void apply_rider_state(rider_state* rider, const packed_rider_state* target,
    const packed_rider_state* older, const packed_rider_state* newer, int ticks, int version);

// Gives all seven bodies the rotation of angle radians about (ax, ay, az) and turns their
// positions about the world origin; meant for a rider just put to its rest pose.
void rotate_rider(rider_state* rider, float ax, float ay, float az, float angle);

// The angular velocity (rad/s, world axes) that turns orientation old_q into new_q in one
// tick; quaternions w, x, y, z.
void angular_velocity_between(const float old_q[4], const float new_q[4], float out[3]);
