// The gate detector over posed riders on a straight course of six gates: the gate search, line
// learning at scored gates, the robots' line statistics and charges, and the finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/robot_path.h"
#include "resources/start_settings.h"
#include "support/line_fixture.h"
#include "support/log_capture.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "tools/kinematic_rider.h"

namespace {

const float gate_spacing = 100;
const float half_wheelbase = 2.4f;

// Gates g = 0..5 at x = 100 (g + 1), passed along +x within 20 ft. Both laps run 0, 1, 2, 3,
// 4, 5, gate 2 ending no line segment: five segments per lap.
class gate_progress_test : public line_library_test {
  protected:
    void SetUp() override
    {
        line_library_test::SetUp();
        for (int g = 0; g < 6; g++)
            gates[g] = {{gate_spacing * (g + 1), 0, 0}, {1, 0, 0}, 20, 0};
        gate_list = gates;
        gate_count = 6;
        gate_sequence = sequence;
        first_lap_entries = normal_lap_entries = 6;
        make_library(5, 5);
        race_tick = 0;
        race_start_tick = 0;
        race_laps = 1000;
        race_order_count = 0;
        results_written = 0;
    }
    void TearDown() override
    {
        for (int s = 0; s < rider_slot_count; s++) {
            if (rider_slots[s])
                free_kinematic_rider(rider_slots[s]);
            rider_slots[s] = nullptr;
            slot_kind[s] = 0;
        }
        gate_list = nullptr;
        gate_count = 0;
        gate_sequence = nullptr;
        first_lap_entries = normal_lap_entries = 0;
        race_laps = 0;
        race_order_count = 0;
        race_tick = 0;
        debug_level = 0;
        line_library_test::TearDown();
    }
    rider_state* add_rider(int slot, int personality = 0)
    {
        rider_state* r = create_kinematic_rider(slot);
        r->personality_index = personality;
        rider_slots[slot] = r;
        slot_kind[slot] = personality ? slot_robot : slot_local_human;
        put(r, 0);
        return r;
    }
    // The front wheel at x on the course (z across it), moving along +x.
    void put(rider_state* r, float x, float z = 0, float speed = 32)
    {
        float frame[3] = {x - half_wheelbase, 1, z};
        pose_kinematic_rider(r, frame, 0, 0, speed, false);
    }
    // One tick of the detector for each rider, then the clock.
    void tick(const std::vector<rider_state*>& riders)
    {
        for (rider_state* r : riders)
            track_gate_progress(r);
        race_tick++;
    }
    // Stands with the front wheel at x for that many ticks.
    void stay(rider_state* r, float x, int ticks = 1)
    {
        put(r, x);
        for (int i = 0; i < ticks; i++)
            tick({r});
    }
    // Rides from the wheel's place to x at 32 ft/s (a quarter foot a tick).
    void ride(const std::vector<rider_state*>& riders, float to, float z = 0, float speed = 32)
    {
        float x = (float)dBodyGetPosition(riders[0]->front_wheel)[0];
        while (x < to) {
            x += speed * (float)tick_length;
            for (rider_state* r : riders)
                put(r, x, z, speed);
            tick(riders);
        }
    }
    static float at_gate(int g) { return gate_spacing * (g + 1) + 1; }
    static float after_gate(int g) { return gate_spacing * (g + 1) + 50; }
    static std::vector<int> stamps(const rider_state* r)
    {
        const int* t = static_cast<const int*>(r->gate_times.items);
        return std::vector<int>(t, t + r->gate_times.count);
    }
    gate gates[6];
    int sequence[12] = {0, 1, 100002, 3, 4, 5, 0, 1, 100002, 3, 4, 5};
};

// Each visit: the front wheel at x for 10 ticks. Stamps are the ticks of the visits.
TEST_F(gate_progress_test, GateSearchSkipsAtMostTwoGatesAndNeverALapsLast)
{
    struct Case {
        const char* name;
        std::vector<float> visits;
        int passed;
        std::vector<int> stamps; // visit numbers, -1 for none
    } cases[] = {
        {"in order", {at_gate(0), at_gate(1)}, 2, {0, 1}},
        {"one skipped", {at_gate(0), at_gate(2)}, 3, {0, -1, 1}},
        {"two skipped", {at_gate(0), at_gate(3)}, 4, {0, -1, -1, 1}},
        {"three are too many", {at_gate(0), at_gate(4)}, 1, {0}},
        {"no re-pass inside the radius", {at_gate(0), at_gate(0), at_gate(0)}, 1, {0}},
        {"gates behind are stamped", {at_gate(0), at_gate(1), at_gate(2), at_gate(0)}, 3,
            {0, 1, 2}},
        {"back to a missed gate", {at_gate(0), at_gate(2), at_gate(1)}, 2, {0, 2, 1}},
        {"back three to a missed gate", {at_gate(0), at_gate(3), after_gate(3), at_gate(1)}, 2,
            {0, 3, -1, 1}},
        {"a lap's last gate blocks the next lap",
            {at_gate(0), at_gate(1), at_gate(2), at_gate(3), at_gate(4), at_gate(0), at_gate(1)}, 5,
            {0, 1, 2, 3, 4}},
        {"the lap's last gate itself may follow a skip",
            {at_gate(0), at_gate(1), at_gate(2), at_gate(5), at_gate(0)}, 7,
            {0, 1, 2, -1, -1, 3, 4}},
    };
    for (const Case& c : cases) {
        rider_state* r = add_rider(0);
        race_tick = 0;
        for (size_t v = 0; v < c.visits.size(); v++) {
            race_tick = 100 * (int)v;
            stay(r, c.visits[v], 10);
        }
        EXPECT_EQ(r->gates_passed, c.passed) << c.name;
        std::vector<int> expected;
        for (int s : c.stamps)
            expected.push_back(s < 0 ? -1 : 100 * s);
        EXPECT_EQ(stamps(r), expected) << c.name;
        free_kinematic_rider(r);
        rider_slots[0] = nullptr;
    }
}

// Without laps race timing finishes the rider at its first gate already.
TEST_F(gate_progress_test, FinishAtTheLastLap)
{
    struct Case {
        int laps;
        int finished_after; // gates
    } cases[] = {{0, 1}, {1, 6}, {2, 12}};
    for (const Case& c : cases) {
        race_laps = c.laps;
        rider_state* r = add_rider(0);
        int passes = 0;
        for (int lap = 0; lap < 3 && !r->finished; lap++) {
            for (int g = 0; g < 6 && !r->finished; g++) {
                stay(r, at_gate(g), 2);
                stay(r, after_gate(g), 2);
                passes++;
            }
        }
        EXPECT_EQ(r->finished, 1) << c.laps << " laps";
        EXPECT_EQ(passes, c.finished_after) << c.laps << " laps";
        // Finished riders are no longer counted.
        stay(r, at_gate(0), 2);
        EXPECT_EQ(r->gates_passed, c.finished_after);
        free_kinematic_rider(r);
        rider_slots[0] = nullptr;
    }
}

TEST_F(gate_progress_test, TheSecondScoredGateTeachesTheLineFromTickZero)
{
    rider_state* r = add_rider(0);
    ride({r}, at_gate(0));
    EXPECT_EQ(line_block(0)[0].count, 0); // the first scored gate teaches nothing
    ride({r}, at_gate(1));
    ASSERT_EQ(r->gates_passed, 2);
    int t0 = stamps(r)[0], t1 = stamps(r)[1];

    const line_slot& line = line_block(0)[0];
    EXPECT_EQ(line.count, t0 / line_sample_ticks + 1); // a sample every 32 ticks from tick 0
    EXPECT_EQ(line.own_time, t0);
    EXPECT_EQ(line.two_segment_time, t1);
    EXPECT_EQ(line.tests, 0);
    EXPECT_EQ(line.own_minimum, untimed_line);
    EXPECT_EQ(line.id, 1);
    EXPECT_FLOAT_EQ(line.samples[0].x, -half_wheelbase + 0.25f);
    EXPECT_FLOAT_EQ(line.samples[1].x, line.samples[0].x + 32 * 0.25f);
    EXPECT_FLOAT_EQ(line.samples[0].speed, 32);
    for (int s = 1; s < line_segment_count; s++)
        EXPECT_EQ(line_block(s)[0].count, 0);

    // The unscored gate 2 neither ends the segment nor teaches; gate 3 teaches segment 1,
    // timed from gate 0 to gate 1 and on to gate 3.
    ride({r}, at_gate(3));
    int t3 = stamps(r)[3];
    const line_slot& next = line_block(1)[0];
    EXPECT_EQ(next.own_time, t1 - t0);
    EXPECT_EQ(next.two_segment_time, t3 - t0);
    EXPECT_EQ(next.id, 2);
    EXPECT_GT(next.samples[0].x, at_gate(0) - half_wheelbase);
    EXPECT_LT(next.samples[next.count - 1].x, at_gate(1) - half_wheelbase);
}

TEST_F(gate_progress_test, AirborneSamplesAreNegative)
{
    rider_state* r = add_rider(0);
    stay(r, 10);
    race_tick = 32;
    put(r, 10);
    r->front_contact.depth = r->rear_contact.depth = 0;
    tick({r});
    race_tick = 64;
    put(r, 10);
    r->rear_contact.depth = 0.1f;
    r->front_contact.depth = 0;
    tick({r});
    const line_sample* s = static_cast<const line_sample*>(r->segment_samples[0].items);
    ASSERT_EQ(r->segment_samples[0].count, 3);
    EXPECT_EQ(s[0].speed, 32);
    EXPECT_EQ(s[1].speed, -32);
    EXPECT_EQ(s[2].speed, 32);
}

TEST_F(gate_progress_test, SpoiledCopiedAndSlowLinesAreNotLearnt)
{
    begin_log_capture();
    debug_level = 1;

    // A stop in segment 0 spoils its line.
    rider_state* a = add_rider(0);
    ride({a}, 50);
    a->mishap = 1;
    ride({a}, at_gate(1));
    EXPECT_EQ(line_block(0)[0].count, 0);
    EXPECT_NE(captured_log().find("auto pilot: 0 canceled\n"), std::string::npos);
    EXPECT_EQ(a->mishap, 0);

    // Two riders on one line: the second's copy is refused.
    free_kinematic_rider(a);
    race_tick = 0;
    a = add_rider(0);
    rider_state* b = add_rider(1);
    ride({a, b}, at_gate(1));
    EXPECT_GT(line_block(0)[0].count, 0);
    EXPECT_EQ(line_block(0)[1].count, 0);
    EXPECT_NE(captured_log().find("auto pilot: 0 rejected (duplicate)\n"), std::string::npos);

    // A full block takes a new line only when it is no slower than the line it would evict.
    for (int fast = 1; fast >= 0; fast--) {
        for (int i = 0; i < line_slots_per_segment; i++)
            put_line(&line_block(0)[i], straight_samples(-100, 10.0f * i, 0, 10.0f * i, 4),
                fast ? 100 : 100000);
        int last_id = line_id_counter;
        rider_state* c = add_rider(2);
        race_tick = 0;
        ride({c}, at_gate(1));
        if (fast) {
            EXPECT_NE(
                captured_log().find("auto pilot: 0 rejected (too slow)\n"), std::string::npos);
        } else {
            EXPECT_NE(captured_log().find("auto pilot: evicting "), std::string::npos);
            // Every start is its own, so the first of the equal scores goes.
            EXPECT_EQ(line_block(0)[0].id, last_id + 1);
            EXPECT_EQ(line_block(0)[0].two_segment_time, stamps(c)[1]);
        }
        free_kinematic_rider(c);
        rider_slots[2] = nullptr;
    }
    end_log_capture();
}

TEST_F(gate_progress_test, AnOutOfOrderScoredGateEmptiesTheBuffers)
{
    rider_state* r = add_rider(0);
    ride({r}, at_gate(0));
    ride({r}, 150);
    EXPECT_GT(r->segment_samples[1].count, 0);
    stay(r, at_gate(3)); // gate 1 skipped: its segment cannot be told apart
    EXPECT_EQ(r->segment_samples[0].count + r->segment_samples[1].count, 0);
    ride({r}, at_gate(4));
    for (int s = 0; s < line_segment_count; s++)
        EXPECT_EQ(line_block(s)[0].count, 0) << s;
}

// A robot rides along its path past gates 0 and 1: gate 1 judges the pass on the line of
// segment 1 and tests the line of segment 0.
class robot_gate_test : public gate_progress_test {
  protected:
    void SetUp() override
    {
        gate_progress_test::SetUp();
        robot = add_rider(0, 1);
        for (float x = -10; x < 800; x += 8) {
            line_sample s = {x, 1, 0, 32, 0};
            array_append(&robot->path, &s);
        }
        robot->path_index = robot->path.count;
        put_line(&line_block(0)[3], straight_samples(0, 0, 100, 0, 5), 100);
        put_line(&line_block(1)[7], straight_samples(100, 0, 200, 0, 5), 100);
        first = &line_block(0)[3];
        second = &line_block(1)[7];
        robot->recent_lines[0] = first->id;
        robot->recent_lines[1] = second->id;
    }
    rider_state* robot;
    line_slot* first;
    line_slot* second;
};

TEST_F(robot_gate_test, AGoodPassTestsTheLineBeforeABadOneFailsTheLineJustRidden)
{
    struct Case {
        const char* name;
        float z, speed;
        bool good;
    } cases[] = {
        {"on the path", 0, 32, true},
        {"3.9 ft off", 3.9f, 32, true},
        {"4.1 ft off", 4.1f, 32, false},
        {"at 16/15 of the path's speed", 0, 34.1f, true},
        {"faster", 0, 34.2f, false},
    };
    for (const Case& c : cases) {
        ride({robot}, at_gate(0));
        ride({robot}, at_gate(1) - 10);
        ride({robot}, at_gate(1), c.z, c.speed);
        ASSERT_EQ(robot->gates_passed, 2) << c.name;
        int t0 = stamps(robot)[0], t1 = stamps(robot)[1];
        EXPECT_EQ(robot->segment_samples[0].count + robot->segment_samples[1].count, 0);
        if (c.good) {
            EXPECT_EQ(first->tests, 1) << c.name;
            EXPECT_EQ(first->own_sum, t0) << c.name;
            EXPECT_EQ(first->own_minimum, t0) << c.name;
            EXPECT_EQ(first->two_segment_sum, t1) << c.name;
            EXPECT_EQ(first->two_segment_minimum, t1) << c.name;
            EXPECT_EQ(second->fails, 0) << c.name;
            EXPECT_EQ(robot->recent_lines[0], first->id) << c.name;
        } else {
            EXPECT_EQ(first->tests, 0) << c.name;
            EXPECT_EQ(second->fails, 1) << c.name;
            EXPECT_EQ(robot->recent_lines[0], 0) << c.name;
            EXPECT_EQ(robot->recent_lines[1], 0) << c.name;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(robot_gate_test, ACrashFailsTheLineRiddenAndOneThatEndedUnderASecondAgo)
{
    struct Case {
        const char* name;
        int ticks_after_gate;
        int first_fails, second_fails;
    } cases[] = {
        {"right after gate 0", 100, 1, 1},
        {"a second after gate 0", 128, 0, 1},
    };
    for (const Case& c : cases) {
        ride({robot}, at_gate(0));
        int t0 = stamps(robot)[0];
        while (race_tick < t0 + c.ticks_after_gate)
            stay(robot, after_gate(0) - 20);
        robot->mishap = 1;
        stay(robot, after_gate(0) - 20, 50);
        EXPECT_EQ(robot->mishap, 2) << c.name;
        EXPECT_EQ(first->fails, c.first_fails) << c.name;
        EXPECT_EQ(second->fails, c.second_fails) << c.name;
        for (int id : robot->recent_lines)
            EXPECT_EQ(id, 0) << c.name;
        TearDown();
        SetUp();
    }

    // A mishap already seen charges nothing more.
    robot->mishap = 2;
    stay(robot, 10, 3);
    EXPECT_EQ(first->fails, 0);
    EXPECT_EQ(robot->recent_lines[0], first->id);
}

TEST_F(robot_gate_test, AFinishedRobotSlowsDownAlongTheRestOfItsPath)
{
    race_laps = 1;
    ride({robot}, gate_spacing * 6); // ends where gate 5 is passed
    ASSERT_EQ(robot->finished, 1);
    const line_sample* path = static_cast<const line_sample*>(robot->path.items);
    int m = robot->path.count, k = (int)get_path_position(robot);
    EXPECT_EQ(path[k - 1].speed, 32);
    EXPECT_EQ(path[k].speed, 32);
    for (int j = k + 1; j < m; j++)
        EXPECT_LT(path[j].speed, path[j - 1].speed) << j;
    EXPECT_FLOAT_EQ(path[m - 1].speed, 32 * (0.75f / (m - k) + 0.25f));
}

} // namespace
