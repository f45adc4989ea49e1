// Reach tilt, torso bone and head aim, on copies of the bodies' frames.
#include "presentation/rider_posture.h"

#include "bike/pose_vectors.h"
#include "bike/rider_state.h"

#include <cmath>

namespace {

using namespace pose_vectors;

float length(vec3 a) { return std::sqrt(dot(a, a)); }

// Shorter than this a direction is taken to have vanished.
constexpr float least_length = 1e-6f;

// False (and out unchanged) when the vector has no direction or is not finite.
bool normalised(vec3 a, vec3* out)
{
    float n = length(a);
    if (!(n > least_length) || !std::isfinite(n))
        return false;
    *out = a * (1.0f / n);
    return true;
}

vec3 axis_of(const body_frame& frame, int axis)
{
    float world[3];
    frame_axis(frame, axis, world);
    return load(world);
}

vec3 chest_point(const rider_state* rider)
{
    return {0.0f, rider->bike.shoulders[0][1], rider->bike.shoulders[0][2]};
}

vec3 hip_centre(const rider_state* rider)
{
    return {0.0f, rider->bike.hips[0][1], rider->bike.hips[0][2]};
}

// Head aim: the backward axis follows the body below this speed (ft/s).
constexpr float head_follow_speed = 32.0f;
constexpr float head_lift_rate = 0.005833333f;
constexpr float head_lift_peak = 60.0f;
constexpr float inverse_sqrt_3_25 = 0.5547002f;
constexpr float up_reach = 0.5f;    // how far the up vector may leave the neck's axis
constexpr float look_reach = 0.75f; // how far the look may leave its middle
constexpr float look_spread = 2.0f; // the look's share along u1 is tripled, then cut to a third

} // namespace

body_frame reach_tilted_body(const rider_state* rider)
{
    body_frame body = frame_of_body(rider->rider);
    body_frame bars = frame_of_body(rider->fork_upper);
    const float* grip = rider->bike.grips[0];
    vec3 chest = body_point(body, chest_point(rider));
    vec3 bar_centre = body_point(bars, {0.0f, grip[1], grip[2]});
    float w = reach_tilt_distance - length(chest - bar_centre);
    if (!(w > 0.0f))
        return body;
    if (w > 1.0f)
        w = 1.0f;
    vec3 x = axis_of(body, 0), y = axis_of(body, 1), z = axis_of(body, 2);
    vec3 new_y;
    if (!normalised(y + z * (reach_tilt_slope * w), &new_y))
        return body;
    vec3 new_z = cross(x, new_y);
    vec3 hip = body_point(body, load(rider->bike.hips[0]));
    const vec3 axes[3] = {x, new_y, new_z};
    for (int j = 0; j < 3; j++) {
        body.rotation[j] = axes[j].x;
        body.rotation[4 + j] = axes[j].y;
        body.rotation[8 + j] = axes[j].z;
    }
    // The left hip stays where it was.
    body.position[0] = body.position[1] = body.position[2] = 0;
    vec3 moved = body_point(body, load(rider->bike.hips[0]));
    body.position[0] = hip.x - moved.x;
    body.position[1] = hip.y - moved.y;
    body.position[2] = hip.z - moved.z;
    return body;
}

void pose_rider_torso(
    const rider_state* rider, const body_frame& rider_body, float translation[3], float rotation[9])
{
    vec3 hips = body_point(rider_body, hip_centre(rider));
    vec3 chest = body_point(rider_body, chest_point(rider));
    vec3 x = axis_of(rider_body, 0), y;
    if (!normalised(chest - hips, &y))
        y = axis_of(rider_body, 1);
    store(hips, translation);
    store(x, rotation);
    store(y, rotation + 3);
    store(cross(x, y), rotation + 6);
}

void aim_rider_head(
    const rider_state* rider, const body_frame& rider_body, float position[3], float rotation[9])
{
    store(body_point(rider_body, load(rider->bike.head_point)), position);
    vec3 xb = axis_of(rider_body, 0), yb = axis_of(rider_body, 1), zb = axis_of(rider_body, 2);
    const dReal* velocity = dBodyGetLinearVel(rider->rider);
    vec3 v = {(float)velocity[0], (float)velocity[1], (float)velocity[2]};
    // Moving backwards, the head looks along the body.
    float back = dot(v, zb);
    if (back >= 0.0f)
        v = v - zb * back;
    vec3 w = zb - v;
    float speed = length(w);
    if (speed < head_follow_speed)
        w = zb + (w - zb) * (speed / head_follow_speed);
    float h = std::sqrt(w.x * w.x + w.z * w.z);
    float lift = std::fmax(h * (head_lift_peak - h) * head_lift_rate, 0.0f) + h / 4.0f;
    vec3 look;
    if (!normalised({w.x, lift, w.z}, &look))
        look = zb;
    vec3 u1 = (yb * 1.5f - zb) * inverse_sqrt_3_25;
    vec3 u2 = (yb * 1.5f + zb) * inverse_sqrt_3_25;
    vec3 up = {0.0f, 1.0f, 0.0f};
    float off = length(up - u1);
    if (off > up_reach)
        up = u1 + (up - u1) * (up_reach / off);
    look = look + u1 * (look_spread * dot(look, u1));
    off = length(look - u2);
    if (off > look_reach)
        look = u2 + (look - u2) * (look_reach / off);
    look = look - u1 * ((2.0f / 3.0f) * dot(look, u1));
    vec3 x, y, z;
    // Where the aim has no direction the head keeps the body's axes.
    if (!normalised(look, &z) || !normalised(cross(up, look), &x) ||
        !normalised(cross(look, x), &y)) {
        x = xb;
        y = yb;
        z = zb;
    }
    const float columns[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rotation[3 * i + j] = columns[j][i];
}
