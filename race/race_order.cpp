// The finish latch over the riders' gate times and the leader's crossing of the finish gate.
#include "race/race_order.h"

#include "bike/rider_state.h"
#include "terrain/timing_gates.h"

race_order_entry race_order[rider_slot_count];
int race_order_count = 0;
int race_laps = 0;

namespace {

// The tick at which the rider passed gate n of its course, -1 when not recorded.
int gate_time(const rider_state* rider, long long n)
{
    const growable_array& times = rider->gate_times;
    if (n < 0 || n >= times.count)
        return -1;
    return ((const int*)times.items)[n];
}

} // namespace

int rider_finished(rider_state* rider)
{
    if (rider->finished)
        return 1;
    int first = first_lap_entries, lap = normal_lap_entries;
    if (race_laps <= 0 || gate_count <= 0 || first <= 0 || lap <= 0 || race_order_count <= 0)
        return 0;
    const race_order_entry& lead = race_order[0];
    if (lead.slot < 0 || lead.slot >= rider_slot_count || !rider_slots[lead.slot])
        return 0;
    long long finish_gate = (long long)(race_laps - 1) * lap + first - 1;
    if (lead.progress <= finish_gate)
        return 0;
    int leader_tick = gate_time(rider_slots[lead.slot], finish_gate);
    if (leader_tick == -1)
        return 0;
    int passed = rider->gates_passed;
    // The last gate of the rider's last completed lap; its first gate before any lap is done.
    long long last_lap_gate =
        passed < first ? 0 : first - 1 + (long long)((passed - first) / lap) * lap;
    int own_tick = gate_time(rider, last_lap_gate);
    if (own_tick == -1 || own_tick < leader_tick)
        return 0;
    rider->finished = 1;
    return 1;
}
