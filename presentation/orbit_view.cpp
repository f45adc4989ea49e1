// Laying out the orbit view.
#include "presentation/orbit_view.h"

#include "bike/rider_accessors.h"
#include "bike/rider_slots.h"
#include "bike/sound_listener.h"
#include "presentation/cameras.h"
#include "presentation/scene_drawing.h"
#include "race/command_line.h"
#include "race/game_state.h"
#include "race/settings.h"
#include "terrain/terrain_data.h"

#include <ode/ode.h>

#include <cmath>

// Places a camera around the watched bike and draws the scene from it. For the local rider the
// direction follows the bike's heading or motion and the distances come from settings; for others
// they come from orbit_camera. The eye is lifted clear of the terrain before the rotation is
// worked out, so the view still points at the bike. The last usable direction is kept between
// calls as a fallback.
orbit_camera_state orbit_camera = {0, 10, 5};

namespace {

constexpr float chase_speed_squared = 900; // (ft/s)^2 from which the eye trails the motion
constexpr float ground_radius = 10;
constexpr float eye_clearance = 5;

// A horizontal unit vector shared by all riders and both modes; the start value serves until a
// first direction has been found.
float last_direction[3] = {0, 0, 1};

// Divides by the length unchecked, so v must not be the zero vector.
void normalise(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; i++)
        v[i] /= length;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The unit horizontal direction from the bike to the eye.
void eye_direction(const rider_state* rider, int local, float d[3])
{
    if (local) {
        dBodyID frame = rider_frame_body(rider);
        const dReal* r = dBodyGetRotation(frame);
        const dReal* v = dBodyGetLinearVel(frame);
        // ODE stores rotations in rows of four, so elements 2 and 10 are the x and z of the body's
        // third axis; forward is its negative.
        float f[3] = {-float(r[2]), 0, -float(r[10])}; // forward, flattened
        float vx = float(v[0]), vz = float(v[2]);
        float speed_squared = vx * vx + vz * vz;
        if (rigid_camera_choice.current == choice_yes) {
            d[0] = -f[0], d[2] = -f[2];
        } else if (speed_squared >= chase_speed_squared) {
            d[0] = -vx, d[2] = -vz;
        } else {
            // Fades from heading to motion between 10 and 30 ft/s: 20 ft/s gives k = 0.5. At 30, k
            // reaches 1 and meets the branch above without a jump. The velocity is not normalised,
            // so it soon outweighs the heading.
            float k = (std::sqrt(speed_squared) - 10) * 0.05f;
            k = k < 0 ? 0 : k > 1 ? 1 : k;
            d[0] = -(f[0] + k * (vx - f[0]));
            d[2] = -(f[2] + k * (vz - f[2]));
        }
    } else {
        d[0] = std::sin(orbit_camera.yaw);
        d[2] = std::cos(orbit_camera.yaw);
    }
    d[1] = 0;
    // Facing straight up or down at a standstill leaves no direction to trail.
    float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length also takes the fallback.
    if (!(length > 1e-6f) || !std::isfinite(length)) {
        for (int i = 0; i < 3; i++)
            d[i] = last_direction[i];
        return;
    }
    for (int i = 0; i < 3; i++)
        last_direction[i] = d[i] /= length;
}

} // namespace

void orbit_eye(const rider_state* rider, int local, float eye[3], float rotation[9])
{
    dBodyID frame = rider_frame_body(rider);
    dVector3 t;
    const float* c = launch.chase_centre;
    // Turns the chase centre from the frame's own coordinates into the world point the camera
    // looks at.
    dBodyGetRelPointPos(frame, c[0], c[1], c[2], t);
    float height = local ? float(third_person_height_slider.value) : orbit_camera.height;
    float distance = local ? float(third_person_distance_slider.value) : orbit_camera.distance;
    float d[3];
    eye_direction(rider, local, d);
    for (int i = 0; i < 3; i++)
        eye[i] = float(t[i]) + distance * d[i];
    float above = float(t[1]) + height;
    float ground =
        average_terrain_height(active_terrain, eye[0], eye[2], ground_radius) + eye_clearance;
    // Takes the higher of the two: a centre at 20 with height 5 asks for 25, but ground averaging
    // 23 raises the eye to 28.
    eye[1] = above > ground ? above : ground;

    // Columns: side, up, back; the back axis points from the bike to the eye.
    float back[3] = {eye[0] - float(t[0]), eye[1] - float(t[1]), eye[2] - float(t[2])};
    normalise(back);
    const float up[3] = {0, 1, 0};
    float side[3], view_up[3];
    cross(up, back, side);
    // Up and back are generally not perpendicular, so side needs scaling to unit length. The
    // second cross product then joins two perpendicular unit vectors and needs none.
    normalise(side);
    cross(back, side, view_up);
    for (int i = 0; i < 3; i++) {
        rotation[i * 3] = side[i];
        rotation[i * 3 + 1] = view_up[i];
        rotation[i * 3 + 2] = back[i];
    }
}

void place_orbit_view()
{
    const rider_state* rider = watched_rider();
    if (!rider || !active_terrain->heights)
        return;
    float eye[3], rotation[9];
    orbit_eye(rider, watching_local_rider(), eye, rotation);
    // The scene is drawn with a zero camera velocity; the bike's velocity is stored only
    // afterwards, so the order matters.
    for (float& v : camera_velocity)
        v = 0;
    draw_scene(eye, rotation, float(fov_slider.value), no_slot);
    // The listener is the eye moving with the bike.
    const dReal* v = dBodyGetLinearVel(rider_frame_body(rider));
    for (int i = 0; i < 3; i++)
        camera_velocity[i] = float(v[i]);
}
