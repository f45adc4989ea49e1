// The first-person camera, the disc-averaged terrain height and the loading screen.
#include "presentation/cameras.h"

#include "platform/log.h"
#include "presentation/gl_caps.h"
#include "presentation/scene_drawing.h"
#include "presentation/view_state.h"
#include "race/command_line.h"
#include "race/game_state.h"
#include "race/settings.h"
#include "terrain/terrain_data.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace {

// The first-person eye points in the rider body, low and high.
constexpr float low_eye[3] = {0, 0.5f, -0.4f};
constexpr float high_eye[3] = {0, 1.0583829879760742f, -1.1933695077896118f};
constexpr double degrees_to_radians = 0.017453292519943295;

} // namespace

void place_first_person_camera(dBodyID body, int slot)
{
    float h = (float)first_person_height_slider.value;
    dVector3 eye_point;
    dBodyGetRelPointPos(body, low_eye[0] + (high_eye[0] - low_eye[0]) * h,
        low_eye[1] + (high_eye[1] - low_eye[1]) * h, low_eye[2] + (high_eye[2] - low_eye[2]) * h,
        eye_point);
    const float eye[3] = {(float)eye_point[0], (float)eye_point[1], (float)eye_point[2]};
    const dReal* r = dBodyGetRotation(body);
    float m[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[3 * i + j] = (float)r[4 * i + j];
    if (launch.print_orientation)
        printf("t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n",
            race_tick * tick_length, eye[0], eye[1], eye[2], m[0], m[3], m[6], m[2], m[5], m[8]);
    double a = first_person_angle_slider.value * degrees_to_radians;
    float ca = (float)std::cos(a), sa = (float)std::sin(a);
    for (int i = 0; i < 3; i++) {
        float y = m[3 * i + 1], z = m[3 * i + 2];
        m[3 * i + 1] = y * ca - z * sa;
        m[3 * i + 2] = y * sa + z * ca;
    }
    const dReal* v = dBodyGetLinearVel(body);
    for (int i = 0; i < 3; i++)
        camera_velocity[i] = (float)v[i];
    draw_scene(eye, m, (float)fov_slider.value, slot);
}

float average_terrain_height(const terrain_data* terrain, float x, float z, float r)
{
    float d = terrain->sample_spacing;
    int n = terrain->dim;
    auto sample = [terrain, n](long long i, long long j) {
        long long ci = i < 0 ? 0 : i > n - 1 ? n - 1 : i;
        long long cj = j < 0 ? 0 : j > n - 1 ? n - 1 : j;
        return terrain->heights[ci + cj * n];
    };
    long long i0 = (long long)std::floor((x - r) / d), i1 = (long long)std::ceil((x + r) / d);
    long long j0 = (long long)std::floor((z - r) / d), j1 = (long long)std::ceil((z + r) / d);
    double sum = 0, weights = 0;
    for (long long j = j0; j <= j1; j++) {
        for (long long i = i0; i <= i1; i++) {
            double dx = double(i) * d - x, dz = double(j) * d - z;
            double e = dx * dx + dz * dz;
            double w = e < double(r) * r      ? 1
                : e < double(r + d) * (r + d) ? (r + d - std::sqrt(e)) / d
                                              : 0;
            sum += w * sample(i, j);
            weights += w;
        }
    }
    return weights > 0 ? float(sum / weights) : sample(i0, j0);
}

void draw_loading_screen(const char* message)
{
    if (message && message[0])
        log_printf("%s\n", message);
    // The title picture and the texts are drawn with the text and font code; until then the
    // view is cleared.
    if (have_gl_context())
        glClear(GL_COLOR_BUFFER_BIT);
}
