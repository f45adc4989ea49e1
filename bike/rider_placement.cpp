// Placing riders from packed states (the state history and demo playback) and turning riders to
// their start heading.
#include "bike/rider_placement.h"

#include "bike/limb_posing.h"
#include "bike/packed_rider_state.h"
#include "bike/rider_pose.h"
#include "bike/rider_state.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/vector3.h"

#include <cmath>

namespace {

// Columns of the rotation of a unit quaternion: the images of the x, y and z axes.
void rotation_columns(const float q[4], float columns[3][3])
{
    float w = q[0], x = q[1], y = q[2], z = q[3];
    columns[0][0] = 1 - 2 * (y * y + z * z);
    columns[0][1] = 2 * (x * y + w * z);
    columns[0][2] = 2 * (x * z - w * y);
    columns[1][0] = 2 * (x * y - w * z);
    columns[1][1] = 1 - 2 * (x * x + z * z);
    columns[1][2] = 2 * (y * z + w * x);
    columns[2][0] = 2 * (x * z + w * y);
    columns[2][1] = 2 * (y * z - w * x);
    columns[2][2] = 1 - 2 * (x * x + y * y);
}

struct body_pose {
    float position[3];
    float quaternion[4];
};

void save_poses(rider_state* rider, body_pose poses[rider_body_count])
{
    dBodyID bodies[rider_body_count];
    get_rider_bodies(rider, bodies);
    for (int b = 0; b < rider_body_count; b++) {
        const dReal* p = dBodyGetPosition(bodies[b]);
        const dReal* q = dBodyGetQuaternion(bodies[b]);
        for (int i = 0; i < 3; i++)
            poses[b].position[i] = float(p[i]);
        for (int i = 0; i < 4; i++)
            poses[b].quaternion[i] = float(q[i]);
    }
}

// Velocities that carry each body from its saved pose to its current one over n ticks.
void set_velocities_since(rider_state* rider, const body_pose poses[rider_body_count], int n)
{
    dBodyID bodies[rider_body_count];
    get_rider_bodies(rider, bodies);
    double seconds = n * tick_length;
    body_pose now[rider_body_count];
    save_poses(rider, now);
    for (int b = 0; b < rider_body_count; b++) {
        float v[3], w[3];
        for (int i = 0; i < 3; i++)
            v[i] = float((now[b].position[i] - poses[b].position[i]) / seconds);
        angular_velocity_between(poses[b].quaternion, now[b].quaternion, w);
        dBodySetLinearVel(bodies[b], v[0], v[1], v[2]);
        dBodySetAngularVel(bodies[b], w[0] / n, w[1] / n, w[2] / n);
    }
}

// The point one torus radius below the rear wheel's centre, along the frame's down axis, is
// kept on or above the ground.
void lift_out_of_ground(rider_state* rider)
{
    const terrain_data* terrain = active_terrain;
    if (!terrain || !terrain->heights)
        return;
    dVector3 down;
    dBodyVectorToWorld(rider->frame, 0, -rider->rear_contact.torus_radius, 0, down);
    const dReal* wheel = dBodyGetPosition(rider->rear_wheel);
    dReal p[3] = {wheel[0] + down[0], wheel[1] + down[1], wheel[2] + down[2]};
    dReal ground = terrain_height_at(terrain, float(p[0]), float(p[2]));
    if (!(p[1] < ground))
        return;
    dBodyID bodies[rider_body_count];
    get_rider_bodies(rider, bodies);
    for (dBodyID body : bodies) {
        const dReal* q = dBodyGetPosition(body);
        dBodySetPosition(body, q[0], q[1] + (ground - p[1]), q[2]);
    }
}

// A bail seen starting in the states: the feet become crash points where they were on the bike.
void start_replayed_bail(rider_state* rider)
{
    int timer = rider->bail_timer;
    rider->bail_timer = 0; // the feet as they are before a bail
    compute_limb_targets(
        rider, rider->crash_points[0].position, nullptr, rider->crash_points[1].position, nullptr);
    rider->bail_timer = timer;
    for (crash_point& point : rider->crash_points) {
        dVector3 v;
        dBodyGetPointVel(rider->rider, point.position[0], point.position[1], point.position[2], v);
        for (int i = 0; i < 3; i++)
            point.velocity[i] = float(v[i]);
    }
}

} // namespace

void angular_velocity_between(const float old_q[4], const float new_q[4], float out[3])
{
    out[0] = out[1] = out[2] = 0;
    float o[3][3], m[3][3], d[3][3];
    rotation_columns(old_q, o);
    rotation_columns(new_q, m);
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            d[i][k] = m[i][k] - o[i][k];

    // The axis is perpendicular to every axis image's change; the longest cross product of two
    // changes finds it best.
    float a[3] = {0, 0, 0};
    float best = 0;
    int first = 0;
    for (int i = 0; i < 3; i++) {
        float c[3];
        cross3(d[i], d[(i + 1) % 3], c);
        float length2 = dot3(c, c);
        if (length2 > best) {
            best = length2;
            first = i;
            for (int k = 0; k < 3; k++)
                a[k] = c[k];
        }
    }
    if (!(best > 0))
        return;

    float u[3], v[3], au[3];
    float along = dot3(a, o[first]) / dot3(a, a);
    for (int k = 0; k < 3; k++)
        u[k] = o[first][k] - a[k] * along;
    for (int k = 0; k < 3; k++)
        v[k] = u[k] + d[first][k];
    float a_length = std::sqrt(best);
    for (int k = 0; k < 3; k++)
        a[k] /= a_length;
    cross3(a, u, au);
    if (dot3(d[first], au) < 0)
        for (int k = 0; k < 3; k++)
            a[k] = -a[k];

    float u_length = std::sqrt(dot3(u, u)), v_length = std::sqrt(dot3(v, v));
    // Rounding can leave a tiny axis that the chosen image lies along; there is no turn to see.
    if (!(u_length > 0) || !(v_length > 0))
        return;
    float c = dot3(u, v) / (u_length * v_length);
    float angle = std::acos(c < -1 ? -1 : c > 1 ? 1 : c);
    for (int k = 0; k < 3; k++)
        out[k] = float(a[k] * angle / tick_length);
}

void apply_rider_state(rider_state* rider, const packed_rider_state* target,
    const packed_rider_state* older, const packed_rider_state* newer, int ticks, int version)
{
    int bail_before = rider->bail_timer;
    body_pose poses[rider_body_count];
    unpack_rider_state(rider, older, version);
    save_poses(rider, poses);
    unpack_rider_state(rider, newer, version);
    set_velocities_since(rider, poses, ticks > 1 ? ticks : 1);
    unpack_rider_state(rider, target, version);
    lift_out_of_ground(rider);

    if (bail_before == 0 && rider->bail_timer != 0)
        start_replayed_bail(rider);

    unsigned char gear_byte = packed_gear_byte(target, version);
    if ((gear_byte & packed_gear_mask) == packed_bail_gear || (gear_byte & packed_dab_bit)) {
        float level = float(rider->dab_level + 8 * tick_length);
        rider->dab_level = level < 1 ? level : 1;
    }

    // The step measures the rider's acceleration against these; a rider put somewhere new
    // must not look as if it had been flung there.
    const dReal* v = dBodyGetLinearVel(rider->rider);
    for (auto& recent : rider->rider_velocities)
        for (int i = 0; i < 3; i++)
            recent[i] = float(v[i]);
}

void rotate_rider(rider_state* rider, float ax, float ay, float az, float angle)
{
    dMatrix3 r;
    dRFromAxisAndAngle(r, ax, ay, az, angle);
    dBodyID bodies[rider_body_count];
    get_rider_bodies(rider, bodies);
    for (dBodyID body : bodies) {
        dBodySetRotation(body, r);
        const dReal* p = dBodyGetPosition(body);
        dReal from[3] = {float(p[0]), float(p[1]), float(p[2])};
        dVector3 to;
        dMultiply0_331(to, r, from);
        dBodySetPosition(body, to[0], to[1], to[2]);
    }
}
