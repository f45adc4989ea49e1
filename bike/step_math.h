// Small arithmetic shared by the bike and rider step, the drivetrain and the steering: clamping
// that keeps a value that is no number out of the physics, and vectors read from ODE.
#pragma once
#include "terrain/clamp.h"

#include <ode/ode.h>

inline dReal dot3(const dReal* a, const dReal* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A body's axis (0 x, 1 y, 2 z) in world coordinates: a column of its rotation.
inline void body_axis(dBodyID body, int axis, dVector3 out)
{
    const dReal* r = dBodyGetRotation(body);
    out[0] = r[axis];
    out[1] = r[4 + axis];
    out[2] = r[8 + axis];
}

inline dReal squared_speed(dBodyID body)
{
    const dReal* v = dBodyGetLinearVel(body);
    return dot3(v, v);
}
