// The rider state history: insertion in tick order, the look-up that blends the two entries around
// a wanted tick, and the field-by-field blend of two packed states.
#include "race/state_history.h"

#include "bike/rider_placement.h"
#include "resources/console.h"

#include <algorithm>
#include <cmath>
#include <cstring>

rider_state_history state_history;
int history_state_version = history_default_version;

namespace {

using namespace packed_layout;

// Half a second: a rider is carried no further past its newest state.
constexpr int max_extrapolation_ticks = 64;
// A blended quaternion shorter than this has no direction to normalise.
constexpr double shortest_quaternion = 1e-6;

int before(int p) { return p == 0 ? history_length - 1 : p - 1; }
int after(int p) { return p == history_length - 1 ? 0 : p + 1; }

unsigned get_field(const unsigned char* b, int size)
{
    unsigned v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | b[i];
    return v;
}

void put_field(unsigned char* b, int size, unsigned v)
{
    for (int i = 0; i < size; i++)
        b[i] = (unsigned char)(v >> (8 * i) & 0xff);
}

// The stored integer floor(max x v) of a value v limited to [0, 1], given as v x max.
unsigned store_units(double units, unsigned max)
{
    if (!(units > 0))
        return 0;
    if (units >= double(max))
        return max;
    return unsigned(std::floor(units));
}

// The lerp of two normalised fields, worked in the field's own units so that equal ends give back
// their value exactly.
void blend_field(
    unsigned char* out, const unsigned char* a, const unsigned char* b, int size, double f)
{
    unsigned max = size == 1 ? max8 : (size == 2 ? max16 : max24);
    double va = get_field(a, size), vb = get_field(b, size);
    put_field(out, size, store_units(va + (vb - va) * f, max));
}

double quaternion_component(const unsigned char* b) { return 2.0 * get_field(b, 2) / max16 - 1; }

// Lerp along the shorter way (a's sign turned when the two point apart), then normalised.
void blend_quaternion(unsigned char* out, const unsigned char* a, const unsigned char* b, double f)
{
    double qa[4], qb[4], dot = 0;
    for (int i = 0; i < 4; i++) {
        qa[i] = quaternion_component(a + 2 * i);
        qb[i] = quaternion_component(b + 2 * i);
        dot += qa[i] * qb[i];
    }
    double q[4], length2 = 0;
    for (int i = 0; i < 4; i++) {
        if (dot < 0)
            qa[i] = -qa[i];
        q[i] = qa[i] + (qb[i] - qa[i]) * f;
        length2 += q[i] * q[i];
    }
    double length = std::sqrt(length2);
    if (!(length >= shortest_quaternion)) {
        memcpy(out, b, 8);
        return;
    }
    for (int i = 0; i < 4; i++) {
        double v = std::clamp(q[i] / length, -1.0, 1.0);
        put_field(out + 2 * i, 2, store_units((v + 1) * 0.5 * max16, max16));
    }
}

// A wheel turns at most 7/8 of a turn forward or 1/8 back between two states.
unsigned char blend_axle(unsigned char a, unsigned char b, double f)
{
    double va = a, vb = b;
    if (vb < va - max8 / 8.0)
        va -= max8;
    else if (vb > va + max8 * 7 / 8.0)
        vb -= max8;
    double r = va + (vb - va) * f;
    if (r < 0)
        r += max8;
    return (unsigned char)store_units(r, max8);
}

} // namespace

void clear_state_history()
{
    for (int slot = 0; slot < rider_slot_count; slot++)
        std::fill(state_history.tick[slot], state_history.tick[slot] + history_length,
            history_empty_tick);
    memset(state_history.state, 0, sizeof(state_history.state));
    memset(state_history.head, 0, sizeof(state_history.head));
    memset(state_history.unsaved, 0, sizeof(state_history.unsaved));
}

void clear_slot_history(int slot)
{
    if (slot < 0 || slot >= rider_slot_count)
        return;
    std::fill(
        state_history.tick[slot], state_history.tick[slot] + history_length, history_empty_tick);
    memset(state_history.state[slot], 0, sizeof(state_history.state[slot]));
    state_history.head[slot] = 0;
    state_history.unsaved[slot] = 0;
}

void add_state_to_history(int slot, const packed_rider_state* state, int tick)
{
    if (slot < 0 || slot >= rider_slot_count) {
        console_print("add_state_to_history: slot out of range");
        return;
    }
    if (tick < 0) {
        console_print("add_state_to_history: tick out of range");
        return;
    }
    int* ticks = state_history.tick[slot];
    packed_rider_state* states = state_history.state[slot];
    int head = state_history.head[slot];
    int p = head, newer = 0;
    while (newer < history_length && ticks[p] > tick) {
        p = before(p);
        newer++;
    }
    // A tick already held keeps its first state; one older than a full ring's every entry would
    // be overwritten at once.
    if (newer == history_length || ticks[p] == tick)
        return;
    // The newer entries move one place towards the head; the new one takes the freed place.
    int to = after(head);
    for (int i = 0; i < newer; i++) {
        int from = before(to);
        ticks[to] = ticks[from];
        states[to] = states[from];
        to = from;
    }
    ticks[to] = tick;
    states[to] = *state;
    state_history.head[slot] = after(head);
    state_history.unsaved[slot] = std::min(state_history.unsaved[slot] + 1, history_length);
}

int find_history_pair(int slot, int wanted_tick, int* older, int* newer)
{
    if (slot < 0 || slot >= rider_slot_count)
        return 0;
    const int* ticks = state_history.tick[slot];
    int head = state_history.head[slot];
    int t = std::max(wanted_tick, 0);
    int c = head, n = 0;
    while (n < history_length && ticks[c] >= t) {
        c = before(c);
        n++;
    }
    if (n == 0) {
        if (ticks[head] == history_empty_tick)
            return 0;
        *newer = head;
        *older = ticks[before(head)] == history_empty_tick ? head : before(head);
    } else if (n == history_length || ticks[c] == history_empty_tick) {
        *older = after(c);
        *newer = n == 1 ? *older : after(*older);
    } else {
        *older = c;
        *newer = after(c);
    }
    return 1;
}

void apply_history_at_tick(int slot, int wanted_tick)
{
    int a, b;
    if (slot < 0 || slot >= rider_slot_count || !rider_slots[slot] ||
        !find_history_pair(slot, wanted_tick, &a, &b))
        return;
    const int* ticks = state_history.tick[slot];
    const packed_rider_state* states = state_history.state[slot];
    int t = std::max(wanted_tick, 0);

    rider_state* rider = rider_slots[slot];
    int version = history_state_version;
    const packed_rider_state* older = &states[a];
    const packed_rider_state* newer = &states[b];
    long long ta = ticks[a], tb = ticks[b];
    if (ta == tb || t <= ta) {
        apply_rider_state(rider, older, older, older, 1, version);
        return;
    }
    int frames = int(tb - ta);
    if (t == tb) {
        apply_rider_state(rider, newer, older, newer, frames, version);
        return;
    }
    long long target = std::min(tb + max_extrapolation_ticks, (long long)t);
    float fraction = float(target - ta) / float(tb - ta);
    packed_rider_state blended;
    interpolate_packed_state(&blended, older, newer, fraction);
    apply_rider_state(rider, &blended, older, newer, frames, version);
}

void interpolate_packed_state(packed_rider_state* result, const packed_rider_state* older,
    const packed_rider_state* newer, float fraction)
{
    if (fraction == 0 || history_state_version == packed_state_v4) {
        *result = *older;
        return;
    }
    const unsigned char* a = older->bytes;
    const unsigned char* b = newer->bytes;
    unsigned char* out = result->bytes;
    double f = fraction;
    double f1 = std::min(f, 1.0); // only the frame position goes past the newer state
    for (int i = 0; i < 3; i++)
        blend_field(out + at_frame_x + 3 * i, a + at_frame_x + 3 * i, b + at_frame_x + 3 * i, 3, f);
    blend_quaternion(out + at_frame_q, a + at_frame_q, b + at_frame_q, f1);
    for (int at : {at_steering, at_swingarm, at_fork})
        blend_field(out + at, a + at, b + at, 1, f1);
    for (int i = 0; i < 3; i++)
        blend_field(out + at_rider_offset + 2 * i, a + at_rider_offset + 2 * i,
            b + at_rider_offset + 2 * i, 2, f1);
    blend_quaternion(out + at_rider_q, a + at_rider_q, b + at_rider_q, f1);
    out[at_front_axle] = blend_axle(a[at_front_axle], b[at_front_axle], f1);
    out[at_rear_axle] = blend_axle(a[at_rear_axle], b[at_rear_axle], f1);
    out[at_gear] = a[at_gear];
    blend_field(out + at_engine, a + at_engine, b + at_engine, 2, f1);
    out[at_swingarm] &= 0xfe; // packed states have this bit set, blended ones clear
}
