// Free points and bodies held near the bike and rider for one step: a body pulled toward a
// velocity, and a point kept within reach of a body. The bike and rider step uses them for the
// walking assists and for the rider's feet while a bail runs.
#pragma once
#include <ode/ode.h>

// A horizontal force of at most k against the body's velocity error from target_velocity;
// nothing below 0.25 ft/s of error.
void pull_body_toward(dBodyID body, dReal k, const dReal target_velocity[3]);
// Keeps the point within radius of the anchor (world), moving along with the body there.
void tether_point(
    dBodyID body, const dReal anchor[3], dReal radius, float position[3], float velocity[3]);
// Keeps the point on the normal's side of the plane through plane_point, moving along with
// the body there.
void limit_point_to_plane(dBodyID body, const dReal plane_point[3], const dReal normal[3],
    float position[3], float velocity[3]);
