// Small pose operations on a rider's bodies that the packed state, the placement of replayed
// riders and the start placement share.
#pragma once
#include <ode/ode.h>

struct rider_state;

constexpr int rider_body_count = 7;

// The seven bodies in record order: frame, front wheel, rear wheel, fork upper, fork lower,
// swingarm, rider.
void get_rider_bodies(const rider_state* rider, dBodyID bodies[rider_body_count]);

// out = a x b for ODE's padded 3x3 rotations; out may not be a or b.
void multiply_rotations(dMatrix3 out, const dMatrix3 a, const dMatrix3 b);

// Sets the body's orientation from q after normalising it; a quaternion with no usable length
// (zero, denormal or not finite) gives the identity instead of NaN.
void set_body_quaternion(dBodyID body, const dQuaternion q);

// The rider body at its rest place on the frame, with the frame's rotation.
void seat_rider(rider_state* rider);
