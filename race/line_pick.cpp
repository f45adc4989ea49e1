// The robots' line pick: chain scores from the route planner, kept per segment and mode until
// the library changes, the planned route's bonus, recency and match with the path's end, then
// the trim, the append and the cubic Hermite join.
#include "race/line_pick.h"

#include "bike/line_sample.h"
#include "bike/personality.h"
#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/log.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/route_planning.h"
#include "resources/start_settings.h"
#include "terrain/clamp.h"
#include "terrain/tick_length.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const int slots = line_slots_per_segment;
const int chain_segments = 8;
const int route_modes = 4;
// A pick is due when this few samples remain ahead of the target.
const int samples_ahead = 10;
// After a trim this many samples stay behind the target.
const int samples_behind = 30;
const int start_copies = 5;
const int join_samples = 5;
// Lines ending this close (squared feet) to the one picked count as picked with it.
const float same_end_squared = 9;
// The start gate's line: the target skips the wait there, to the first sample this far out.
const float start_skip_squared = 100;
// Feet aside beyond the nearest start line's that a robot's start line may begin: half the
// start places' spacing.
const float start_lane_width = 1.5f;
const int start_wait_tick = 3840; // 30 s: the stall checks stay quiet while the robot waits
// The launch's arc lengths, kept from robot to robot.
std::vector<float> launch_arc;

// The smallest chain cost from each line of a block over the next 8 segments, per block and
// route mode, kept until the library changes: every robot picks on the first tick, and a pick
// that ends on an empty slot is tried again every tick.
struct chain_cache {
    unsigned generation = 0;
    int segments = 0;
    std::vector<int> best; // [(block * route_modes + mode) * slots + line]
    std::vector<char> known;
};
chain_cache chains;
line_chain_back chain_back[chain_segments - 1];
line_chain_costs chain_cost;

const int* best_chain_costs(int g, int mode)
{
    if (chains.generation != line_library_generation || chains.segments != line_segment_count) {
        chains.generation = line_library_generation;
        chains.segments = line_segment_count;
        chains.best.assign((size_t)line_segment_count * route_modes * slots, 0);
        chains.known.assign((size_t)line_segment_count * route_modes, 0);
    }
    size_t key = (size_t)line_segment_index(g) * route_modes + mode;
    int* best = &chains.best[key * slots];
    if (!chains.known[key]) {
        find_best_line_chain(chain_back, chain_cost, g, chain_segments, mode);
        for (int a = 0; a < slots; a++) {
            best[a] = chain_cost[a][0];
            for (int b = 1; b < slots; b++)
                best[a] = chain_cost[a][b] < best[a] ? chain_cost[a][b] : best[a];
        }
        chains.known[key] = 1;
    }
    return best;
}

const line_sample* path_samples(const rider_state* rider)
{
    return static_cast<const line_sample*>(rider->path.items);
}

// Ticks this robot leads the second rider by at the second's last gate, 0 when not leading.
long long lead_ticks(const rider_state* rider)
{
    if (race_order_count <= 1 || race_order[0].slot != rider->slot)
        return 0;
    int second = race_order[1].slot;
    if (second < 0 || second >= rider_slot_count || !rider_slots[second])
        return 0;
    long long n = (long long)race_order[1].progress - 1;
    int theirs = gate_time(rider_slots[second], n), mine = gate_time(rider, n);
    return theirs >= 1 && mine >= 1 && theirs > mine ? (long long)theirs - mine : 0;
}

int route_mode(const rider_state* rider)
{
    const personality& p = personality_table[rider->personality_index];
    int mode =
        lead_ticks(rider) * tick_length <= p.gap_limit ? p.near_route_mode : p.far_route_mode;
    return mode < 0 || mode >= route_modes ? route_explore : mode;
}

float horizontal_distance(const float c[3], const line_sample& s)
{
    return std::sqrt((s.x - c[0]) * (s.x - c[0]) + (s.z - c[2]) * (s.z - c[2]));
}

float distance_squared(const line_sample& a, const line_sample& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// How far the point lies to the side of the line's start, across the line's heading over its
// first 10 ft.
float distance_aside(const line_slot& line, const line_sample& point)
{
    const line_sample* q = line.samples;
    int k = 1;
    while (k < line.count - 1 && distance_squared(q[k], q[0]) < start_skip_squared)
        k++;
    float hx = q[k].x - q[0].x, hz = q[k].z - q[0].z, h = std::sqrt(hx * hx + hz * hz);
    float dx = point.x - q[0].x, dz = point.z - q[0].z;
    return h > 0 ? std::fabs(dx * hz - dz * hx) / h : std::sqrt(dx * dx + dz * dz);
}

// How well each line continues the path: near its first sample while the path is short, else
// starting on the circle of the path's last three samples, along it, at a speed it can reach.
void match_lines(const rider_state* rider, const line_slot* block, float match[])
{
    int count = rider->path.count;
    const line_sample* path = path_samples(rider);
    if (count < 3) {
        const dReal* p = dBodyGetPosition(rider->frame);
        line_sample frame = {(float)p[0], (float)p[1], (float)p[2], 0, 0};
        float aside[slots], nearest = 0;
        bool any = false;
        for (int a = 0; a < slots; a++) {
            if (block[a].count <= 0)
                continue;
            aside[a] = distance_aside(block[a], frame);
            nearest = !any || aside[a] < nearest ? aside[a] : nearest;
            any = true;
        }
        for (int a = 0; a < slots; a++) {
            match[a] = 0;
            // Only lines that start in line with the robot's place: the start places stand a
            // bike's width apart, and a line from the next place leads across its neighbour.
            if (block[a].count <= 0 || aside[a] > nearest + start_lane_width)
                continue;
            float near = clamp_unit_keeping_nan(
                (100 - std::sqrt(distance_squared(frame, block[a].samples[0]))) / 96);
            match[a] = 10 * near * near * near;
        }
        return;
    }
    float centre[3];
    circle_centre_of_points(path[count - 3], path[count - 2], path[count - 1], centre);
    float radius = horizontal_distance(centre, path[count - 1]);
    float speed = std::fabs(path[count - 1].speed);
    for (int a = 0; a < slots; a++) {
        match[a] = 0;
        if (block[a].count < 2)
            continue;
        const line_sample* s = block[a].samples;
        float d0 = horizontal_distance(centre, s[0]), d1 = horizontal_distance(centre, s[1]);
        float m1 = clamp_unit_keeping_nan((15 + std::fabs(s[0].speed) - speed) / 5);
        float m2 = clamp_unit_keeping_nan((5 - std::fabs(radius - d0)) / 3.5f);
        float m3 = clamp_unit_keeping_nan((3 - std::fabs(d1 - d0)) / 2);
        float m23 = m2 * m3;
        match[a] = m1 * m23 * m23 * m23;
    }
}

// The slot to ride in the segment after g scored gates.
int choose_line(
    const rider_state* rider, int g, const line_slot* block, float score[], float match[])
{
    int mode = route_mode(rider);
    const int* m = best_chain_costs(g, mode);
    int least = m[0];
    for (int a = 1; a < slots; a++)
        least = m[a] < least ? m[a] : least;
    for (int a = 0; a < slots; a++)
        score[a] = m[a] <= 0 ? 1 : (float)least / (float)m[a];

    float now = (float)(race_tick * tick_length);
    int s = line_segment_index(g);
    int routed =
        mode <= route_safe && route_tables ? route_tables[mode * line_segment_count + s] : 0;
    if (routed != 0) {
        float bonus = clamp_unit_keeping_nan((now - 40) * 0.05f);
        for (int a = 0; a < slots; a++)
            if (block[a].id == routed)
                score[a] += (1 - score[a]) * bonus;
    }
    if (g == 0)
        for (int a = 0; a < slots; a++)
            score[a] = score[a] * 0.2f + 0.8f;
    match_lines(rider, block, match);

    int chosen = 0;
    float best = 0;
    for (int a = 0; a < slots; a++) {
        float fresh =
            clamp_unit_keeping_nan((float)((race_tick - block[a].last_picked) * tick_length / 3));
        float value = score[a] * fresh + match[a];
        if (value > best) {
            best = value;
            chosen = a;
        }
    }
    return chosen;
}

// Every line ending where the chosen one ends was picked with it.
void mark_picked(line_slot* block, int chosen)
{
    const line_sample& end = block[chosen].samples[block[chosen].count - 1];
    for (int a = 0; a < slots; a++)
        if (block[a].count > 0 &&
            distance_squared(block[a].samples[block[a].count - 1], end) < same_end_squared)
            block[a].last_picked = race_tick;
    block[chosen].last_picked = race_tick;
}

void trim_path(rider_state* rider)
{
    if (rider->path_index <= samples_behind)
        return;
    int drop = rider->path_index - samples_behind;
    line_sample* path = static_cast<line_sample*>(rider->path.items);
    if (drop >= rider->path.count) {
        rider->path.count = 0;
        rider->path_index = 0;
        rider->progress_place = 0;
        return;
    }
    memmove(path, path + drop, (size_t)(rider->path.count - drop) * sizeof(line_sample));
    rider->path.count -= drop;
    rider->path_index = samples_behind;
    // The robot's progress is counted in samples of the path.
    rider->progress_place -= (float)drop;
}

void forward_axis(const rider_state* rider, float f[3])
{
    const dReal* r = dBodyGetRotation(rider->frame);
    f[0] = (float)-r[2];
    f[1] = (float)-r[6];
    f[2] = (float)-r[10];
}

// Replaces the samples between the path's old end and the new line's start by a cubic Hermite
// curve, so the robot does not steer into a kink.
void join_line(rider_state* rider, int n)
{
    int b = n - join_samples > rider->path_index ? n - join_samples : rider->path_index;
    int count = rider->path.count;
    if (b >= n || n >= count)
        return;
    line_sample* path = static_cast<line_sample*>(rider->path.items);
    const line_sample a = path[b], e = path[n];
    if (a.speed < 0 || e.speed < 0)
        return;
    float span = (float)(n - b);
    float p0[3] = {a.x, a.y, a.z}, p1[3] = {e.x, e.y, e.z}, t0[3], t1[3] = {0, 0, 0};
    if (b == 0) {
        const dReal* p = dBodyGetPosition(rider->frame);
        float f[3];
        forward_axis(rider, f);
        for (int k = 0; k < 3; k++) {
            p0[k] = (float)p[k];
            t0[k] = f[k] * 7.5f * span;
        }
    } else {
        const line_sample& before = path[b - 1];
        t0[0] = (a.x - before.x) * span;
        t0[1] = (a.y - before.y) * span;
        t0[2] = (a.z - before.z) * span;
    }
    // A line of one sample has no direction to leave along.
    if (n + 1 < count) {
        const line_sample& after = path[n + 1];
        t1[0] = (after.x - e.x) * span;
        t1[1] = (after.y - e.y) * span;
        t1[2] = (after.z - e.z) * span;
    }
    for (int i = b + 1; i < n; i++) {
        float u = (float)(i - b) / span, u2 = u * u, u3 = u2 * u;
        float q[3];
        for (int k = 0; k < 3; k++)
            q[k] = p0[k] + t0[k] * u + (3 * (p1[k] - p0[k]) - 2 * t0[k] - t1[k]) * u2 +
                (2 * (p0[k] - p1[k]) + t0[k] + t1[k]) * u3;
        line_sample& s = path[i];
        s.x = q[0];
        s.y = q[1];
        s.z = q[2];
        float blend = a.speed + (e.speed - a.speed) * u;
        s.speed = s.speed < blend ? s.speed : blend;
        s.pitch = a.pitch + (e.pitch - a.pitch) * u;
    }
}

// The path index of the line's first sample.
int append_line(rider_state* rider, const line_slot& line)
{
    if (rider->path.count == 0)
        for (int i = 0; i < start_copies; i++)
            array_append(&rider->path, &line.samples[0]);
    int n = rider->path.count;
    for (int i = 0; i < line.count; i++)
        array_append(&rider->path, &line.samples[i]);
    join_line(rider, n);
    return n;
}

float horizontal_distance(const line_sample& a, const line_sample& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The line's speed at arc length x past its start (path sample n) while it speeds up from the
// wait, to sample last; beyond it the launch goes on at the line's mean acceleration so far. The
// search for x's span starts at *k, where the last one ended: callers reset it to n whenever x
// does not grow.
float launch_speed_at(const line_sample* path, const float* arc, int n, int last, int* k, float x)
{
    while (*k < last && !(arc[*k + 1 - n] >= x))
        (*k)++;
    if (*k < last) {
        int i = *k;
        float span = arc[i + 1 - n] - arc[i - n];
        float u = span > 0 ? clamp_unit_keeping_nan((x - arc[i - n]) / span) : 1;
        return path[i].speed + (path[i + 1].speed - path[i].speed) * u;
    }
    float v = path[last].speed, length = arc[last - n];
    if (length <= 0)
        return v;
    return std::sqrt(v * v * (1 + (x - length) / length));
}

// The start gate's line begins with the wait there, at the place of the rider who rode it, and
// the path leads in to it from the robot's own place (sample 0 is where the robot stands). The
// wait is cut out of the path, up to the first sample more than 10 ft out, which becomes the
// target: left in, the target ran over it while the robot waited, the pick that followed trimmed
// the lead-in away, and a robot standing behind the line's start had no path under it. Up to where
// the line first stops speeding up, each sample is as fast as the line's launch is that much
// further from the robot's own place: a robot behind the line's start launches as if it had begun
// there, instead of braking to the wait's speed of 0.
void skip_start_wait(rider_state* rider, int n)
{
    line_sample* path = static_cast<line_sample*>(rider->path.items);
    int count = rider->path.count, i = n + 1;
    while (i < count && distance_squared(path[i], path[n]) <= start_skip_squared)
        i++;
    const dReal* f = dBodyGetPosition(rider->frame);
    path[0].x = (float)f[0];
    path[0].y = (float)f[1];
    path[0].z = (float)f[2];

    int peak = n;
    while (peak + 1 < count && path[peak + 1].speed >= path[peak].speed)
        peak++;
    std::vector<float>& arc = launch_arc;
    arc.assign((size_t)(peak - n + 1), 0.0f);
    for (int k = n + 1; k <= peak; k++)
        arc[(size_t)(k - n)] = arc[(size_t)(k - n - 1)] + horizontal_distance(path[k - 1], path[k]);
    float behind = horizontal_distance(path[0], path[n]);
    // Past the line's start x only grows, so one search pointer moving forward serves it; the
    // lead-in, where x may shrink, starts the search again.
    int span = n;
    float previous_x = -INFINITY;
    for (int j = 0; j < peak; j++) {
        float x =
            j < n ? behind - horizontal_distance(path[j], path[n]) : behind + arc[(size_t)(j - n)];
        if (!(x >= previous_x))
            span = n;
        previous_x = x;
        float lifted = launch_speed_at(path, arc.data(), n, peak, &span, x);
        if (path[j].speed >= 0 && lifted > path[j].speed)
            path[j].speed = lifted;
    }

    int cut = i - (n + 1);
    if (cut > 0) {
        memmove(path + n + 1, path + i, (size_t)(count - i) * sizeof(line_sample));
        rider->path.count -= cut;
    }
    rider->path_index = n + 1 < rider->path.count ? n + 1 : rider->path.count;
    rider->path_progress_tick = start_wait_tick;
}

} // namespace

void extend_robot_path(rider_state* rider)
{
    if (rider->path_index < rider->path.count - samples_ahead || !line_library || rider->finished)
        return;
    int g = rider->plan_segment;
    line_slot* block = line_block(line_segment_index(g));
    bool filled = false;
    for (int a = 0; a < slots && !filled; a++)
        filled = block[a].count > 0;
    if (!filled)
        return;

    float score[slots], match[slots];
    int chosen = choose_line(rider, g, block, score, match);
    if (debug_level >= 1)
        log_printf("auto pilot: picking %d score = %f match = %f last_picked = %f\n", chosen,
            score[chosen], match[chosen], (race_tick - block[chosen].last_picked) * tick_length);
    line_slot& line = block[chosen];
    // An empty slot gives nothing to ride; the pick is tried again next tick.
    if (line.count <= 0)
        return;
    mark_picked(block, chosen);
    rider->recent_lines[((unsigned)g) % 4] = line.id;
    rider->plan_segment = g + 1;
    rider->lines_picked++;

    trim_path(rider);
    int n = append_line(rider, line);
    if (g == 0)
        skip_start_wait(rider, n);
}
