// Race timing over the riders' gate times: the course arithmetic, the race order, the time limit,
// the finish latch and the final results with their missed-gate penalties.
#include "race/race_order.h"

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "platform/growable_array.h"
#include "race/net_client.h"
#include "race/race_results.h"
#include "resources/heap_sort.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

#include <algorithm>
#include <climits>

// Turns the riders' recorded gate ticks into a running order, a finish and final results.
// update_race_order drives it: it fills and sorts race_order, fixes the halfway lap, lets the time
// limit move race_laps, and once every rider is done has compute_results build results_list with
// penalties. The sort must come first, because the time limit and rider_finished take
// race_order[0] as the leader. The course arithmetic underneath treats a gate count as one first
// lap of first_lap_entries gates followed by laps of normal_lap_entries.
race_order_entry race_order[rider_slot_count];
int race_order_count = 0;
race_order_entry results_list[rider_slot_count];
int results_written = 0;
int race_laps = 0;
int race_extra_laps = 0;
int race_time_ticks = 0;
int halfway_lap = 0;

namespace {

// Marks a gate whose time was not recorded; 0 cannot serve, since it is a real tick.
constexpr int missing_time = -1;
constexpr int one_minute_ticks = 60 * ticks_per_second; // the average when nobody rode a stretch

// Guards the divisions by normal_lap_entries in the course arithmetic below.
bool course_timed() { return gate_count > 0 && first_lap_entries > 0 && normal_lap_entries > 0; }

int clamp_to_int(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Null for a slot out of range or one without a rider, so callers test the result before using it.
rider_state* entry_rider(const race_order_entry& entry)
{
    if (entry.slot < 0 || entry.slot >= rider_slot_count)
        return nullptr;
    return rider_slots[entry.slot];
}

// One entry per slot with a rider, in slot order.
int fill_entries(race_order_entry* entries)
{
    int count = 0;
    for (int slot = 0; slot < rider_slot_count; slot++) {
        const rider_state* rider = rider_slots[slot];
        if (!rider)
            continue;
        int passed = rider->gates_passed;
        int tick = passed > 0 ? gate_time(rider, (long long)passed - 1) : 0;
        entries[count++] = {slot, passed, tick};
    }
    return count;
}

// The gate times from s to e are all there (s below 0 stands for the race's tick 0) and do not
// run backwards; b - a is then the passage's ticks.
bool clean_passage(const rider_state* rider, long long s, long long e, long long* ticks)
{
    int a = s < 0 ? 0 : gate_time(rider, s);
    int b = gate_time(rider, e);
    if (a == missing_time || b == missing_time)
        return false;
    // A gate missed inside the stretch spoils the passage even when both ends are timed. The start
    // is clipped to 0 because s may be -1, the race's start.
    for (long long i = std::max(s + 1, 0LL); i < e; i++)
        if (gate_time(rider, i) == missing_time)
            return false;
    *ticks = (long long)b - a;
    return *ticks >= 0;
}

// The rider's ticks from s to e: its first lap's passage, or the average over every lap it rode
// that stretch in. False when it has no clean passage.
bool rider_stretch_ticks(const rider_state* rider, int s, int e, long long* ticks)
{
    int first = first_lap_entries, lap = normal_lap_entries;
    // A stretch that starts in the first lap is ridden once, so there is nothing to average.
    if (s < first)
        return clean_passage(rider, s, e, ticks);
    if (lap <= 0)
        return false;
    // Folds the stretch back to its first occurrence, then steps a lap at a time. With a first lap
    // of 10 gates and later laps of 8, gates 20 to 22 become 12 to 14, then 20 to 22, 28 to 30 and
    // so on while the rider has passed the end gate.
    long long s0 = first + (s - first) % lap;
    long long e0 = s0 + ((long long)e - s);
    long long sum = 0, count = 0;
    for (; e0 < rider->gates_passed; s0 += lap, e0 += lap) {
        long long passage;
        if (clean_passage(rider, s0, e0, &passage)) {
            sum += passage;
            count++;
        }
    }
    if (count == 0 || sum / count < 0)
        return false;
    *ticks = sum / count;
    return true;
}

// The local rider of a client that watches the race without riding in it.
bool is_spectating_local_rider(int slot)
{
    return slot_kind[slot] == slot_local_human && net_client.socket >= 0 &&
        net_client.racing_slot == no_slot;
}

// Online, riders the race cannot wait for: a remote rider gone silent for a second, and the
// local rider of a spectating client.
bool counts_as_done_online(int slot)
{
    if (net_client.socket < 0)
        return false;
    if (slot_kind[slot] == slot_local_human)
        return net_client.racing_slot == no_slot;
    // Widened before subtracting, so that the difference of two ticks cannot overflow an int.
    return slot != net_client.client_slot &&
        (long long)race_tick - remote_rider_tables[slot].newest_state_tick >= ticks_per_second;
}

// The earliest time any rider in the race order passed the last gate of lap r.
int earliest_lap_finish(long long r)
{
    int earliest = missing_time;
    long long gate = last_gate_of_lap(r);
    for (int i = 0; i < race_order_count; i++) {
        const rider_state* rider = entry_rider(race_order[i]);
        int t = rider ? gate_time(rider, gate) : missing_time;
        if (t != missing_time && (earliest == missing_time || t < earliest))
            earliest = t;
    }
    return earliest;
}

// The race ends race_extra_laps laps after the lap under way when the time ran out.
void apply_time_limit()
{
    long long limit = (long long)race_start_tick + race_time_ticks;
    if (race_time_ticks == 0 || race_tick < limit)
        return;
    long long r = laps_completed(race_order[0].progress) - 1;
    // Begins one lap before the leader's latest completed lap, but at lap 1 at the earliest and,
    // above that, no later than race_laps.
    r = std::max(1LL, std::min(r, (long long)race_laps));
    for (;;) {
        int m = earliest_lap_finish(r);
        if (m == missing_time)
            return;
        // The first lap finished at or after the limit was the one under way. With a limit at tick
        // 1000, one extra lap, lap 5 finished at 950 and lap 6 at 1030, lap 5 raises race_laps to
        // at least 7 and lap 6 caps it at 7.
        if (m >= limit) {
            race_laps = clamp_to_int(std::min((long long)race_laps, r + race_extra_laps));
            return;
        }
        // Lap r ended in time, so lap r + 1 and the extra laps after it must still be ridden.
        race_laps = clamp_to_int(std::max((long long)race_laps, r + race_extra_laps + 1));
        r++;
    }
}

bool every_rider_done()
{
    for (int i = 0; i < race_order_count; i++) {
        rider_state* rider = entry_rider(race_order[i]);
        // rider_finished also latches the rider's finish, and the loop stops at the first rider
        // still racing, so those listed after it are not latched in this pass.
        if (rider && !rider_finished(rider) && !counts_as_done_online(race_order[i].slot))
            return false;
    }
    return true;
}

// A penalty worth more than the rider's best lap takes laps away, one best lap's ticks each.
void take_penalty_laps(race_order_entry* entry, const rider_state* rider, long long* penalty)
{
    // At least 2 when there is a best lap, so the gate that ends the lap before it exists as the
    // starting point.
    int b = best_lap(rider);
    if (b < 2)
        return;
    int end = gate_time(rider, last_gate_of_lap(b));
    int start = gate_time(rider, last_gate_of_lap(b - 1));
    if (end == missing_time || start == missing_time)
        return;
    long long v = (long long)end - start;
    if (v <= 0 || *penalty <= v)
        return;
    // With a best lap of 3000 ticks, a penalty of 7000 takes two laps of progress and leaves 1000
    // ticks, which compute_results adds to the last gate's tick.
    while (*penalty > v && entry->progress > first_lap_entries) {
        entry->progress -= normal_lap_entries;
        *penalty -= v;
    }
}

void compute_results()
{
    // Filled afresh from the riders, so the penalties change results_list and leave race_order as
    // it was.
    int count = fill_entries(results_list);
    for (int i = 0; i < count; i++) {
        race_order_entry& entry = results_list[i];
        const rider_state* rider = rider_slots[entry.slot];
        long long penalty = missed_gate_penalty(rider);
        take_penalty_laps(&entry, rider, &penalty);
        entry.last_gate_tick = clamp_to_int(entry.last_gate_tick + penalty);
    }
    heap_sort(results_list, count, int(sizeof(race_order_entry)), compare_race_order);
    // Online, riders can count as done without finishing, so the results are written just when the
    // first listed rider really finished.
    if (count > 0 && rider_finished(rider_slots[results_list[0].slot]))
        write_race_results();
}

} // namespace

int gates_passed(const rider_state* rider) { return rider->gates_passed; }

int gate_time(const rider_state* rider, long long n)
{
    const growable_array& times = rider->gate_times;
    // Takes any computed gate number: negative ones and those beyond the recorded times read as
    // missing.
    if (n < 0 || n >= times.count)
        return missing_time;
    return static_cast<const int*>(times.items)[n];
}

void record_gate_time(rider_state* rider, int n, int tick)
{
    if (n < 0 || n >= max_gate_passes)
        return;
    growable_array& times = rider->gate_times;
    int missing = missing_time;
    // Pads up to gate n with missing times, so the index always equals the gate number. When the
    // array cannot grow, the tick is not recorded.
    while (times.count <= n)
        if (!array_append(&times, &missing))
            return;
    static_cast<int*>(times.items)[n] = tick;
}

void truncate_gate_times(rider_state* rider, int n)
{
    // n is a count here, not an index, so max_gate_passes itself is allowed.
    if (n < 0 || n > max_gate_passes)
        return;
    // Losing gates may undo the finish, so the latch is cleared and rider_finished decides again.
    if (rider->gates_passed > n)
        rider->finished = 0;
    rider->gate_times.count = std::min(rider->gate_times.count, n);
    // Can also raise the number passed beyond the recorded times; gate_time reads those gates as
    // missing.
    rider->gates_passed = n;
    rider->mishap = 0;
}

int course_sequence_index(long long q)
{
    if (!course_timed() || !gate_sequence)
        return -1;
    int first = first_lap_entries, lap = normal_lap_entries;
    if (q < 0)
        q = 0;
    // With a first lap of 10 and later laps of 8, gates 10 to 17 map to themselves and gate 18
    // wraps to 10.
    return q < first ? int(q) : first + int((q - first) % lap);
}

int laps_completed(int p)
{
    if (!course_timed() || p < first_lap_entries)
        return 0;
    // With laps of 10 and then 8 gates, 9 passed gives 0, 10 to 17 give 1 and 18 gives 2.
    return (p - first_lap_entries) / normal_lap_entries + 1;
}

// A zero-based gate number for laps counted from 1: laps of 10 and then 8 gates end at gates 9 and
// 17.
long long last_gate_of_lap(long long n)
{
    return first_lap_entries + (n - 1) * normal_lap_entries - 1;
}

int lap_and_gate(const rider_state* rider) { return laps_completed(rider->gates_passed); }

int gate_in_lap(const rider_state* rider)
{
    int p = rider->gates_passed;
    if (!course_timed())
        return 0;
    if (p < first_lap_entries)
        return p;
    int k = (p - first_lap_entries) / normal_lap_entries;
    // The gate that closes a lap counts as gate 1 of the next. With laps of 10 and then 8, 10
    // passed gives 1, 17 gives 8 and 18 gives 1 again.
    return p - (first_lap_entries + k * normal_lap_entries - 1);
}

float lap_time(const rider_state* rider, int lap)
{
    int completed = lap_and_gate(rider);
    // A negative lap asks for the latest completed one. The result is 0 when that lap is not
    // completed or one of its ends has no time.
    if (lap < 0)
        lap = completed;
    if (lap < 1 || lap > completed)
        return 0;
    int end = gate_time(rider, last_gate_of_lap(lap));
    int start = lap == 1 ? race_start_tick : gate_time(rider, last_gate_of_lap(lap - 1));
    if (end == missing_time || start == missing_time)
        return 0;
    return float(double((long long)end - start) * tick_length);
}

int best_lap(const rider_state* rider)
{
    int completed = lap_and_gate(rider);
    if (completed < 2)
        return 0;
    // The first lap is left out of the comparison, so two completed laps are needed.
    int best = 2;
    float best_time = lap_time(rider, best);
    for (int k = 3; k <= completed; k++) {
        float t = lap_time(rider, k);
        // A time of 0 means unknown, so any later lap replaces it; equal times keep the earlier
        // lap. With no lap timed the result is the last one completed, so callers must still check
        // its gate times.
        if (best_time == 0 || (t != 0 && t < best_time)) {
            best = k;
            best_time = t;
        }
    }
    return best;
}

int count_scored_gates(int passed)
{
    if (passed <= 0 || !course_timed() || !gate_sequence)
        return 0;
    int first = first_lap_entries, lap = normal_lap_entries;
    int count = 0;
    int tail_start = 0, tail = passed;
    if (passed >= first) {
        // Whole laps use the per-lap counts and just the rest is walked. With laps of 10 and then
        // 8, 21 passed is the first lap, one more lap and 3 entries from index 10.
        int q = (passed - first) / lap;
        count = first_lap_segments + q * normal_lap_segments;
        tail_start = first;
        tail = (passed - first) % lap;
    }
    for (int i = 0; i < tail; i++)
        if (gate_sequence[tail_start + i] < gate_no_segment)
            count++;
    return count;
}

int rider_finished(rider_state* rider)
{
    if (rider->finished)
        return 1;
    if (race_order_count <= 0 || !course_timed())
        return 0;
    const race_order_entry& lead = race_order[0];
    const rider_state* leader = entry_rider(lead);
    if (!leader)
        return 0;
    long long finish_gate = race_laps > 0 ? last_gate_of_lap(race_laps) : 0;
    // progress is a count and finish_gate an index, so the leader has passed that gate once
    // progress exceeds it.
    if (lead.progress <= finish_gate)
        return 0;
    int leader_tick = gate_time(leader, finish_gate);
    if (leader_tick == missing_time)
        return 0;
    int passed = rider->gates_passed;
    // Before any lap is done its first gate counts, else the last gate of its last lap.
    long long own_gate = passed < first_lap_entries ? 0 : last_gate_of_lap(laps_completed(passed));
    int own_tick = gate_time(rider, own_gate);
    // A lapped rider finishes at its first lap end from the leader's finish on: if the leader
    // finishes at 9000, a lap ended at 8800 does not count and one ended at 9400 does.
    if (own_tick == missing_time || own_tick < leader_tick)
        return 0;
    rider->finished = 1;
    return 1;
}

int compare_race_order(const void* a, const void* b)
{
    const race_order_entry& x = *static_cast<const race_order_entry*>(a);
    const race_order_entry& y = *static_cast<const race_order_entry*>(b);
    if (x.progress != y.progress)
        return x.progress > y.progress ? -1 : 1;
    if (x.last_gate_tick != y.last_gate_tick)
        return x.last_gate_tick < y.last_gate_tick ? -1 : 1;
    // The slot breaks ties, so no two riders compare equal and the sorted order does not depend on
    // the sort's stability.
    return x.slot < y.slot ? -1 : (x.slot > y.slot ? 1 : 0);
}

// s and e are gate numbers, so this averages any stretch over the riders with a clean passage,
// with s = -1 for the start; each rider weighs the same however many laps it rode.
int average_lap_ticks(int s, int e)
{
    long long total = 0, riders = 0;
    for (int i = 0; i < race_order_count; i++) {
        const rider_state* rider = entry_rider(race_order[i]);
        if (!rider || is_spectating_local_rider(race_order[i].slot))
            continue;
        long long ticks;
        if (rider_stretch_ticks(rider, s, e, &ticks)) {
            total += ticks;
            riders++;
        }
    }
    return riders > 0 ? clamp_to_int(total / riders) : one_minute_ticks;
}

long long missed_gate_penalty(const rider_state* rider)
{
    long long penalty = 0;
    long long previous = 0; // the last recorded tick
    int run = 0;            // missing times since it
    // Missing gates at the end of the list cost nothing, since a run is charged when the next
    // recorded time is reached.
    int end = std::min(rider->gates_passed, rider->gate_times.count);
    for (int i = 0; i < end; i++) {
        int t = gate_time(rider, i);
        if (t == missing_time) {
            run++;
            continue;
        }
        if (run > 0) {
            // The stretch runs from the last recorded gate to this one. If riders average 10
            // seconds over it and this rider took 7, the penalty is 10 + 1 - 7 = 4 seconds.
            long long expected = (long long)average_lap_ticks(i - run - 1, i) + ticks_per_second;
            if (expected > t - previous)
                penalty += expected - (t - previous);
            run = 0;
        }
        previous = t;
    }
    return penalty;
}

void update_race_order()
{
    // Once the results exist the order stays frozen, so gate times that arrive later cannot change
    // it.
    if (results_written)
        return;
    race_order_count = fill_entries(race_order);
    heap_sort(race_order, race_order_count, int(sizeof(race_order_entry)), compare_race_order);
    if (race_order_count == 0)
        return; // a race without riders has not ended

    // Half time: the lap the leader is on becomes the halfway lap.
    long long half = (long long)race_start_tick + race_time_ticks / 2;
    // The marker is overwritten the first time this holds, so the halfway lap is chosen once.
    if (halfway_lap == laps_not_fixed && race_tick >= half)
        halfway_lap = laps_completed(race_order[0].progress) + 1;

    // Must precede the finish check, which reads the race_laps that this may change.
    apply_time_limit();
    if (!every_rider_done())
        return;
    compute_results();
    results_written = 1;
    update_series_standings();
}
