// The cheapest chains of lines by dynamic programming over the segments, and the restart's
// whole-race routes per mode.
#include "race/route_planning.h"

#include "bike/line_sample.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "race/line_library.h"
#include "resources/start_settings.h"
#include "terrain/clamp.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const int slots = line_slots_per_segment;
// A line that does not know its cost: no good runs yet.
const int unknown_cost = 1000000;
// Costs a line that fails more than four times as often as it passes in explore mode.
const int barred_cost = 100000;
// Line b must start within this of a's final circle (feet), keep its radius within this
// across its first two samples, and be no more than this slower at its start (ft/s).
const float follow_radius_slack = 2.5f;
const float follow_radius_change = 2.0f;
const float follow_speed_drop = 15.0f;
const int routed_tests = 5;

float horizontal_distance_squared(const float c[3], const line_sample& p)
{
    float dx = p.x - c[0], dz = p.z - c[2];
    return dx * dx + dz * dz;
}

// What a following line is measured against: the circle of a line's last three samples.
struct line_end {
    bool usable; // at least 3 samples
    float centre[3];
    float inner_squared, outer_squared; // the band around that circle where a follower starts
    float speed;
};

line_end end_of_line(const line_slot& line)
{
    line_end end = {};
    if (line.count < 3)
        return end;
    const line_sample* last = line.samples + line.count - 3;
    circle_centre_of_points(last[0], last[1], last[2], end.centre);
    float radius = std::sqrt(horizontal_distance_squared(end.centre, last[2]));
    float inner = radius - follow_radius_slack < 0 ? 0 : radius - follow_radius_slack;
    float outer = radius + follow_radius_slack;
    end.usable = true;
    end.inner_squared = inner * inner;
    end.outer_squared = outer * outer;
    end.speed = std::fabs(last[2].speed);
    return end;
}

bool follows(const line_end& end, const line_slot& next)
{
    if (!end.usable || next.count < 2 ||
        end.speed > std::fabs(next.samples[0].speed) + follow_speed_drop)
        return false;
    float d0_squared = horizontal_distance_squared(end.centre, next.samples[0]);
    if (d0_squared < end.inner_squared || d0_squared > end.outer_squared)
        return false;
    float d0 = std::sqrt(d0_squared);
    float d1 = std::sqrt(horizontal_distance_squared(end.centre, next.samples[1]));
    return std::fabs(d1 - d0) <= follow_radius_change;
}

// comp[a][b]: line b of the next segment's block can follow line a of this one.
void build_compatibility(const line_slot* from, const line_slot* to, bool comp[45][45])
{
    for (int a = 0; a < slots; a++) {
        line_end end = end_of_line(from[a]);
        for (int b = 0; b < slots; b++)
            comp[a][b] = follows(end, to[b]);
    }
}

// The line of a segment's block, as a route names it.
int routed_id(const line_slot* block, int line)
{
    return block[line].tests >= routed_tests ? block[line].id : 0;
}

// Walks the back tables from line `to` of the segment after the chain, in the chain from line
// `from`, writing entries first + n - 1 down to first + 1 and then first.
void write_chain(int* route, const line_chain_back* back, int first, int n, int from, int to)
{
    int cur = to;
    for (int k = n - 1; k >= 1; k--) {
        if (cur != no_chain_line)
            cur = back[k - 1][from][cur];
        route[first + k] =
            cur == no_chain_line ? 0 : routed_id(line_block(line_segment_index(first + k)), cur);
    }
    route[first] = routed_id(line_block(line_segment_index(first)), from);
}

// The a with the smallest cost[a][column], the first on ties.
int cheapest_start(const line_chain_costs cost, int column, bool diagonal)
{
    int best = 0;
    for (int a = 1; a < slots; a++)
        if (cost[a][diagonal ? a : column] < cost[best][diagonal ? best : column])
            best = a;
    return best;
}

} // namespace

void circle_centre_of_points(
    const line_sample& p0, const line_sample& p1, const line_sample& p2, float centre[3])
{
    float d1x = p1.x - p0.x, d1z = p1.z - p0.z;
    float m1x = p0.x + d1x / 2, m1z = p0.z + d1z / 2;
    float hx = (p2.x - p1.x) / 2, hz = (p2.z - p1.z) / 2;
    float det = -d1x * hz + d1z * hx;
    // Collinear points: a centre far off to the side, so the turn reads as straight.
    float t = 1000000;
    if (std::fabs(det) > 1e-6f)
        t = (((p1.x + hx) * hx + (p1.z + hz) * hz) - (m1x * hx + m1z * hz)) / det;
    centre[0] = m1x + d1z * t;
    centre[1] = p0.y;
    centre[2] = m1z - d1x * t;
}

int route_line_cost(const line_slot& slot, int mode)
{
    int t = slot.tests, f = slot.fails;
    if (mode < route_fastest || mode > route_safe) {
        if (t + f >= 6 && f > 4 * t)
            return barred_cost;
        int bits = std::bit_width((uint64_t)t + 4 * (uint64_t)f);
        return bits > 0 ? (bits + 4) * 1000 : 0;
    }
    if (t < (mode == route_safe ? 1 : routed_tests))
        return unknown_cost;
    float average = (float)slot.own_sum / t;
    float ratio = (float)f / (float)(t + f);
    float factor = mode == route_fastest ? 1.0f : mode == route_careful ? 1.1428572f : 4.0f;
    return (int)(average + line_fail_ticks * clamp_unit_keeping_nan(ratio * factor));
}

void find_best_line_chain(line_chain_back* back, line_chain_costs cost, int first, int n, int mode)
{
    bool comp[45][45];
    int line_cost[45];
    for (int s = first; s < first + n; s++) {
        const line_slot* block = line_block(line_segment_index(s));
        build_compatibility(block, line_block(line_segment_index(s + 1)), comp);
        for (int k = 0; k < slots; k++)
            line_cost[k] = route_line_cost(block[k], mode);
        if (s == first) {
            for (int a = 0; a < slots; a++)
                for (int b = 0; b < slots; b++)
                    cost[a][b] = comp[a][b] ? line_cost[a] : no_line_chain;
            continue;
        }
        line_chain_back& step = back[s - first - 1];
        for (int a = 0; a < slots; a++) {
            int next[45];
            for (int b = 0; b < slots; b++) {
                int64_t best = no_line_chain;
                int through = no_chain_line;
                for (int k = 0; k < slots; k++) {
                    int64_t c = (int64_t)line_cost[k] + cost[a][k];
                    if (comp[k][b] && c < best) {
                        best = c;
                        through = k;
                    }
                }
                next[b] = (int)best;
                step[a][b] = (unsigned char)through;
            }
            for (int b = 0; b < slots; b++)
                cost[a][b] = next[b];
        }
    }
}

void plan_route(int* route, int mode)
{
    int first = first_lap_segments, lap = normal_lap_segments;
    if (!line_library || first <= 0 || lap <= 0)
        return;
    int tables = first > lap ? first : lap;
    line_chain_back* back =
        static_cast<line_chain_back*>(xmalloc((size_t)tables * sizeof(line_chain_back)));
    line_chain_costs cost;

    // The normal lap closes on itself: the chain from line a must come back to line a.
    find_best_line_chain(back, cost, first, lap, mode);
    int lap_start = cheapest_start(cost, 0, true);
    int lap_cost = cost[lap_start][lap_start];
    write_chain(route, back, first, lap, lap_start, lap_start);

    // The first lap must end where the normal lap's route starts.
    find_best_line_chain(back, cost, 0, first, mode);
    int first_start = cheapest_start(cost, lap_start, false);
    int first_cost = cost[first_start][lap_start];
    write_chain(route, back, 0, first, first_start, lap_start);

    if (debug_level >= 1) {
        log_printf("First lap: %f\n", first_cost * tick_length);
        log_printf("Normal lap: %f\n", lap_cost * tick_length);
    }
    free(back);
}

void plan_lap_routes()
{
    if (!route_tables)
        return;
    int segments = first_lap_segments + normal_lap_segments;
    for (int mode = route_fastest; mode <= route_safe; mode++)
        plan_route(route_tables + mode * segments, mode);
}
