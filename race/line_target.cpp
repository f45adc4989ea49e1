// Targets for the realign assist: a robot heads for its path sample, through its next gate; a
// human rider a little way along the fastest learnt line of its segment, else for the next gate
// of its course, else straight on.
#include "race/line_target.h"

#include "bike/line_sample.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "terrain/timing_gates.h"

#include <cmath>

namespace {

const float straight_ahead = 10; // feet in front of the frame
const int samples_ahead = 4;     // of the nearest sample of a line
const float gate_inset = 5;      // feet inside a gate's edge that an aim through it keeps

// The gate at course position p: the first lap's entries, then every further lap's in turn.
// Null when the track has no course.
const gate* course_gate(int p)
{
    int index = course_sequence_index(p);
    if (index < 0 || !gate_list)
        return nullptr;
    int entry = gate_sequence[index];
    int g = entry >= gate_no_segment ? entry - gate_no_segment : entry;
    return g >= 0 && g < gate_count ? &gate_list[g] : nullptr;
}

// The filled slot of the block with the smallest own time, the first on ties; null for none.
const line_slot* fastest_line(int segment)
{
    const line_slot* block = line_block(line_segment_index(segment));
    const line_slot* best = nullptr;
    for (int i = 0; i < line_slots_per_segment; i++)
        if (block[i].count > 0 && (!best || block[i].own_time < best->own_time))
            best = &block[i];
    return best;
}

void copy_sample(const line_sample& s, float out[3])
{
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
}

// Four samples on from the sample of the segment's fastest line nearest the frame, running on
// into the next segment's fastest line; false when the segment has no such line.
bool follow_learnt_line(const rider_state* rider, float out[3], int depth)
{
    if (!line_library || depth > 1)
        return false;
    int g = count_scored_gates(rider->gates_passed) + depth;
    const line_slot* line = fastest_line(g);
    if (!line || line->count < 2)
        return false;
    const dReal* p = dBodyGetPosition(rider->frame);
    int nearest = 0;
    float nearest_squared = 0;
    for (int i = 0; i < line->count; i++) {
        const line_sample& s = line->samples[i];
        float dx = s.x - (float)p[0], dy = s.y - (float)p[1], dz = s.z - (float)p[2];
        float d2 = dx * dx + dy * dy + dz * dz;
        if (i == 0 || d2 < nearest_squared) {
            nearest = i;
            nearest_squared = d2;
        }
    }
    if (nearest == line->count - 1) {
        follow_line_target(rider, out, depth + 1);
        return true;
    }
    int ahead = nearest + samples_ahead;
    if (ahead < line->count) {
        copy_sample(line->samples[ahead], out);
        return true;
    }
    const line_slot* next = fastest_line(g + 1);
    if (!next) {
        copy_sample(line->samples[nearest], out);
        return true;
    }
    int i = ahead - line->count;
    copy_sample(next->samples[i < next->count ? i : next->count - 1], out);
    return true;
}

} // namespace

void follow_line_target(const rider_state* rider, float out[3], int depth)
{
    int slot = rider->slot;
    bool robot = slot >= 0 && slot < rider_slot_count && slot_kind[slot] == slot_robot;
    if (robot && rider->path.count > 0) {
        int last = rider->path.count - 1;
        int i = rider->path_index < 0 ? 0 : (rider->path_index > last ? last : rider->path_index);
        const line_sample& s = ((const line_sample*)rider->path.items)[i];
        out[0] = s.x;
        out[1] = s.y;
        out[2] = s.z;
        aim_through_next_gate(rider, out);
        return;
    }
    if (!robot && follow_learnt_line(rider, out, depth))
        return;
    if (const gate* next = course_gate(rider->gates_passed)) {
        out[0] = next->position[0];
        out[1] = next->position[1];
        out[2] = next->position[2];
        return;
    }
    // Nothing to head for: straight ahead, so the assist rights the bike without turning it.
    // The rider's own place would leave it turning on lifted wheels and never righted.
    dVector3 ahead;
    dBodyGetRelPointPos(rider->frame, 0, 0, -straight_ahead, ahead);
    out[0] = (float)ahead[0];
    out[1] = (float)ahead[1];
    out[2] = (float)ahead[2];
}

bool aim_through_next_gate(const rider_state* rider, float aim[3])
{
    const gate* g = rider->finished ? nullptr : course_gate(rider->gates_passed);
    if (!g)
        return false;
    const dReal* p = dBodyGetPosition(rider->frame);
    float px = (float)p[0] - g->position[0], pz = (float)p[2] - g->position[2];
    float ax = aim[0] - g->position[0], az = aim[2] - g->position[2];
    float from = px * g->direction[0] + pz * g->direction[2];
    float to = ax * g->direction[0] + az * g->direction[2];
    if (!(from < 0 && to >= 0))
        return false;
    float u = from / (from - to);
    float cx = px + (ax - px) * u, cz = pz + (az - pz) * u;
    float off = std::sqrt(cx * cx + cz * cz), inside = g->radius - gate_inset;
    if (!(off > inside) || !(inside > 0))
        return false;
    aim[0] = g->position[0] + cx * inside / off;
    aim[1] = g->position[1];
    aim[2] = g->position[2] + cz * inside / off;
    return true;
}
