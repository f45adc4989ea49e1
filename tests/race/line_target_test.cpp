// The point the realign assist turns towards: a robot's path sample, drawn through its next gate
// where its line passes that gate outside, or the next gate.
#include <gtest/gtest.h>

#include "bike/line_sample.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/line_target.h"
#include "support/line_fixture.h"
#include "support/physics_fixture.h"
#include "terrain/timing_gates.h"

namespace {

// A course of four gates: the first lap passes gates 0, 1, 2 and every further lap 3, 0, 1, 2
// (gate 3 ends no line segment).
class course_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        for (int g = 0; g < 4; g++)
            gates[g] = {{10.0f * g, 1, 5}, {0, 0, -1}, 8, 0};
        gate_list = gates;
        gate_count = 4;
        gate_sequence = sequence;
        first_lap_entries = 3;
        normal_lap_entries = 4;
        for (int slot = 0; slot < 3; slot++) {
            riders[slot] =
                create_rider_state("kx125", slot, "5", nullptr, nullptr, nullptr, nullptr);
            rider_slots[slot] = riders[slot];
            slot_kind[slot] = slot_local_human;
        }
    }
    void TearDown() override
    {
        for (int slot = 0; slot < 3; slot++) {
            rider_slots[slot] = nullptr;
            slot_kind[slot] = 0;
            free_rider_state(riders[slot]);
        }
        gate_list = nullptr;
        gate_count = 0;
        gate_sequence = nullptr;
        first_lap_entries = normal_lap_entries = 0;
        physics_test::TearDown();
    }
    gate gates[4];
    int sequence[7] = {0, 1, 2, 100003, 0, 1, 2};
    rider_state* riders[3];
};

} // namespace

TEST_F(course_test, LineTargetIsTheNextGateOfTheCourse)
{
    struct {
        int passed;
        int gate;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 0}, {6, 2}, {7, 3}, {-5, 0}};
    for (auto& c : cases) {
        riders[0]->gates_passed = c.passed;
        float target[3];
        follow_line_target(riders[0], target, 0);
        EXPECT_EQ(target[0], gates[c.gate].position[0]) << c.passed;
        EXPECT_EQ(target[2], 5.0f);
    }

    // Without timing: straight ahead of the bike (forward is -z at rest), so the realign assist
    // only rights it.
    gate_count = 0;
    move_rider(riders[0], 3, 4, 5);
    const dReal* p = dBodyGetPosition(riders[0]->frame);
    float target[3];
    follow_line_target(riders[0], target, 0);
    EXPECT_FLOAT_EQ(target[0], (float)p[0]);
    EXPECT_FLOAT_EQ(target[1], (float)p[1]);
    EXPECT_FLOAT_EQ(target[2], (float)p[2] - 10);
}

TEST_F(course_test, RobotsHeadForTheirPathSample)
{
    rider_state* robot = riders[2];
    slot_kind[2] = slot_robot;
    robot->gates_passed = 1;
    float target[3];
    follow_line_target(robot, target, 0);
    EXPECT_EQ(target[0], 10.0f); // empty path: the next gate

    for (int i = 0; i < 3; i++) {
        line_sample s = {100.0f + i, 2, 3, 40, 0};
        array_append(&robot->path, &s);
    }
    struct {
        int index;
        float x;
    } cases[] = {{0, 100}, {1, 101}, {2, 102}, {9, 102}, {-1, 100}};
    for (auto& c : cases) {
        robot->path_index = c.index;
        follow_line_target(robot, target, 0);
        EXPECT_EQ(target[0], c.x) << c.index;
        EXPECT_EQ(target[1], 2.0f);
    }

    // A human rider does not follow a path.
    slot_kind[2] = slot_local_human;
    follow_line_target(robot, target, 0);
    EXPECT_EQ(target[0], 10.0f);
}

// Learnt lines along x: block 0 holds the fastest line of the first segment, block 1 the next.
TEST_F(course_test, HumansHeadFourSamplesOnAlongTheFastestLearntLine)
{
    first_lap_segments = normal_lap_segments = 3;
    create_line_library(6);
    auto straight = [](float z, float x0, int count) {
        std::vector<line_sample> s;
        for (int i = 0; i < count; i++)
            s.push_back({x0 + 10.0f * i, 0, z, 30, 0});
        return s;
    };
    put_line(&line_block(0)[2], straight(0, 0, 10), 600);  // own time 300
    put_line(&line_block(0)[5], straight(50, 0, 10), 800); // slower
    put_line(&line_block(0)[7], straight(90, 0, 10), 600); // as fast, but later
    rider_state* human = riders[0];
    auto put_frame = [&](float x, float z) {
        const dReal* p = dBodyGetPosition(human->frame);
        move_rider(human, x - (float)p[0], -(float)p[1], z - (float)p[2]);
    };
    float target[3];

    struct Case {
        const char* name;
        float x, z;
        bool next_segment; // with a line in block 1
        int depth;
        float tx, tz; // the target; tx < 0: the next gate
    } cases[] = {
        {"four samples on", 31, 1, false, 0, 70, 0},
        {"at the start", -20, 0, false, 0, 40, 0},
        {"near the end, into the next line", 61, 0, true, 0, 90, -5},
        {"near the end, no next line", 61, 0, false, 0, 60, 0},
        {"at the last sample: along the next segment's line", 92, 0, true, 0, 90, -5},
        {"at the last sample, no next line", 92, 0, false, 0, -1, 0},
        {"too deep", 31, 0, false, 2, -1, 0},
    };
    for (const Case& c : cases) {
        empty_line_slot(&line_block(1)[0]);
        if (c.next_segment)
            put_line(&line_block(1)[0], straight(-5, 90, 4), 600);
        put_frame(c.x, c.z);
        follow_line_target(human, target, c.depth);
        if (c.tx < 0) {
            EXPECT_EQ(target[0], gates[0].position[0]) << c.name;
            EXPECT_EQ(target[2], gates[0].position[2]) << c.name;
        } else {
            EXPECT_EQ(target[0], c.tx) << c.name;
            EXPECT_EQ(target[2], c.tz) << c.name;
        }
    }

    // A segment whose fastest line has one sample gives the next gate.
    put_line(&line_block(0)[0], straight(0, 0, 1), 100);
    follow_line_target(human, target, 0);
    EXPECT_EQ(target[0], gates[0].position[0]);

    free_line_library();
    first_lap_segments = normal_lap_segments = 0;
}

// Gate 1 stands at (10, 5), reaching 8 ft and crossed along -z. A robot whose line from its frame
// to its aim crosses that plane outside the gate aims at the gate instead, where the line meets
// the plane, drawn in to 3 ft from the middle; inside the gate, short of its plane, past it, or
// finished, the aim stays.
TEST_F(course_test, ARobotsLineThatLeavesItsNextGateOutsideIsDrawnThroughIt)
{
    rider_state* robot = riders[2];
    slot_kind[2] = slot_robot;
    robot->gates_passed = 1;
    struct Case {
        const char* name;
        float x, z;   // the frame
        float ax, az; // the aim
        bool finished;
        bool moved;
        float tx, tz;
    } cases[] = {
        {"through the gate", 10, 15, 12, 0, false, false, 12, 0},
        {"20 ft to its right", 30, 15, 30, -5, false, true, 13, 5},
        {"20 ft to its left", -10, 15, -10, -5, false, true, 7, 5},
        {"across it at a slant", 40, 25, 20, -15, false, true, 13, 5},
        {"short of its plane", 30, 15, 30, 8, false, false, 30, 8},
        {"past its plane", 30, 0, 30, -10, false, false, 30, -10},
        {"finished", 30, 15, 30, -5, true, false, 30, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dReal* p = dBodyGetPosition(robot->frame);
        move_rider(robot, c.x - (float)p[0], 0, c.z - (float)p[2]);
        robot->finished = c.finished;
        float aim[3] = {c.ax, 0, c.az};
        EXPECT_EQ(aim_through_next_gate(robot, aim), c.moved);
        EXPECT_NEAR(aim[0], c.tx, 1e-4);
        EXPECT_NEAR(aim[2], c.tz, 1e-4);
    }
    robot->finished = 0;
}
