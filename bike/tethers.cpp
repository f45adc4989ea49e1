// Pulls and point tethers of the bike and rider step.
#include "bike/tethers.h"

#include "bike/step_math.h"

#include <cmath>

namespace {

// The point's velocity along n becomes that of the body at the point.
void match_velocity_along(const dReal n[3], const dVector3 body_velocity, float velocity[3])
{
    // Only the part along n is exchanged, and motion across n is kept. This holds only when n has
    // unit length.
    dReal own = n[0] * velocity[0] + n[1] * velocity[1] + n[2] * velocity[2];
    dReal body = dot3(n, body_velocity);
    for (int i = 0; i < 3; i++)
        velocity[i] = float(velocity[i] - n[i] * own + n[i] * body);
}

} // namespace

void pull_body_toward(dBodyID body, dReal k, const dReal target_velocity[3])
{
    const dReal* v = dBodyGetLinearVel(body);
    dReal e[3] = {v[0] - target_velocity[0], v[1] - target_velocity[1], v[2] - target_velocity[2]};
    dReal e2 = dot3(e, e);
    // Compared squared, 0.25 x 0.25, so below here s is at least 0.25 and the division by s cannot
    // meet zero.
    if (e2 < 0.0625)
        return;
    dReal s = std::sqrt(e2);
    // The gain rises from 0 at an error of 0.25 to 1 at 1.5; an error of 1 gives 0.6 of k.
    dReal g = (s - 0.25) * 0.8;
    if (g > 1)
        g = 1;
    // The vertical error counts in s but gets no force, so it weakens the horizontal pull.
    dBodyAddForce(body, -k * g * e[0] / s, 0, -k * g * e[2] / s);
}

void tether_point(
    dBodyID body, const dReal anchor[3], dReal radius, float position[3], float velocity[3])
{
    dReal d[3] = {position[0] - anchor[0], position[1] - anchor[1], position[2] - anchor[2]};
    dReal length = std::sqrt(dot3(d, d));
    // The negated test also turns away NaN, and a zero length would give no direction for n.
    if (!(length >= radius) || length == 0)
        return;
    dReal n[3] = {d[0] / length, d[1] / length, d[2] / length};
    for (int i = 0; i < 3; i++)
        position[i] = float(anchor[i] + radius * n[i]);
    dVector3 anchor_velocity;
    dBodyGetPointVel(body, anchor[0], anchor[1], anchor[2], anchor_velocity);
    match_velocity_along(n, anchor_velocity, velocity);
}

void limit_point_to_plane(dBodyID body, const dReal plane_point[3], const dReal normal[3],
    float position[3], float velocity[3])
{
    dReal g = normal[0] * (position[0] - plane_point[0]) +
        normal[1] * (position[1] - plane_point[1]) + normal[2] * (position[2] - plane_point[2]);
    // g is the signed distance from the plane for a unit normal, so taking off g x normal lands
    // the point on it.
    if (!(g < 0))
        return;
    for (int i = 0; i < 3; i++)
        position[i] = float(position[i] - g * normal[i]);
    dVector3 body_velocity;
    dBodyGetPointVel(body, position[0], position[1], position[2], body_velocity);
    match_velocity_along(normal, body_velocity, velocity);
}
