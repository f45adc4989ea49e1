// The rider state history: insertion in tick order, the look-up that picks and blends the two
// entries around the wanted tick (each case held to apply_rider_state of the state it should give),
// the field-by-field blend, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bike/packed_rider_state.h"
#include "bike/rider_placement.h"
#include "bike/rider_pose.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/state_history.h"
#include "resources/console.h"
#include "support/packed_state_fixture.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/texture_fixture.h"

namespace {

constexpr int slot = 3;

void set16(packed_rider_state& s, int at, unsigned v)
{
    s.bytes[at] = (unsigned char)(v & 0xff);
    s.bytes[at + 1] = (unsigned char)(v >> 8);
}

void set24(packed_rider_state& s, int at, unsigned v)
{
    set16(s, at, v & 0xffff);
    s.bytes[at + 2] = (unsigned char)(v >> 16);
}

// The quaternion at byte offset at, as the packed state's 16-bit values stand for it.
void quaternion_of(const packed_rider_state& s, int at, double q[4])
{
    for (int i = 0; i < 4; i++)
        q[i] = 2.0 * packed_field_value(s, at + 2 * i, 2) / 65535 - 1;
}

void set_quaternion(packed_rider_state& s, int at, const double q[4])
{
    for (int i = 0; i < 4; i++)
        set16(s, at + 2 * i, (unsigned)std::floor((q[i] + 1) * 0.5 * 65535));
}

// A turn of angle radians about the vertical axis, as w, x, y, z.
void turn_about_y(double angle, double sign, double q[4])
{
    q[0] = sign * std::cos(angle / 2);
    q[1] = 0;
    q[2] = sign * std::sin(angle / 2);
    q[3] = 0;
}

double dot4(const double a[4], const double b[4])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

class state_history_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(6, 2.0f); // 256 ft
        active_terrain = ground->get();
        driven = create_rider_state("crf450(2013)", slot, "7", nullptr, nullptr, nullptr, nullptr);
        reference = create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
        rider_slots[slot] = driven;
        slot_kind[slot] = slot_history_driven;
        clear_state_history();
        history_state_version = history_default_version;
        for (int k = 0; k < 6; k++)
            states.push_back(posed_state(k));
    }
    void TearDown() override
    {
        clear_state_history();
        history_state_version = history_default_version;
        rider_slots[slot] = nullptr;
        slot_kind[slot] = slot_local_human;
        free_rider_state(driven);
        free_rider_state(reference);
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }

    // The reference rider packed at a pose of its own for each k: moved along, turned, with its own
    // wheel angles, gear and throttle.
    packed_rider_state posed_state(int k)
    {
        reset_rider_state(reference);
        rotate_rider(reference, 0, 1, 0, 0.1f * k);
        move_rider(reference, 100.0f + 3 * k, 4.0f, 120.0f - 2 * k);
        reference->gear = 1 + k % 3;
        reference->throttle = 0.2f * k;
        reference->engine_speed = 300.0f + 50 * k;
        packed_rider_state s;
        pack_rider_state(reference, &s);
        s.bytes[34] = (unsigned char)(40 * k + 10);
        s.bytes[35] = (unsigned char)(30 * k + 20);
        return s;
    }

    // Both riders' bodies and packed states are the same, bit for bit.
    void expect_same_riders(const char* what)
    {
        dBodyID a[rider_body_count], b[rider_body_count];
        get_rider_bodies(driven, a);
        get_rider_bodies(reference, b);
        for (int i = 0; i < rider_body_count; i++) {
            const dReal* getters_a[] = {
                dBodyGetPosition(a[i]), dBodyGetLinearVel(a[i]), dBodyGetAngularVel(a[i])};
            const dReal* getters_b[] = {
                dBodyGetPosition(b[i]), dBodyGetLinearVel(b[i]), dBodyGetAngularVel(b[i])};
            for (int g = 0; g < 3; g++)
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(getters_a[g][k], getters_b[g][k]) << what << " body " << i;
            const dReal* qa = dBodyGetQuaternion(a[i]);
            const dReal* qb = dBodyGetQuaternion(b[i]);
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(qa[k], qb[k]) << what << " body " << i;
        }
        packed_rider_state pa, pb;
        pack_rider_state(driven, &pa);
        pack_rider_state(reference, &pb);
        EXPECT_EQ(memcmp(pa.bytes, pb.bytes, packed_state_size), 0) << what;
        EXPECT_EQ(driven->dab_level, reference->dab_level) << what;
    }

    std::unique_ptr<test_terrain> ground;
    rider_state* driven;
    rider_state* reference;
    std::vector<packed_rider_state> states;
};

// One ring entry: a tick and the state it holds.
struct entry {
    int tick;
    packed_rider_state state;
};

// What the look-up should apply: current, older, newer, the frame count and the version.
struct application {
    packed_rider_state current, older, newer;
    int frames;
};

} // namespace

TEST_F(state_history_test, LookUpAppliesTheStateAroundTheWantedTick)
{
    const std::vector<packed_rider_state>& s = states;
    auto blend = [](const packed_rider_state& a, const packed_rider_state& b, float f) {
        packed_rider_state r;
        interpolate_packed_state(&r, &a, &b, f);
        return r;
    };
    auto alone = [](const packed_rider_state& a) { return application{a, a, a, 1}; };

    // The wheel wrap: axle bytes 250 and 4, a forward turn through 255 and 0.
    packed_rider_state wrap_a = s[1], wrap_b = s[2];
    wrap_a.bytes[34] = wrap_a.bytes[35] = 250;
    wrap_b.bytes[34] = wrap_b.bytes[35] = 4;
    // Opposite-sign quaternions for nearby turns of the frame and the rider body.
    packed_rider_state flip_a = s[1], flip_b = s[2];
    for (int at : {9, 26}) {
        double qa[4], qb[4];
        turn_about_y(0.2, 1, qa);
        turn_about_y(0.3, -1, qb);
        set_quaternion(flip_a, at, qa);
        set_quaternion(flip_b, at, qb);
    }
    // Version-4 states: the first 20 bytes, then slide, axles, gear and engine.
    packed_rider_state v4_a = s[1], v4_b = s[2];
    for (packed_rider_state* v4 : {&v4_a, &v4_b}) {
        const unsigned char tail[] = {128, 127, 127, 0x21, 0x40, 0x10};
        memcpy(v4->bytes + 20, tail, sizeof(tail));
        memset(v4->bytes + packed_state_v4_size, 0, packed_state_size - packed_state_v4_size);
    }

    std::vector<entry> full_ring;
    for (int i = 0; i < 200; i++)
        full_ring.push_back({4 * i, s[i % 6]}); // the oldest kept: tick 288, s[0]

    struct {
        const char* name;
        std::vector<entry> entries; // in the order they arrive
        int wanted;
        application expected;
        int version = history_default_version;
    } cases[] = {
        {"fraction 0.25", {{100, s[1]}, {104, s[2]}}, 101,
            {blend(s[1], s[2], 0.25f), s[1], s[2], 4}},
        {"on the newest", {{100, s[1]}, {104, s[2]}}, 104, {s[2], s[1], s[2], 4}},
        {"on an older entry", {{100, s[1]}, {104, s[2]}, {108, s[3]}}, 104, {s[2], s[1], s[2], 4}},
        {"extrapolation 17", {{100, s[1]}, {104, s[2]}}, 204,
            {blend(s[1], s[2], 17), s[1], s[2], 4}},
        {"extrapolation 1.5", {{100, s[1]}, {104, s[2]}}, 106,
            {blend(s[1], s[2], 1.5f), s[1], s[2], 4}},
        {"older than every entry", {{100, s[1]}, {104, s[2]}}, 50, alone(s[1])},
        {"the oldest entry", {{100, s[1]}, {104, s[2]}}, 100, alone(s[1])},
        {"one entry, later", {{100, s[1]}}, 150, alone(s[1])},
        {"one entry, earlier", {{100, s[1]}}, 20, alone(s[1])},
        {"below tick 0", {{0, s[1]}, {4, s[2]}}, -10, alone(s[1])},
        {"duplicate tick keeps the first", {{100, s[1]}, {104, s[2]}, {104, s[3]}}, 103,
            {blend(s[1], s[2], 0.75f), s[1], s[2], 4}},
        {"out of order", {{100, s[1]}, {108, s[3]}, {104, s[2]}}, 105,
            {blend(s[2], s[3], 0.25f), s[2], s[3], 4}},
        {"out of order, newest", {{100, s[1]}, {108, s[3]}, {104, s[2]}}, 300,
            {blend(s[2], s[3], 17), s[2], s[3], 4}},
        {"full ring, older than all", full_ring, 7, alone(s[0])},
        {"full ring, within", full_ring, 290, {blend(s[0], s[1], 0.5f), s[0], s[1], 4}},
        {"wheel wrap", {{100, wrap_a}, {104, wrap_b}}, 101,
            {blend(wrap_a, wrap_b, 0.25f), wrap_a, wrap_b, 4}},
        {"opposite-sign quaternions", {{100, flip_a}, {104, flip_b}}, 102,
            {blend(flip_a, flip_b, 0.5f), flip_a, flip_b, 4}},
        {"version 4 unblended", {{100, v4_a}, {104, v4_b}}, 101, {v4_a, v4_a, v4_b, 4}, 4},
    };
    for (auto& c : cases) {
        int version = c.version;
        history_state_version = version;
        clear_state_history();
        for (const entry& e : c.entries)
            add_state_to_history(slot, &e.state, e.tick);
        reset_rider_state(driven);
        reset_rider_state(reference);
        apply_history_at_tick(slot, c.wanted);
        const application& x = c.expected;
        apply_rider_state(reference, &x.current, &x.older, &x.newer, x.frames, version);
        expect_same_riders(c.name);
    }
    history_state_version = history_default_version;

    // The blends those cases rely on: the wheels went forward through 0, the quaternions kept to
    // the short way between the two turns.
    packed_rider_state wrapped = blend(wrap_a, wrap_b, 0.25f);
    EXPECT_EQ(wrapped.bytes[34], 252);
    EXPECT_EQ(blend(wrap_a, wrap_b, 0.75f).bytes[35], 1);
    packed_rider_state turned = blend(flip_a, flip_b, 0.5f);
    for (int at : {9, 26}) {
        double q[4], mid[4];
        quaternion_of(turned, at, q);
        turn_about_y(0.25, 1, mid);
        EXPECT_GT(std::fabs(dot4(q, mid)), 0.9999) << at;
    }
}

TEST_F(state_history_test, InsertionKeepsTickOrderAndCountsUnsaved)
{
    const std::vector<packed_rider_state>& s = states;
    add_state_to_history(slot, &s[1], 100);
    add_state_to_history(slot, &s[3], 108);
    add_state_to_history(slot, &s[4], 112);
    add_state_to_history(slot, &s[2], 104); // late: between 100 and 108
    add_state_to_history(slot, &s[5], 104); // a second state for 104 is ignored
    add_state_to_history(slot, &s[0], 90);  // older than every entry
    int head = state_history.head[slot];
    EXPECT_EQ(head, 5);
    struct {
        int tick, state;
    } expected[] = {{112, 4}, {108, 3}, {104, 2}, {100, 1}, {90, 0}, {-1, -1}};
    int p = head;
    for (auto& e : expected) {
        EXPECT_EQ(state_history.tick[slot][p], e.tick) << p;
        if (e.state >= 0) {
            EXPECT_EQ(memcmp(&state_history.state[slot][p], &s[e.state], packed_state_size), 0)
                << p;
        }
        p = p == 0 ? history_length - 1 : p - 1;
    }
    EXPECT_EQ(state_history.unsaved[slot], 5);

    // A full ring overwrites its oldest entry; the unsaved count stops at the ring's length, and a
    // state older than a full ring's every entry goes nowhere.
    for (int t = 200; t < 200 + 4 * 300; t += 4)
        add_state_to_history(slot, &s[t % 6], t);
    EXPECT_EQ(state_history.unsaved[slot], history_length);
    int newest = state_history.head[slot];
    int oldest = (newest + 1) % history_length;
    EXPECT_EQ(state_history.tick[slot][newest], 200 + 4 * 299);
    EXPECT_EQ(state_history.tick[slot][oldest], 200 + 4 * 172);
    add_state_to_history(slot, &s[0], 10);
    EXPECT_EQ(state_history.head[slot], newest);
    EXPECT_EQ(state_history.tick[slot][oldest], 200 + 4 * 172);

    clear_state_history();
    static const packed_rider_state zero[history_length] = {};
    for (int k : {0, slot, rider_slot_count - 1}) {
        EXPECT_EQ(state_history.head[k], 0);
        EXPECT_EQ(state_history.unsaved[k], 0);
        for (int i = 0; i < history_length; i++)
            ASSERT_EQ(state_history.tick[k][i], -1);
        EXPECT_EQ(memcmp(state_history.state[k], zero, sizeof(zero)), 0);
    }
}

// Slots and ticks that a file or peer can hand over, read as ints: refused with a console line,
// nothing stored; look-ups on them, or on an empty slot, touch nothing.
TEST_F(state_history_test, OutOfRangeSlotsAndTicksAreRefused)
{
    static rider_state_history before;
    add_state_to_history(slot, &states[1], 100);
    before = state_history;
    struct {
        int slot, tick;
        const char* line;
    } cases[] = {
        {-1, 100, "add_state_to_history: slot out of range"},
        {160, 100, "add_state_to_history: slot out of range"},
        {-2147483647 - 1, 100, "add_state_to_history: slot out of range"},
        {slot, -1, "add_state_to_history: tick out of range"},
        {slot, -2147483647 - 1, "add_state_to_history: tick out of range"},
    };
    for (auto& c : cases) {
        console_print("-");
        add_state_to_history(c.slot, &states[2], c.tick);
        EXPECT_EQ(last_console_line(), c.line) << c.slot << " " << c.tick;
        EXPECT_EQ(memcmp(&before, &state_history, sizeof(before)), 0) << c.slot << " " << c.tick;
    }

    packed_rider_state untouched, now;
    pack_rider_state(driven, &untouched);
    for (int s : {-1, 160, slot + 1})
        apply_history_at_tick(s, 100);
    rider_slots[slot + 1] = driven; // a slot whose ring is empty
    apply_history_at_tick(slot + 1, 100);
    rider_slots[slot + 1] = nullptr;
    pack_rider_state(driven, &now);
    EXPECT_EQ(memcmp(&untouched, &now, sizeof(now)), 0);
}

TEST_F(state_history_test, BlendFieldByField)
{
    packed_rider_state a = {}, b = {};
    set24(a, 0, 1000);
    set24(b, 0, 1004);
    set24(a, 3, 0);
    set24(b, 3, 8);
    set24(a, 6, 16777215);
    set24(b, 6, 16777211);
    double identity[4] = {1, 0, 0, 0};
    set_quaternion(a, 9, identity);
    set_quaternion(b, 9, identity);
    set_quaternion(a, 26, identity);
    set_quaternion(b, 26, identity);
    a.bytes[17] = 100, b.bytes[17] = 200;
    a.bytes[18] = 101, b.bytes[18] = 201; // packed with bit 0 set
    a.bytes[19] = 50, b.bytes[19] = 60;
    set16(a, 20, 30000), set16(b, 20, 30400);
    set16(a, 22, 65535), set16(b, 22, 65535);
    set16(a, 24, 0), set16(b, 24, 100);
    a.bytes[34] = 10, b.bytes[34] = 100;
    a.bytes[35] = 100,
    b.bytes[35] = 60; // more than 1/8 of a turn back: read as forward
    a.bytes[36] = 0x31, b.bytes[36] = 0x52;
    set16(a, 37, 1000), set16(b, 37, 2000);

    struct field {
        int at, size;
    };
    const field fields[] = {{0, 3}, {3, 3}, {6, 3}, {17, 1}, {18, 1}, {19, 1}, {20, 2}, {22, 2},
        {24, 2}, {34, 1}, {35, 1}, {36, 1}, {37, 2}};
    struct {
        float f;
        std::vector<int> values; // per field above
    } cases[] = {
        {0.25f, {1001, 2, 16777214, 125, 126, 52, 30100, 65535, 25, 32, 153, 0x31, 1250}},
        {0.5f, {1002, 4, 16777213, 150, 150, 55, 30200, 65535, 50, 55, 207, 0x31, 1500}},
        // Only the frame position goes on past the newer state.
        {17, {1068, 136, 16777147, 200, 200, 60, 30400, 65535, 100, 100, 60, 0x31, 2000}},
    };
    for (auto& c : cases) {
        packed_rider_state r;
        interpolate_packed_state(&r, &a, &b, c.f);
        for (size_t i = 0; i < std::size(fields); i++)
            EXPECT_EQ(packed_field_value(r, fields[i].at, fields[i].size), c.values[i])
                << "fraction " << c.f << " byte " << fields[i].at;
        for (int at : {9, 26}) {
            double q[4];
            quaternion_of(r, at, q);
            EXPECT_NEAR(dot4(q, identity), 1, 1e-4) << at;
        }
    }

    // Positions stay within the field when extrapolated past either end.
    packed_rider_state low = a, high = b;
    set24(low, 0, 10), set24(high, 0, 0);
    packed_rider_state r;
    interpolate_packed_state(&r, &low, &high, 17);
    EXPECT_EQ(packed_field_value(r, 0, 3), 0);
    interpolate_packed_state(&r, &high, &low, 17e6f);
    EXPECT_EQ(packed_field_value(r, 0, 3), 16777215);

    // No blend at fraction 0 or for version 4: the older state as it is, bit 0 and all.
    for (int version : {5, 4}) {
        history_state_version = version;
        float f = version == 4 ? 0.5f : 0.0f;
        interpolate_packed_state(&r, &a, &b, f);
        EXPECT_EQ(memcmp(&r, &a, sizeof(r)), 0) << version;
    }
    history_state_version = history_default_version;
}

// The shortest quaternions a file can hold, pointing apart component by component: the blend stays
// a valid unit quaternion.
TEST_F(state_history_test, TinyQuaternionsBlendToUnitOnes)
{
    struct {
        unsigned a[4], b[4];
    } cases[] = {
        {{32767, 32767, 32767, 32767}, {32768, 32768, 32768, 32768}},
        {{32768, 32768, 32767, 32767}, {32767, 32767, 32768, 32768}},
        {{32768, 32767, 32767, 32767}, {32767, 32768, 32768, 32768}},
        {{32767, 32767, 32767, 32768}, {32768, 32768, 32768, 32768}},
    };
    for (auto& c : cases)
        for (float f : {0.001f, 0.25f, 0.5f, 0.999f, 1.0f, 17.0f}) {
            packed_rider_state a = {}, b = {}, r;
            for (int i = 0; i < 4; i++) {
                set16(a, 9 + 2 * i, c.a[i]);
                set16(b, 9 + 2 * i, c.b[i]);
            }
            interpolate_packed_state(&r, &a, &b, f);
            double q[4];
            quaternion_of(r, 9, q);
            EXPECT_NEAR(dot4(q, q), 1, 1e-3) << f;
        }
}
