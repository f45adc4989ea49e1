// Pose operations shared by the packed state and the placement of riders.
#include "bike/rider_pose.h"

#include "bike/rider_state.h"

#include <cmath>

// Reads and writes the poses of a rider's ODE bodies directly, leaving velocities alone. The body
// order set here is shared by every caller of the list: code that saves poses by index pairs them
// up again through a second call.
void get_rider_bodies(const rider_state* rider, dBodyID bodies[rider_body_count])
{
    bodies[0] = rider->frame;
    bodies[1] = rider->front_wheel;
    bodies[2] = rider->rear_wheel;
    bodies[3] = rider->fork_upper;
    bodies[4] = rider->fork_lower;
    bodies[5] = rider->swingarm;
    bodies[6] = rider->rider;
}

void multiply_rotations(dMatrix3 out, const dMatrix3 a, const dMatrix3 b)
{
    // ODE stores each row as four values, so rows start at 0, 4 and 8 and the fourth value is
    // padding.
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++)
            out[row * 4 + column] = a[row * 4] * b[column] + a[row * 4 + 1] * b[4 + column] +
                a[row * 4 + 2] * b[8 + column];
        out[row * 4 + 3] = 0;
    }
}

void set_body_quaternion(dBodyID body, const dQuaternion q)
{
    dReal length2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    dQuaternion unit = {1, 0, 0, 0};
    // The limit is on the squared length, so lengths below about 1e-15 give the identity, as does
    // a sum that overflows to infinity.
    if (std::isfinite(length2) && length2 > 1e-30) {
        dReal scale = 1 / std::sqrt(length2);
        for (int i = 0; i < 4; i++)
            unit[i] = q[i] * scale;
    }
    dBodySetQuaternion(body, unit);
}

void seat_rider(rider_state* rider)
{
    const float* rider_centre = rider->bike.rider_centre;
    const float* frame_centre = rider->bike.frame_centre;
    dVector3 seat;
    // Both centres are rest-pose coordinates, where the frame is unrotated, so their difference is
    // the seat in the frame's own axes.
    dBodyGetRelPointPos(rider->frame, dReal(rider_centre[0]) - frame_centre[0],
        dReal(rider_centre[1]) - frame_centre[1], dReal(rider_centre[2]) - frame_centre[2], seat);
    dBodySetPosition(rider->rider, seat[0], seat[1], seat[2]);
    dBodySetRotation(rider->rider, dBodyGetRotation(rider->frame));
}
