// Wheel marks and the ruts pressed from them.
#include "bike/wheel_ruts.h"

#include "bike/rider_state.h"
#include "bike/wheel_settings.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_deform.h"

#include <cmath>

namespace {

// A tick queues at most two marks and may press four, so a backlog can shrink.
constexpr int presses_per_tick = 4;
constexpr float pressing_distance2 = 100; // marks wait until the frame is 10 ft away
constexpr float min_mark_force2 = 1.0f / 1024;

const float* erosion_at(const terrain_data* terrain, float x, float z)
{
    return terrain->erode_params[tile_type_at(terrain, x, z)];
}

// One slot stays empty so that equal indices mean an empty ring; it holds rider_wheel_marks - 1
// marks.
int ring_next(int index) { return (index + 1) % rider_wheel_marks; }

} // namespace

void queue_wheel_mark(rider_state* rider, const wheel_contact* wheel)
{
    const terrain_data* terrain = active_terrain;
    if (!terrain || !terrain->tile_map)
        return;
    if (!(wheel->depth > 0) || ring_next(rider->wheel_mark_write) == rider->wheel_mark_read)
        return;
    const float* erosion = erosion_at(terrain, wheel->contact_point[0], wheel->contact_point[2]);
    const dReal* v = dBodyGetLinearVel(wheel->body);
    float speed = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    // 0 at the off speed and 1 at the on speed, whichever is larger: with off 40 and on 20, a
    // speed of 30 gives 0.5.
    float u = clamp_unit(
        (speed - erosion[erode_off_speed]) / (erosion[erode_on_speed] - erosion[erode_off_speed]));
    float fx = u * float(wheel->feedback.f1[0]);
    float fz = u * float(wheel->feedback.f1[2]);
    float force2 = fx * fx + fz * fz;
    float lower = erosion[erode_lower];
    // The fixed minimum keeps near-zero forces out when the material's lower limit is 0, so a
    // queued mark has a direction.
    if (!(force2 > lower * lower && force2 > min_mark_force2))
        return;
    wheel_mark& mark = rider->wheel_marks[rider->wheel_mark_write];
    mark.x = wheel->contact_point[0];
    mark.z = wheel->contact_point[2];
    mark.fx = fx;
    mark.fz = fz;
    rider->wheel_mark_write = ring_next(rider->wheel_mark_write);
}

void press_wheel_ruts(rider_state* rider)
{
    queue_wheel_mark(rider, &rider->front_contact);
    queue_wheel_mark(rider, &rider->rear_contact);
    terrain_data* terrain = active_terrain;
    if (!terrain || !terrain->heights || !terrain->tile_map)
        return;
    float k = erode_strength / 2048;
    const dReal* frame = dBodyGetPosition(rider->frame);
    for (int i = 0; i < presses_per_tick; i++) {
        if (rider->wheel_mark_read == rider->wheel_mark_write)
            return;
        const wheel_mark& mark = rider->wheel_marks[rider->wheel_mark_read];
        float dx = float(frame[0]) - mark.x, dz = float(frame[2]) - mark.z;
        // Returns instead of skipping: marks are pressed in the order they were queued, and a near
        // one holds back those after it.
        if (dx * dx + dz * dz < pressing_distance2)
            return;
        const float* erosion = erosion_at(terrain, mark.x, mark.z);
        // The mark is consumed before the tests below, so a rejected one is dropped and not tried
        // again. Its slot is not written in this loop, so the reference stays good.
        rider->wheel_mark_read = ring_next(rider->wheel_mark_read);

        float length = std::sqrt(mark.fx * mark.fx + mark.fz * mark.fz);
        if (!(length > 0))
            continue;
        float ux = mark.fx / length, uz = mark.fz / length;
        // With lower 100 and upper 300, a force of 200 gives t = 0.5 and half the full
        // displacement.
        float t = clamp_unit(
            (length - erosion[erode_lower]) / (erosion[erode_upper] - erosion[erode_lower]));
        float dist = t * erosion[erode_displacement];
        // The pile lies against the stored force, which is the ground's push on the wheel.
        float qx = mark.x - ux * dist, qz = mark.z - uz * dist;
        float rise =
            terrain_height_at(terrain, qx, qz) - terrain_height_at(terrain, mark.x, mark.z);
        // The pile behind may not stand steeper than the material allows.
        if (!(rise <= dist * erosion[erode_max_slope]))
            continue;
        float amount = k * erosion[erode_depth];
        // Equal amounts and radii go down at the mark and up at the pile.
        deform_terrain(terrain, mark.x, mark.z, erosion[erode_radius], -amount);
        deform_terrain(terrain, qx, qz, erosion[erode_radius], amount);
    }
}
