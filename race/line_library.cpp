// The line library's storage, the score that ranks its lines, the choice of the line to evict
// and the thinning of crowded first-lap blocks.
#include "race/line_library.h"

#include "bike/line_sample.h"
#include "platform/memory.h"
#include "terrain/timing_gates.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

line_slot* line_library = nullptr;
int* route_tables = nullptr;
int line_segment_count = 0;
int line_id_counter = 0;
unsigned line_library_generation = 0;

namespace {

// Lines whose first samples lie closer than this (squared feet) start at the same place.
const float shared_start_squared = 4.0f;
// While fewer lines than this pass more often than they fail, only the others may be evicted.
const int spare_lines_needed = 23;
// A pruned block keeps no more lines than this.
const int crowded_block = 43;

void set_empty(line_slot* slot)
{
    slot->samples = nullptr;
    slot->count = 0;
    slot->own_time = slot->two_segment_time = untimed_line;
    slot->tests = 0;
    slot->own_minimum = slot->two_segment_minimum = untimed_line;
    slot->own_sum = slot->two_segment_sum = 0;
    slot->fails = 0;
    slot->id = 0;
}

int saturate(int64_t value) { return value > INT_MAX ? INT_MAX : (int)value; }

float distance_squared(const line_sample& a, const line_sample& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool pieces_cross(const line_sample* a, const line_sample* b)
{
    return segments_cross(b[0], b[1], a[0], a[1]) && segments_cross(a[0], a[1], b[0], b[1]);
}

bool lines_cross(const line_slot& a, const line_slot& b)
{
    for (int q = 0; q + 1 < a.count; q++)
        for (int p = 0; p + 1 < b.count; p++)
            if (pieces_cross(a.samples + q, b.samples + p))
                return true;
    return false;
}

// Whether candidate c replaces best as the most crossed line, both crossing x lines.
bool crosses_more(const line_slot& c, int xc, const line_slot& best, int xbest)
{
    if (xc != xbest)
        return xc > xbest;
    if ((c.tests > 0) != (best.tests > 0))
        return c.tests > 0;
    if (c.tests > 0)
        return c.two_segment_sum / c.tests < best.two_segment_sum / best.tests;
    return c.two_segment_time < best.two_segment_time;
}

// The most crossed line of the block, -1 when no two lines cross.
int most_crossed_line(const line_slot* block)
{
    int crossings[line_slots_per_segment] = {};
    for (int a = 0; a < line_slots_per_segment; a++) {
        for (int b = a + 1; b < line_slots_per_segment; b++) {
            if (block[a].count > 1 && block[b].count > 1 && lines_cross(block[a], block[b])) {
                crossings[a]++;
                crossings[b]++;
            }
        }
    }
    int best = -1;
    for (int a = 0; a < line_slots_per_segment; a++) {
        if (crossings[a] == 0)
            continue;
        if (best < 0 || crosses_more(block[a], crossings[a], block[best], crossings[best]))
            best = a;
    }
    return best;
}

} // namespace

void create_line_library(int segments)
{
    free_line_library();
    size_t slots = (size_t)segments * line_slots_per_segment;
    line_library = static_cast<line_slot*>(xmalloc(slots * sizeof(line_slot)));
    for (size_t i = 0; i < slots; i++) {
        set_empty(&line_library[i]);
        line_library[i].last_picked = 0;
    }
    route_tables = static_cast<int*>(xmalloc((size_t)segments * 3 * sizeof(int)));
    memset(route_tables, 0, (size_t)segments * 3 * sizeof(int));
    line_segment_count = segments;
    line_library_generation++;
}

void free_line_library()
{
    if (line_library) {
        for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
            free(line_library[i].samples);
    }
    free(line_library);
    free(route_tables);
    line_library = nullptr;
    route_tables = nullptr;
    line_segment_count = 0;
    line_library_generation++;
}

int line_segment_index(int g)
{
    if (g < first_lap_segments || normal_lap_segments <= 0)
        return g;
    return first_lap_segments + (g - first_lap_segments) % normal_lap_segments;
}

line_slot* line_block(int segment) { return line_library + segment * line_slots_per_segment; }

void empty_line_slot(line_slot* slot)
{
    free(slot->samples);
    set_empty(slot);
    line_library_generation++;
}

int line_slot_score(const line_slot* slot)
{
    // In 64 bits: times read from a file may be anything up to INT_MAX.
    int64_t tests = slot->tests, fails = slot->fails;
    if (tests > 0)
        return saturate(slot->two_segment_sum / tests + line_fail_ticks * fails / (tests + fails));
    int64_t score = 5 * (int64_t)slot->two_segment_time / 4;
    return saturate(fails > 0 ? score + line_fail_ticks : score);
}

int pick_line_slot(const line_slot* block)
{
    int64_t score[line_slots_per_segment];
    int spare = 0;
    for (int i = 0; i < line_slots_per_segment; i++) {
        const line_slot& slot = block[i];
        if (slot.tests > slot.fails)
            spare++;
        if (slot.count <= 0)
            continue;
        score[i] = line_slot_score(&slot);
        bool shared = false;
        for (int j = 0; j < line_slots_per_segment && !shared; j++)
            shared = j != i && block[j].count > 0 &&
                distance_squared(block[j].samples[0], slot.samples[0]) < shared_start_squared;
        // A line that starts where no other does is worth keeping.
        if (!shared)
            score[i] = 3 * score[i] / 4;
    }
    int worst = -1;
    for (int i = 0; i < line_slots_per_segment; i++) {
        const line_slot& slot = block[i];
        if (slot.count <= 0 || (spare < spare_lines_needed && slot.tests > slot.fails))
            continue;
        if (worst < 0 || score[i] > score[worst])
            worst = i;
    }
    return worst;
}

bool segments_cross(
    const line_sample& a, const line_sample& b, const line_sample& p, const line_sample& q)
{
    float nx = a.z - b.z, nz = b.x - a.x;
    bool p_below = nx * (p.x - a.x) + nz * (p.z - a.z) < 0;
    bool q_below = nx * (q.x - b.x) + nz * (q.z - b.z) < 0;
    return p_below != q_below;
}

void prune_line_library()
{
    if (!line_library)
        return;
    for (int s = 0; s < first_lap_segments && s < line_segment_count; s++) {
        line_slot* block = line_block(s);
        int filled = 0;
        for (int i = 0; i < line_slots_per_segment; i++)
            filled += block[i].count > 0;
        // Two lines go per pass, so a block of at most 45 takes one pass.
        while (filled > crowded_block) {
            int crossed = most_crossed_line(block);
            if (crossed >= 0)
                empty_line_slot(&block[crossed]);
            int evicted = pick_line_slot(block);
            if (evicted >= 0)
                empty_line_slot(&block[evicted]);
            filled -= 2;
        }
    }
}

void create_course_lines()
{
    int segments = first_lap_segments + normal_lap_segments;
    if (segments <= 0) {
        free_line_library();
        return;
    }
    create_line_library(segments);
    line_id_counter = 0;
}
