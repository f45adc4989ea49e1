// Bare riders put into the rider slots.
#include "support/race_field.h"

#include <cstdio>

#include "bike/rider_slots.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "terrain/timing_gates.h"

namespace {

// The first three entries are the first lap and the last four repeat for later laps. gate_sequence
// points straight here, so the array must outlive every small_course.
int small_course_gates[] = {0, 1, 2, gate_no_segment + 3, 0, 1, 2};

} // namespace

small_course::small_course()
{
    gate_count = 4;
    gate_sequence = small_course_gates;
    first_lap_entries = 3;
    normal_lap_entries = 4;
}

small_course::~small_course()
{
    gate_count = first_lap_entries = normal_lap_entries = 0;
    gate_sequence = nullptr;
}

rider_state* race_field::ride(
    int slot, int kind, const char* number, const std::vector<int>& ticks, const char* bike)
{
    // A second call for the same slot rewrites the record already there; riders owns it and the
    // slot only borrows it.
    if (!rider_slots[slot]) {
        riders.push_back(std::make_unique<bare_rider>("125"));
        rider_slots[slot] = riders.back()->rider.get();
    }
    rider_state* r = rider_slots[slot];
    r->slot = slot;
    r->bike.name = bike;
    snprintf(r->number, sizeof r->number, "%s", number);
    slot_kind[slot] = kind;
    r->gate_times.count = 0;
    r->finished = 0;
    for (int i = 0; i < (int)ticks.size(); i++)
        record_gate_time(r, i, ticks[i]);
    r->gates_passed = (int)ticks.size();
    return r;
}

void race_field::order(const std::vector<int>& slots)
{
    race_order_count = 0;
    for (int slot : slots) {
        const rider_state* r = rider_slots[slot];
        // With ticks {100, 250} the entry is {slot, 2, 250}. A rider with no gate passed gets time
        // 0, since passed - 1 would be position -1.
        int passed = gates_passed(r);
        race_order[race_order_count++] = {slot, passed, passed > 0 ? gate_time(r, passed - 1) : 0};
    }
}

race_field::~race_field()
{
    // The slots are cleared before the riders member is destroyed, so none is left pointing at a
    // freed record.
    for (int slot = 0; slot < rider_slot_count; slot++) {
        rider_slots[slot] = nullptr;
        slot_kind[slot] = slot_local_human;
    }
    race_order_count = 0;
    results_written = 0;
}
