// Eye placement and aiming of the views, and the disc-averaged terrain height.
#include "presentation/cameras.h"

#include "bike/race_clock.h"
#include "bike/sound_listener.h"
#include "presentation/scene_drawing.h"
#include "race/command_line.h"
#include "race/settings.h"
#include "resources/angles.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_cameras.h"

#include <cmath>
#include <cstdio>

// Works out where the views' eyes are and how they are turned. The riding view takes its eye and
// axes from the ODE body and draws the scene itself, while smooth_camera_direction only advances a
// camera's angles, rates and field of view by one tick, leaving yaw_pitch_matrix to turn the
// angles into a rotation when the view is drawn. The terrain average stands apart from both and
// keeps no state.
int camera_tracking = 0;

namespace {

constexpr float half_pi = 1.5707964f;
constexpr float degrees_to_radians = 0.017453292519943295f;
constexpr float radians_to_double_degrees = 114.59155902616465f; // 2 x 180 / pi
// Eye points in the rider body: at height 0 and at height 1.
constexpr float eye_low[3] = {0, 0.5f, -0.4f};
constexpr float eye_high[3] = {0, 1.0583829879760742f, -1.1933695077896118f};
// Free steering of a camera that does not track, rad/s at full deflection.
constexpr float steer_yaw_rate = 1.1780972f;   // 3 pi / 8
constexpr float steer_pitch_rate = 0.7853982f; // pi / 4
// Per second: a pitch error of 1 rad asks for about 0.785 rad/s.
constexpr float pitch_gain = 0.7853981633974483f;
constexpr float angular_acceleration = pi; // rad/s/s

// Moves v towards target by at most step.
float approach(float v, float target, float step)
{
    // Lands exactly on the target instead of stepping over it: with target 1 and step 0.3, 0
    // becomes 0.3 and 0.9 becomes 1.
    return v < target ? (target - v < step ? target : v + step)
                      : (v - target < step ? target : v - step);
}

// A turning rate that works against the error it should close is dropped.
float agreeing_rate(float rate, float error) { return (rate < 0) != (error < 0) ? 0 : rate; }

} // namespace

void yaw_pitch_matrix(float m[9], float pitch, float yaw)
{
    float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // At yaw and pitch 0 the third column is (0, 0, -1), so the camera, looking along its -z,
    // faces +z. A positive pitch looks up.
    const float rows[9] = {-cy, -sp * sy, -sy * cp, 0, cp, -sp, sy, -sp * cy, -cp * cy};
    for (int i = 0; i < 9; i++)
        m[i] = rows[i];
}

void quaternion_matrix(float m[9], float w, float x, float y, float z)
{
    const float rows[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
        2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y),
        2 * (y * z + w * x), 1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 9; i++)
        m[i] = rows[i];
}

void first_person_eye(dBodyID body, float height, float angle, float eye[3], float m[9])
{
    dVector3 p;
    dBodyGetRelPointPos(body, eye_low[0] + (eye_high[0] - eye_low[0]) * height,
        eye_low[1] + (eye_high[1] - eye_low[1]) * height,
        eye_low[2] + (eye_high[2] - eye_low[2]) * height, p);
    // ODE keeps a rotation as rows of four values, hence the stride of 4 below.
    const dReal* r = dBodyGetRotation(body);
    // Turns the y and z columns about the body's x axis. At 90 degrees the z column becomes the
    // body's y, so the view looks straight down the body.
    float a = angle * degrees_to_radians, ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < 3; i++) {
        eye[i] = float(p[i]);
        float x = float(r[i * 4]), y = float(r[i * 4 + 1]), z = float(r[i * 4 + 2]);
        m[i * 3] = x;
        m[i * 3 + 1] = y * ca - z * sa;
        m[i * 3 + 2] = y * sa + z * ca;
    }
}

void place_first_person_camera(dBodyID body, int slot)
{
    float eye[3], m[9];
    float height = float(first_person_height_slider.value);
    if (launch.print_orientation) {
        // The body's own axes, before the view is pitched.
        first_person_eye(body, height, 0, eye, m);
        // The axes are columns of m, so x is elements 0, 3, 6 and z is 2, 5, 8.
        printf("t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n",
            race_tick * tick_length, eye[0], eye[1], eye[2], m[0], m[3], m[6], m[2], m[5], m[8]);
    }
    first_person_eye(body, height, float(first_person_angle_slider.value), eye, m);
    const dReal* v = dBodyGetLinearVel(body);
    for (int i = 0; i < 3; i++)
        camera_velocity[i] = float(v[i]);
    draw_scene(eye, m, float(fov_slider.value), slot);
}

void smooth_camera_direction(track_camera* camera, const float* controls, const float target[3],
    const float velocity[3], int snap)
{
    // These are references, so the assignments below change the camera itself.
    float& yaw = camera->look_state[0];
    float& pitch = camera->look_state[1];
    float& yaw_rate = camera->look_state[2];
    float& pitch_rate = camera->look_state[3];
    float dt = float(tick_length);
    float wanted_yaw_rate = controls[0] * steer_yaw_rate;
    float wanted_pitch_rate = controls[4] * steer_pitch_rate;
    if (camera_tracking) {
        const float* c = camera->position;
        float d[3], e[3];
        for (int i = 0; i < 3; i++) {
            d[i] = target[i] - c[i];
            e[i] = target[i] + velocity[i] * dt - c[i];
        }
        // y0 and p0 aim at the target now, y1 and p1 at where its velocity takes it in one tick.
        // Their difference over dt is the rate that keeps up with it.
        float y0 = std::atan2(d[0], d[2]), y1 = std::atan2(e[0], e[2]);
        float p0 = std::atan2(d[1], std::hypot(d[0], d[2]));
        float p1 = std::atan2(e[1], std::hypot(e[0], e[2]));
        // Wrapping takes the short way round where atan2 jumps between pi and -pi; without it the
        // camera could swing almost a full turn.
        float yaw_error = snap ? 0 : wrap_angle(y0 - yaw);
        float w =
            agreeing_rate(clamp_keeping_nan(wrap_angle(y1 - y0) / dt, -two_pi, two_pi), yaw_error);
        // The target's own rate plus the error per second: a target moving at 0.2 rad/s and 0.1
        // rad ahead asks for 0.3.
        wanted_yaw_rate = clamp_keeping_nan(w + yaw_error, -half_pi, half_pi);
        float pitch_error = snap ? 0 : p0 - pitch;
        float q = agreeing_rate(clamp_keeping_nan((p1 - p0) / dt, -two_pi, two_pi), pitch_error);
        wanted_pitch_rate = q + pitch_gain * pitch_error;
        // With the rates already at the wanted values, the approach steps below change nothing,
        // and the angles still advance by one tick.
        if (snap) {
            yaw_rate = wanted_yaw_rate;
            pitch_rate = wanted_pitch_rate;
            yaw = y0;
            pitch = p0;
        }
        if (camera->auto_fov_size > 0) {
            // The size spans half the view: 10 ft at 100 ft gives atan(0.1), doubled to about 11.4
            // degrees.
            float f = std::atan2(camera->auto_fov_size,
                          std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])) *
                radians_to_double_degrees;
            float error = camera->field_of_view - f;
            // The zoom speed grows with the error: 10 degrees off closes at 21 degrees a second.
            // The added 1 lets it arrive instead of creeping ever slower.
            camera->field_of_view =
                snap ? f : approach(camera->field_of_view, f, (2 * std::fabs(error) + 1) * dt);
        }
    }
    // Rates are limited before they move the angles, so a camera eases into a turn. Yaw wraps
    // round, while pitch stops at straight up and straight down.
    yaw_rate = approach(yaw_rate, wanted_yaw_rate, angular_acceleration * dt);
    pitch_rate = approach(pitch_rate, wanted_pitch_rate, angular_acceleration * dt);
    yaw = wrap_angle(yaw + yaw_rate * dt);
    pitch = clamp_keeping_nan(pitch + pitch_rate * dt, -half_pi, half_pi);
}

float average_terrain_height(const terrain_data* terrain, float x, float z, float r)
{
    float d = terrain->sample_spacing;
    int n = terrain->dim;
    // Beyond the grid the nearest edge sample is repeated, so a disc over the border still has
    // heights. i runs along x and j along z.
    auto sample = [terrain, n](long long i, long long j) {
        long long ci = i < 0 ? 0 : i > n - 1 ? n - 1 : i;
        long long cj = j < 0 ? 0 : j > n - 1 ? n - 1 : j;
        return terrain->heights[ci + cj * n];
    };
    // Rounding outwards takes in the grid point just past the rim on each side, which may still
    // carry part weight.
    long long i0 = (long long)std::floor((x - r) / d), i1 = (long long)std::ceil((x + r) / d);
    long long j0 = (long long)std::floor((z - r) / d), j1 = (long long)std::ceil((z + r) / d);
    double sum = 0, weights = 0;
    for (long long j = j0; j <= j1; j++) {
        for (long long i = i0; i <= i1; i++) {
            double dx = double(i) * d - x, dz = double(j) * d - z;
            double e = dx * dx + dz * dz;
            // With spacing 1 and r = 2, a point 1.5 away weighs 1 and one 2.25 away weighs 0.75.
            double w = e < double(r) * r      ? 1
                : e < double(r + d) * (r + d) ? (r + d - std::sqrt(e)) / d
                                              : 0;
            sum += w * sample(i, j);
            weights += w;
        }
    }
    // When no point carries weight, one sample stands in, avoiding a division by zero.
    return weights > 0 ? float(sum / weights) : sample(i0, j0);
}
