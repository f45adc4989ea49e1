// The robot's path: the samples its auto pilot follows, where a point or the bike stands along
// them, and the few body measures the robot code shares.
#include "race/robot_path.h"

#include "bike/line_sample.h"
#include "bike/rider_state.h"
#include "terrain/clamp.h"

#include <cmath>

const line_sample* path_samples(const rider_state* rider)
{
    return static_cast<const line_sample*>(rider->path.items);
}

void forward_axis(const rider_state* rider, float f[3])
{
    const dReal* r = dBodyGetRotation(rider->frame);
    f[0] = (float)-r[2];
    f[1] = (float)-r[6];
    f[2] = (float)-r[10];
}

const line_sample& path_sample(const rider_state* rider, int i)
{
    int last = rider->path.count - 1;
    return static_cast<const line_sample*>(rider->path.items)[i < 0 ? 0 : (i > last ? last : i)];
}

float get_path_position(const rider_state* rider)
{
    int t = rider->path_index < rider->path.count ? rider->path_index : rider->path.count;
    if (t <= 0)
        return 0;
    const line_sample* path = path_samples(rider);
    const dReal* p = dBodyGetPosition(rider->frame);
    float f[3];
    forward_axis(rider, f);
    float prev = -1, fj = 0;
    int j = t - 1;
    for (; j >= 0; j--) {
        fj = (path[j].x - (float)p[0]) * f[0] + (path[j].y - (float)p[1]) * f[1] +
            (path[j].z - (float)p[2]) * f[2];
        if (fj < 0)
            break;
        prev = fj;
    }
    if (j < 0)
        return 0;
    if (prev > 0)
        return (float)(j + 1) + clamp_keeping_nan(-fj / (prev - fj), 0, 1);
    return (float)(j + 1);
}

line_sample path_point_at(const rider_state* rider, float q)
{
    int count = rider->path.count;
    if (count <= 0)
        return line_sample{0, 0, 0, 0, 0};
    const line_sample* path = path_samples(rider);
    float base = std::floor(q);
    float u = q - base;
    int i = base < 0 ? 0 : (base >= (float)(count - 1) ? count - 1 : (int)base);
    int j = i + 1 < count ? i + 1 : count - 1;
    if (base < 0)
        u = 0;
    const line_sample &a = path[i], &b = path[j];
    return line_sample{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u,
        a.speed + (b.speed - a.speed) * u, a.pitch + (b.pitch - a.pitch) * u};
}

int first_jump_ahead(const rider_state* rider, int k)
{
    int count = rider->path.count;
    const line_sample* path = path_samples(rider);
    int end = k + 20 < count ? k + 20 : count;
    for (int j = k < 0 ? 0 : k; j < end && j + 1 < count; j++)
        if (path[j].speed < 0 && path[j + 1].speed < 0)
            return j;
    return -1;
}

int nearest_sample(const rider_state* rider, float x, float z, int from, int to)
{
    const line_sample* path = path_samples(rider);
    int nearest = from;
    float best = 0;
    for (int i = from; i <= to; i++) {
        float dx = path[i].x - x, dz = path[i].z - z;
        float d2 = dx * dx + dz * dz;
        if (i == from || d2 < best) {
            best = d2;
            nearest = i;
        }
    }
    return nearest;
}

// Where (x, z) stands along the rider's path, in samples, among samples from to to: the nearest
// sample and how far the point has come from the one before it toward the one after. For a bike
// it goes by the frame's place alone, so a bike lying on its side or turned round has its place
// where it lies.
float place_of_point(const rider_state* rider, float x, float z, int from, int to)
{
    const line_sample* path = path_samples(rider);
    int k = nearest_sample(rider, x, z, from, to);
    int a = k, b = k + 1 <= to ? k + 1 : k;
    float ahead =
        (x - path[k].x) * (path[b].x - path[k].x) + (z - path[k].z) * (path[b].z - path[k].z);
    if (!(ahead > 0) && k > from) {
        a = k - 1;
        b = k;
    }
    float dx = path[b].x - path[a].x, dz = path[b].z - path[a].z, span = dx * dx + dz * dz;
    float u = span > 0 ? ((x - path[a].x) * dx + (z - path[a].z) * dz) / span : 0;
    return (float)a + clamp(u, 0, 1);
}

float place_on_path(const rider_state* rider, int from, int to)
{
    const dReal* f = dBodyGetPosition(rider->frame);
    return place_of_point(rider, (float)f[0], (float)f[2], from, to);
}

int retarget_index(const rider_state* rider)
{
    const dReal* p = dBodyGetPosition(rider->frame);
    int count = rider->path.count;
    int nearest = nearest_sample(rider, (float)p[0], (float)p[2], 0, count - 1);
    return nearest + 2 < count ? nearest + 2 : count - 1;
}

void path_right(const rider_state* rider, int i, float* rx, float* rz)
{
    const line_sample &a = path_sample(rider, i), &b = path_sample(rider, i + 1);
    float tx = b.x - a.x, tz = b.z - a.z, length = std::sqrt(tx * tx + tz * tz);
    *rx = length > 0 ? -tz / length : 0;
    *rz = length > 0 ? tx / length : 0;
}

void path_heading(const rider_state* rider, int i, float* hx, float* hz)
{
    const line_sample* path = path_samples(rider);
    int from = i + 1 < rider->path.count ? i : i - 1, to = from + 1;
    float dx = path[to].x - path[from].x, dz = path[to].z - path[from].z;
    float length = std::sqrt(dx * dx + dz * dz);
    *hx = length > 0 ? dx / length : 0;
    *hz = length > 0 ? dz / length : 0;
}

float speed_of(dBodyID body)
{
    const dReal* v = dBodyGetLinearVel(body);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void position_of(dBodyID body, float out[3])
{
    const dReal* p = dBodyGetPosition(body);
    for (int k = 0; k < 3; k++)
        out[k] = (float)p[k];
}

lane_heading lane_heading_of(const rider_state* rider)
{
    float p[3], f[3];
    position_of(rider->frame, p);
    forward_axis(rider, f);
    return {p[0], p[2], f[0], f[2], std::sqrt(f[0] * f[0] + f[2] * f[2])};
}

void place_in_lane(const lane_heading& h, dBodyID body, float* ahead, float* aside)
{
    float q[3];
    position_of(body, q);
    float dx = q[0] - h.x, dz = q[2] - h.z;
    *ahead = (dx * h.fx + dz * h.fz) / h.length;
    *aside = std::fabs(dx * h.fz - dz * h.fx) / h.length;
}

void local_angular_velocity(const rider_state* rider, float out[3])
{
    const dReal* w = dBodyGetAngularVel(rider->frame);
    dVector3 local;
    dBodyVectorFromWorld(rider->frame, w[0], w[1], w[2], local);
    for (int k = 0; k < 3; k++)
        out[k] = (float)local[k];
}
