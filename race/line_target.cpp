// Targets for the realign assist. The learnt racing lines are not kept yet, so a human rider
// heads for the next gate of its course, or straight on without one.
#include "race/line_target.h"

#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/line_sample.h"
#include "race/race_order.h"
#include "terrain/timing_gates.h"

namespace {

const float straight_ahead = 10; // feet in front of the frame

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

} // namespace

void follow_line_target(const rider_state* rider, float out[3], int depth)
{
    (void)depth; // segments looked ahead along the learnt lines, once they are kept
    int slot = rider->slot;
    bool robot = slot >= 0 && slot < rider_slot_count && slot_kind[slot] == slot_robot;
    if (robot && rider->path.count > 0) {
        int last = rider->path.count - 1;
        int i = rider->path_index < 0 ? 0 : (rider->path_index > last ? last : rider->path_index);
        const line_sample& s = ((const line_sample*)rider->path.items)[i];
        out[0] = s.x;
        out[1] = s.y;
        out[2] = s.z;
        return;
    }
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
