// The keyframe list and the view between two keys.
#include "presentation/camera_keyframes.h"

#include "presentation/cameras.h"
#include "terrain/track_cameras.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Keeps the camera keys sorted by time and blends the two around a tick into one view.
// first_key_after serves both sides: it finds where a new key goes and which pair encloses a tick,
// and both uses depend on the list staying sorted. The array is set up at the first key and again
// after it has been freed.
growable_array camera_keyframes = {nullptr, 0, 0, sizeof(camera_keyframe)};
int keyframe_camera_on = 0;

namespace {

camera_keyframe* keys() { return static_cast<camera_keyframe*>(camera_keyframes.items); }

// The first key later than tick; the count when there is none.
int first_key_after(int tick)
{
    // Keys at tick itself are passed over: times 10, 20, 20, 30 and tick 20 give 3.
    int k = 0;
    while (k < camera_keyframes.count && keys()[k].time <= tick)
        k++;
    return k;
}

} // namespace

void add_camera_keyframe(const track_camera* camera, float field_of_view, int tick)
{
    if (!camera_keyframes.items)
        init_growable_array(&camera_keyframes, sizeof(camera_keyframe));
    // Half angles, for the product of a yaw about y and a pitch about x.
    float y = camera->look_state[0] / 2, p = camera->look_state[1] / 2;
    camera_keyframe key = {{camera->position[0], camera->position[1], camera->position[2]},
        {std::cos(y) * std::sin(p), std::sin(y) * std::cos(p), -std::sin(y) * std::sin(p),
            std::cos(y) * std::cos(p)},
        field_of_view, tick};
    // Found before the append, while the scan cannot meet the new, unfilled slot.
    int at = first_key_after(tick);
    if (!array_append(&camera_keyframes, nullptr))
        return;
    camera_keyframe* k = keys();
    // The count already includes the new slot: with 4 old keys and at = 3, one key moves.
    memmove(&k[at + 1], &k[at], sizeof(camera_keyframe) * size_t(camera_keyframes.count - 1 - at));
    k[at] = key;
}

void free_camera_keyframes()
{
    free(camera_keyframes.items);
    camera_keyframes = {nullptr, 0, 0, sizeof(camera_keyframe)};
}

int keyframe_view(int tick, float eye[3], float rotation[9], float* field_of_view)
{
    int n = camera_keyframes.count;
    if (n <= 0)
        return 0;
    int k = first_key_after(tick);
    camera_keyframe key;
    if (k > 0 && k < n) {
        const camera_keyframe &a = keys()[k - 1], &b = keys()[k];
        // Times 100 and 200 at tick 150 give 0.5. Subtracting as doubles avoids int overflow.
        float g =
            a.time == b.time ? 0 : float(double(tick) - a.time) / float(double(b.time) - a.time);
        g = g < 0 ? 0 : g > 1 ? 1 : g;
        // q and -q are one rotation: interpolate from the one on the later key's side.
        float dot = 0;
        for (int i = 0; i < 4; i++)
            dot += a.rotation[i] * b.rotation[i];
        float sign = dot < 0 ? -1.0f : 1.0f, length = 0;
        for (int i = 0; i < 4; i++) {
            float q0 = a.rotation[i] * sign;
            key.rotation[i] = q0 + (b.rotation[i] - q0) * g;
            length += key.rotation[i] * key.rotation[i];
        }
        // A straight blend of two unit quaternions is shorter than 1, so it is scaled back; a
        // length of 0 falls back to the later key.
        length = std::sqrt(length);
        for (int i = 0; i < 4; i++)
            key.rotation[i] = length > 0 ? key.rotation[i] / length : b.rotation[i];
        for (int i = 0; i < 3; i++)
            key.position[i] = a.position[i] + (b.position[i] - a.position[i]) * g;
        key.field_of_view = a.field_of_view + (b.field_of_view - a.field_of_view) * g;
    } else {
        key = keys()[k == 0 ? 0 : n - 1];
    }
    const float* q = key.rotation;
    // The key stores w last, while quaternion_matrix takes it first.
    quaternion_matrix(rotation, q[3], q[0], q[1], q[2]);
    // As yaw_pitch_matrix: the key's rotation turned half round the vertical.
    for (int i : {0, 1, 2, 6, 7, 8})
        rotation[i] = -rotation[i];
    for (int i = 0; i < 3; i++)
        eye[i] = key.position[i];
    *field_of_view = key.field_of_view;
    return 1;
}
