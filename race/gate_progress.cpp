// The gate detector: gate search around the rider's course position, the stamps and laps, line
// learning at scored gates for riders that are not robots, and the robots' line statistics.
#include "race/gate_progress.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/robot_path.h"
#include "resources/start_settings.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

const gate* gate_of_pass(long long n, bool* scored)
{
    int index = course_sequence_index(n);
    if (index < 0 || !gate_list)
        return nullptr;
    int entry = gate_sequence[index];
    *scored = entry < gate_no_segment;
    int g = *scored ? entry : entry - gate_no_segment;
    return g >= 0 && g < gate_count ? &gate_list[g] : nullptr;
}

namespace {

// Offsets from the rider's gates passed that the search tries, in order; -1 would re-pass the
// gate just taken while the rider is still inside its radius.
const int search_offsets[] = {-3, -2, 0, 1, 2};
// A crash this soon after a scored gate also fails the line that ended there.
const double recent_gate_seconds = 1.0;
// A robot's pass is good within this of its path (squared feet) and not much faster than it.
const float good_pass_distance_squared = 16;
const float good_pass_speed_share = 0.9375f;
// Samples this close (speed, squared feet) make a line a copy of one already kept.
const float duplicate_speed = 0.0625f;
const float duplicate_distance_squared = 0.00390625f;

const line_sample* samples_of(const growable_array& a)
{
    return static_cast<const line_sample*>(a.items);
}

bool is_robot(const rider_state* rider) { return rider->personality_index != 0; }

bool is_scored_pass(long long n)
{
    bool scored = false;
    return gate_of_pass(n, &scored) && scored;
}

bool is_lap_end(long long n)
{
    long long after = n + 1 - first_lap_entries;
    return after >= 0 && after % normal_lap_entries == 0;
}

bool stamped(const rider_state* rider, long long n) { return gate_time(rider, n) != -1; }

// The slot of the block holding line id, null when none does.
line_slot* find_line(int segment, int id)
{
    if (!line_library || id == 0)
        return nullptr;
    line_slot* block = line_block(line_segment_index(segment));
    for (int i = 0; i < line_slots_per_segment; i++)
        if (block[i].id == id)
            return &block[i];
    return nullptr;
}

// Takes the line id followed in scored-gate segment g and charges it a fail.
void fail_segment_line(rider_state* rider, int g)
{
    int& entry = rider->recent_lines[((unsigned)g) % 4];
    line_slot* line = find_line(g, entry);
    entry = 0;
    if (line) {
        line->fails++;
        line_library_generation++;
    }
}

void forget_lines(rider_state* rider)
{
    memset(rider->recent_lines, 0, sizeof rider->recent_lines);
}

void empty_sample_buffers(rider_state* rider)
{
    rider->segment_samples[0].count = rider->segment_samples[1].count = 0;
}

void take_sample(rider_state* rider)
{
    const dReal* p = dBodyGetPosition(rider->frame);
    const dReal* v = dBodyGetLinearVel(rider->frame);
    line_sample s;
    s.x = (float)p[0];
    s.y = (float)p[1];
    s.z = (float)p[2];
    s.speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(rider->front_contact.depth > 0) && !(rider->rear_contact.depth > 0))
        s.speed = -s.speed;
    s.pitch = body_tilt_angle(rider->frame);
    int g = count_scored_gates(rider->gates_passed);
    array_append(&rider->segment_samples[g & 1], &s);
}

// A robot's crash or stop fails the line of its segment, and the line that ended at the last
// gate when that was under a second ago.
void charge_mishap(rider_state* rider)
{
    int passed = rider->gates_passed;
    fail_segment_line(rider, count_scored_gates(passed));
    int last = gate_time(rider, (long long)passed - 1);
    if (passed > 0 && last != -1 && (race_tick - last) * tick_length < recent_gate_seconds)
        fail_segment_line(rider, count_scored_gates(passed - 1));
    forget_lines(rider);
}

// The course position of the gate the front wheel passes this tick, -1 for none.
long long find_passed_gate(const rider_state* rider)
{
    const dReal* wheel = dBodyGetPosition(rider->front_wheel);
    long long p = rider->gates_passed;
    bool missing = false;
    for (int offset : search_offsets) {
        long long n = p + offset;
        if (n < 0)
            continue;
        if (!stamped(rider, n))
            missing = true;
        bool scored;
        const gate* g = gate_of_pass(n, &scored);
        if (!g)
            return -1;
        float dx = (float)wheel[0] - g->position[0], dz = (float)wheel[2] - g->position[2];
        bool passed = dx * dx + dz * dz <= g->radius * g->radius &&
            dx * g->direction[0] + dz * g->direction[2] >= 0;
        if (passed && (offset >= 0 || missing))
            return n;
        // A lap's last gate cannot be skipped.
        if (!passed && is_lap_end(n) && !stamped(rider, n))
            return -1;
    }
    return -1;
}

// Pass numbers of the gate just passed (idx[2]) and the two scored ones before it; -1 where
// the course has none.
void scored_passes(long long p, long long idx[3])
{
    idx[2] = p;
    long long n = p - 1;
    for (int k = 1; k >= 0; k--) {
        while (n >= 0 && !is_scored_pass(n))
            n--;
        idx[k] = n;
        if (n >= 0)
            n--;
    }
}

bool stamps_complete(const rider_state* rider, long long from, long long to)
{
    for (long long n = from < 0 ? 0 : from; n <= to; n++)
        if (!stamped(rider, n))
            return false;
    return true;
}

int stamp_or_start(const rider_state* rider, long long n)
{
    return n < 0 ? 0 : gate_time(rider, n);
}

bool same_line(const line_slot& slot, const line_sample* s, int count)
{
    if (slot.count != count)
        return false;
    for (int i = 0; i < count; i++) {
        const line_sample& a = slot.samples[i];
        float dx = a.x - s[i].x, dy = a.y - s[i].y, dz = a.z - s[i].z;
        if (std::fabs(a.speed - s[i].speed) > duplicate_speed ||
            dx * dx + dy * dy + dz * dz > duplicate_distance_squared)
            return false;
    }
    return true;
}

// The segment before the one just ended becomes a line, unless it is spoiled, a copy, or slower
// than the line it would replace.
void learn_line(rider_state* rider, long long p)
{
    int g = count_scored_gates((int)p);
    if (g <= 0 || !line_library)
        return;
    long long idx[3];
    scored_passes(p, idx);
    if (!stamps_complete(rider, idx[0], idx[2]))
        return;
    int t0 = stamp_or_start(rider, idx[0]), t1 = gate_time(rider, idx[1]),
        t2 = gate_time(rider, idx[2]);
    int s = line_segment_index(g - 1);
    const growable_array& buffer = rider->segment_samples[(g - 1) & 1];
    bool debug = debug_level >= 1;
    if (buffer.count <= 0 || (rider->segment_flags & (1 << ((g - 1) & 1)))) {
        if (debug)
            log_printf("auto pilot: %d canceled\n", s);
        return;
    }
    line_slot* block = line_block(s);
    for (int i = 0; i < line_slots_per_segment; i++) {
        if (same_line(block[i], samples_of(buffer), buffer.count)) {
            if (debug)
                log_printf("auto pilot: %d rejected (duplicate)\n", s);
            return;
        }
    }
    int chosen = -1;
    for (int i = 0; i < line_slots_per_segment && chosen < 0; i++)
        if (block[i].count <= 0)
            chosen = i;
    if (chosen < 0)
        chosen = pick_line_slot(block);
    long long two_segment = (long long)t2 - t0;
    if (chosen < 0 || line_slot_score(&block[chosen]) < 5 * two_segment / 4) {
        if (debug)
            log_printf("auto pilot: %d rejected (too slow)\n", s);
        return;
    }
    line_slot* slot = &block[chosen];
    if (debug) {
        double tl = tick_length;
        double own_average = slot->tests > 0 ? (double)slot->own_sum / slot->tests * tl : 0;
        double two_average = slot->tests > 0 ? (double)slot->two_segment_sum / slot->tests * tl : 0;
        log_printf("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f "
                   "%f)\n",
            s, slot->own_time * tl, slot->two_segment_time * tl, slot->tests, slot->fails,
            own_average, two_average, (t1 - t0) * tl, two_segment * tl);
    }
    size_t bytes = (size_t)buffer.count * sizeof(line_sample);
    line_sample* copy = static_cast<line_sample*>(xmalloc(bytes));
    memcpy(copy, buffer.items, bytes);
    empty_line_slot(slot);
    slot->samples = copy;
    slot->count = buffer.count;
    slot->own_time = t1 - t0;
    slot->two_segment_time = (int)two_segment;
    slot->id = ++line_id_counter;
}

// At a scored gate passed in order: learn, then start the next segment's buffer afresh.
void learn_at_gate(rider_state* rider, long long p)
{
    learn_line(rider, p);
    int c = count_scored_gates((int)p + 1);
    rider->segment_samples[c & 1].count = 0;
    rider->segment_flags &= ~(1 << (c & 1));
}

// Whether the robot passes the gate on its path and no faster than the path there.
bool good_pass(const rider_state* rider)
{
    int count = rider->path.count;
    if (count <= 0)
        return false;
    const line_sample* path = samples_of(rider->path);
    int k = (int)get_path_position(rider);
    auto at = [&](int i) { return path[i < 0 ? 0 : (i >= count ? count - 1 : i)]; };
    line_sample a = at(k - 1), b = at(k);
    const dReal* p = dBodyGetPosition(rider->frame);
    const dReal* v = dBodyGetLinearVel(rider->frame);
    float speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    float ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    float ap[3] = {(float)p[0] - a.x, (float)p[1] - a.y, (float)p[2] - a.z};
    float along = ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2];
    float length_squared = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    float off_squared = ap[0] * ap[0] + ap[1] * ap[1] + ap[2] * ap[2];
    if (length_squared > 0)
        off_squared -= along * along / length_squared;
    return off_squared <= good_pass_distance_squared &&
        (std::fabs(a.speed) >= good_pass_speed_share * speed ||
            std::fabs(b.speed) >= good_pass_speed_share * speed);
}

// At a scored gate: a good pass tests the line of the segment before, whose two-segment time
// is now known; a bad one fails the line of the segment just ended.
void score_robot_lines(rider_state* rider, long long p)
{
    int g = count_scored_gates((int)p);
    if (g <= 0 || !line_library) {
        empty_sample_buffers(rider);
        return;
    }
    long long idx[3];
    scored_passes(p, idx);
    if (!good_pass(rider) || !stamps_complete(rider, idx[0] + 1, idx[1])) {
        fail_segment_line(rider, g);
        forget_lines(rider);
    } else if (stamps_complete(rider, idx[0], idx[2])) {
        int t0 = stamp_or_start(rider, idx[0]), t1 = gate_time(rider, idx[1]),
            t2 = gate_time(rider, idx[2]);
        line_slot* line = find_line(g - 1, rider->recent_lines[(g - 1) % 4]);
        if (line) {
            int own = t1 - t0, two = t2 - t0;
            line->tests++;
            line->own_minimum = own < line->own_minimum ? own : line->own_minimum;
            line->two_segment_minimum =
                two < line->two_segment_minimum ? two : line->two_segment_minimum;
            line->own_sum += own;
            line->two_segment_sum += two;
            line_library_generation++;
        }
    }
    empty_sample_buffers(rider);
}

// A finished robot rolls to a stop along the rest of its path.
void slow_down_path(rider_state* rider)
{
    int m = rider->path.count;
    int k = (int)get_path_position(rider);
    line_sample* path = static_cast<line_sample*>(rider->path.items);
    for (int j = k < 0 ? 0 : k; j < m; j++)
        path[j].speed *= (float)(m - j) / (float)(m - k) * 0.75f + 0.25f;
}

void check_finish(rider_state* rider)
{
    int passed = rider->gates_passed;
    if (!is_lap_end(passed - 1) || rider->finished)
        return;
    long long laps = race_laps;
    long long finish = laps == 0 ? 0 : first_lap_entries + normal_lap_entries * (laps - 1) - 1;
    int leader = race_order_count > 0 ? race_order[0].progress : 0;
    if (leader > finish || laps_completed(passed) >= laps) {
        rider->finished = 1;
        if (is_robot(rider))
            slow_down_path(rider);
    }
}

void take_gate(rider_state* rider, long long n, int offset)
{
    if (rider->mishap != 0)
        rider->segment_flags |= 1 << (count_scored_gates(rider->gates_passed) & 1);
    rider->gates_passed = (int)n;
    record_gate_time(rider, (int)n, race_tick);
    if (is_scored_pass(n)) {
        if (is_robot(rider))
            score_robot_lines(rider, n);
        else if (offset == 0)
            learn_at_gate(rider, n);
        else
            empty_sample_buffers(rider);
    }
    rider->gates_passed = (int)n + 1;
    check_finish(rider);
    update_race_order();
    rider->mishap = 0;
}

} // namespace

void track_gate_progress(rider_state* rider)
{
    if (gate_count <= 0 || rider->finished)
        return;
    if (race_tick % line_sample_ticks == 0 && !is_robot(rider))
        take_sample(rider);
    if (rider->mishap == 1) {
        rider->mishap = 2;
        if (is_robot(rider))
            charge_mishap(rider);
    }
    long long n = find_passed_gate(rider);
    if (n >= 0)
        take_gate(rider, n, (int)(n - rider->gates_passed));
}
