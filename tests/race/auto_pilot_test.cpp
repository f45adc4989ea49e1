// The auto pilot on a robot that is not stepped, on flat ground: the start with its revving,
// reaction and launch, the line pick and the join, recovery, towing and re-targeting, the
// route mode of a leader, and the controller's formulas and its guards against values that are
// no number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bike/line_sample.h"
#include "bike/personality.h"
#include "bike/race_clock.h"
#include "bike/rider_placement.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/auto_pilot.h"
#include "race/auto_pilot_steering.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/robot_path.h"
#include "race/robot_start.h"
#include "race/robot_traffic.h"
#include "race/route_planning.h"
#include "resources/angles.h"
#include "resources/random.h"
#include "support/line_fixture.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "tools/kinematic_rider.h"

namespace {

// A robot standing at (100, 0, 100) facing +x on flat ground with grip 1, and a library of two
// first-lap and two normal-lap segments.
class auto_pilot_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        terrain = std::make_unique<test_terrain>(6, 4.0f);
        (*terrain)->friction_values[0][0] = 1;
        previous_terrain = active_terrain;
        active_terrain = terrain->get();
        first_lap_segments = normal_lap_segments = 2;
        create_line_library(4);
        line_id_counter = 0;
        robot = add_robot(0, "alder");
        race_tick = 0;
        race_start_tick = 1792;
        race_order_count = 0;
        seed_random(1);
    }
    void TearDown() override
    {
        for (int s = 0; s < rider_slot_count; s++) {
            if (rider_slots[s] && slot_kind[s] == slot_robot)
                free_rider_state(rider_slots[s]);
            else if (rider_slots[s])
                free_kinematic_rider(rider_slots[s]);
            rider_slots[s] = nullptr;
            slot_kind[s] = 0;
        }
        free_line_library();
        first_lap_segments = normal_lap_segments = 0;
        gate_list = nullptr;
        gate_count = 0;
        gate_sequence = nullptr;
        first_lap_entries = normal_lap_entries = 0;
        active_terrain = previous_terrain;
        race_tick = race_start_tick = 0;
        race_order_count = 0;
        physics_test::TearDown();
    }
    // Between the scenarios of one test: everything the last one made goes, and the standing
    // robot, its library and the clocks start again as SetUp makes them.
    void start_next_scenario()
    {
        TearDown();
        SetUp();
    }
    // Arcs around (0, 0) of radius 100, a third of the circle per segment, that chain on lap
    // after lap: two lines a segment, and in segment 2 the line of slot 1 is the faster.
    void make_arc_library()
    {
        free_line_library();
        first_lap_segments = 2;
        normal_lap_segments = 3;
        create_line_library(5);
        for (int s = 0; s < 5; s++) {
            float from = 120.0f * s;
            for (int slot = 0; slot < 2; slot++) {
                line_slot* line = &line_block(s)[slot];
                put_line(line, arc_samples(100, from, from + 120, 9, 40), 2000, 5);
                line->own_sum = s == 2 && slot == 0 ? 5 * 1500 : 5 * 1000;
            }
        }
    }
    rider_state* add_robot(int slot, const char* personality)
    {
        rider_state* r =
            create_rider_state("crf250", slot, "1", nullptr, nullptr, nullptr, nullptr);
        rotate_rider(r, 0, 1, 0, -pi / 2); // forward along +x
        const dReal* p = dBodyGetPosition(r->frame);
        move_rider(r, 100 - (float)p[0], 0, 100 - (float)p[2]);
        set_personality(r, personality);
        rider_slots[slot] = r;
        slot_kind[slot] = slot_robot;
        return r;
    }
    float frame_x() const { return (float)dBodyGetPosition(robot->frame)[0]; }
    float frame_y() const { return (float)dBodyGetPosition(robot->frame)[1]; }
    // A line straight ahead of the robot along +x: `still` samples where it stands, then a run.
    void start_line(int still = 0, float length = 400, int samples = 50)
    {
        std::vector<line_sample> s(still, line_sample{frame_x(), frame_y(), 100, 0, 0});
        for (int i = 0; i < samples; i++)
            s.push_back({frame_x() + length * i / (samples - 1), frame_y(), 100, 30, 0});
        put_line(&line_block(0)[0], s, 2000);
    }
    const line_sample& path(int i) const
    {
        return static_cast<const line_sample*>(robot->path.items)[i];
    }
    void append_path(float x, float z, float speed = 30)
    {
        line_sample s = {x, frame_y(), z, speed, 0};
        array_append(&robot->path, &s);
    }
    // Two gates reaching 20 ft: the one passed last at the origin, crossed along +x, and the
    // next on the robot's line at (100, next_z), crossed along +z.
    void use_gates(float next_z)
    {
        gates[0] = {{0, 0, 0}, {1, 0, 0}, 20, 0};
        gates[1] = {{100, 0, next_z}, {0, 0, 1}, 20, 0};
        gate_list = gates;
        gate_count = 2;
        gate_sequence = gate_order;
        first_lap_entries = normal_lap_entries = 2;
    }
    gate gates[2] = {};
    int gate_order[2] = {0, 1};
    enum class going { fallen, creeping, riding };
    int put_back_after(going how, float speed, const std::function<void(int)>& before);
    std::unique_ptr<test_terrain> terrain;
    terrain_data* previous_terrain = nullptr;
    rider_state* robot = nullptr;
};

bool finite_controls(const rider_state* r)
{
    float c[] = {r->throttle, r->clutch, r->front_brake, r->rear_brake, r->steer, r->sit_dab,
        r->throttle_memory, r->restricted_lock};
    for (float v : c)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST_F(auto_pilot_test, BeforeFiveSecondsTheEngineIsBlippedInBursts)
{
    start_line();
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        robot->start_reaction = 0;
        seed_random(seed);
        std::vector<int> starts, ends;
        bool on = false;
        for (race_tick = 0; race_tick < 640; race_tick++) {
            run_auto_pilot(robot);
            ASSERT_EQ(robot->front_brake, 1);
            ASSERT_EQ(robot->rear_brake, 1);
            ASSERT_EQ(robot->clutch, 0);
            ASSERT_EQ(robot->sit_dab, 1);
            ASSERT_EQ(robot->gear, 1);
            ASSERT_FALSE(robot->options & option_automatic_shifting);
            bool now_on = robot->throttle == 1;
            if (now_on && !on)
                starts.push_back(race_tick);
            if (!now_on && on)
                ends.push_back(race_tick);
            on = now_on;
        }
        ASSERT_GE(starts.size(), 2u);
        EXPECT_LT(starts[0], 2 * 128 + 1);
        for (size_t i = 0; i < ends.size(); i++) {
            EXPECT_GE(ends[i] - starts[i], 32) << i; // 0.25 s
            EXPECT_LE(ends[i] - starts[i], 97) << i; // 0.75 s
            if (i + 1 < starts.size()) {
                EXPECT_GE(starts[i + 1] - ends[i], 256) << i; // 2 s
                EXPECT_LE(starts[i + 1] - ends[i], 321) << i; // 2.5 s
            }
        }
    }
}

TEST_F(auto_pilot_test, TheLaunchFollowsTheDropByThePersonalitysReaction)
{
    start_line();
    struct Case {
        const char* personality;
        float low, high; // seconds after the drop
    } cases[] = {
        {"cedar", 0, 0.1f}, {"alder", 0.2f, 0.4f}, {"birch", 0.2f, 0.4f}, {"tester", 0.2f, 0.4f}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 7u, 99u}) {
            SCOPED_TRACE(c.personality);
            set_personality(robot, c.personality);
            robot->start_reaction = 0;
            robot->path.count = 0;
            robot->path_index = 0;
            robot->plan_segment = 0;
            seed_random(seed);
            int launch = -1;
            for (race_tick = 0; race_tick < race_start_tick + 640 && launch < 0; race_tick++) {
                run_auto_pilot(robot);
                if (robot->front_brake == 0)
                    launch = race_tick;
                // Revving on the brakes while the gate is up.
                if (race_tick == race_start_tick - 1) {
                    EXPECT_EQ(robot->throttle, 1);
                }
            }
            float after = (launch - race_start_tick) * (float)tick_length;
            EXPECT_GE(after, c.low) << seed;
            EXPECT_LE(after, c.high + (float)tick_length) << seed;
            // The clutch comes in over a quarter second in the launch gear, then the gearbox
            // shifts by itself.
            EXPECT_EQ(robot->gear, 1);
            EXPECT_GT(robot->sit_dab, 0.9f);
            for (int t = 0; t < 32; t++, race_tick++)
                run_auto_pilot(robot);
            EXPECT_NEAR(robot->clutch, 1, 0.05f);
            EXPECT_TRUE(robot->options & option_automatic_shifting);
            EXPECT_EQ(robot->throttle, 1);
        }
    }
}

// Start places stand row behind row: a robot lets the bike ahead in its lane get away (faster
// than it could catch, and 20 ft off) before it launches after it, and one already under way
// behind a slower bike leaves the launch to ride as in traffic. Nor does it launch into a bike
// standing still in its lane: it holds, to be set down beside it. Bikes beside, far ahead or
// behind hold nobody.
TEST_F(auto_pilot_test, ARobotLaunchesOnceTheBikeAheadInItsLaneHasGotAway)
{
    struct Case {
        const char* other;
        float ahead, aside, speed; // feet along +x and +z from the robot; ft/s along +x
        bool robot_at_gate;        // else a player's bike
        bool held;
    } cases[] = {
        {"a robot at the gate 10 ft ahead", 10, 0, 0, true, true},
        {"a bike riding off at 4 ft/s", 10, 0, 4, false, true},
        {"a bike riding off at 8 ft/s, 10 ft ahead", 10, 0, 8, false, true},
        {"a bike riding off at 8 ft/s, 25 ft ahead", 25, 0, 8, false, false},
        {"a player standing still", 10, 0, 0, false, true},
        {"a robot at the gate in the next lane", 10, 3, 0, true, false},
        {"a robot at the gate 40 ft ahead", 40, 0, 0, true, false},
        {"a robot at the gate behind", -10, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        start_next_scenario();
        start_line();
        rider_state* other = add_robot(1, "alder");
        move_rider(other, c.ahead, 0, c.aside);
        dBodySetLinearVel(other->frame, c.speed, 0, 0);
        if (c.robot_at_gate) {
            other->start_reaction = float((race_start_tick + 1280) * tick_length);
        } else {
            other->personality_index = 0; // no auto pilot
        }
        // An alder reacts within 0.4 s of the drop.
        for (race_tick = 0; race_tick <= race_start_tick + 64; race_tick++)
            run_auto_pilot(robot);
        EXPECT_EQ(robot->front_brake == 1 && robot->clutch == 0, c.held);
    }

    // Under way in its launch behind a bike at 8 ft/s it rides as in traffic, and launches on
    // once that bike is clear.
    start_next_scenario();
    start_line();
    for (race_tick = 0; race_tick <= race_start_tick + 64; race_tick++)
        run_auto_pilot(robot);
    ASSERT_EQ(start_race(robot), start_at_gate);
    rider_state* other = add_robot(1, "alder");
    move_rider(other, 15, 0, 0);
    dBodySetLinearVel(other->frame, 8, 0, 0);
    dBodySetLinearVel(robot->frame, 10, 0, 0);
    EXPECT_EQ(start_race(robot), start_over);
    move_rider(other, 100, 0, 0);
    race_tick++;
    EXPECT_EQ(start_race(robot), start_at_gate);
    EXPECT_EQ(robot->throttle, 1);
}

TEST_F(auto_pilot_test, TheStartLineIsFollowedFromTenFeetOut)
{
    start_line(20);
    run_auto_pilot(robot);
    ASSERT_EQ(robot->plan_segment, 1);
    ASSERT_EQ(robot->recent_lines[0], line_block(0)[0].id);
    EXPECT_EQ(robot->lines_picked, 1);
    // The lead-in of five from where the robot stands, the line's first sample, then the line
    // from its first sample more than 10 ft out: the twenty of the wait and the first two of the
    // ride (0 and 8.2 ft out) are cut.
    ASSERT_EQ(robot->path.count, 5 + 1 + 48);
    EXPECT_EQ(robot->path_index, 6);
    EXPECT_GT(path(6).x - path(0).x, 10);
    EXPECT_LT(path(6).x - path(0).x, 17);
    EXPECT_EQ(path(5).x, path(0).x);
    EXPECT_EQ(robot->path_progress_tick, 3840);
    EXPECT_EQ(line_block(0)[0].last_picked, 0);
}

// A robot standing 30 ft behind the start line's wait: the path leads in from its place, and the
// line's launch is counted from there, so the path is not at a standstill where the line waited.
TEST_F(auto_pilot_test, BehindTheStartLineTheLaunchCountsFromTheRobotsPlace)
{
    std::vector<line_sample> s(20, line_sample{frame_x() + 30, frame_y(), 100, 0, 0});
    for (int i = 0; i < 50; i++) // from rest to 30 ft/s over the first 90 ft, then steady
        s.push_back(
            {frame_x() + 30 + 10.0f * i, frame_y(), 100, std::fmin(1.0f + 3 * i, 30.0f), 0});
    put_line(&line_block(0)[0], s, 2000);
    run_auto_pilot(robot);
    ASSERT_EQ(robot->path.count, 5 + 1 + 48);
    EXPECT_FLOAT_EQ(path(0).x, frame_x());
    EXPECT_EQ(robot->path_index, 6);
    EXPECT_FLOAT_EQ(path(6).x, frame_x() + 50);
    // Where the line waited the robot has come 30 ft: as fast as the line 30 ft out, and so on
    // until the line stops speeding up.
    EXPECT_NEAR(path(5).speed, 10, 1e-3);
    EXPECT_NEAR(path(6).speed, 16, 1e-3);
    EXPECT_NEAR(path(10).speed, 28, 1e-3);
    EXPECT_NEAR(path(20).speed, 30, 1e-3);
    for (int j = 1; j < 5; j++) {
        EXPECT_GT(path(j).speed, 0) << j;
        EXPECT_LE(path(j).speed, path(j + 1).speed) << j;
    }
}

TEST_F(auto_pilot_test, TheJoinIsASmoothCurveOntoTheNextLine)
{
    struct Case {
        const char* name;
        int samples; // of the next line
        float speed; // at the old path's end; negative: airborne
        bool joined;
    } cases[] = {
        {"onto a line 3 ft aside", 10, 30, true},
        {"onto a line of one sample", 1, 30, true},
        {"from the air", 10, -30, false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first)
            start_next_scenario();
        first = false;
        for (int i = 0; i < 20; i++)
            append_path(100 + 8.0f * i, 100, i >= 14 ? c.speed : 30);
        robot->path_index = 12;
        robot->plan_segment = 1;
        robot->path_progress_tick = race_tick = 2000;
        std::vector<line_sample> next;
        for (int i = 0; i < c.samples; i++)
            next.push_back({260 + 8.0f * i, frame_y(), 103, 20, 0.5f});
        put_line(&line_block(1)[0], next, 1000);
        run_auto_pilot(robot);
        ASSERT_EQ(robot->path.count, 20 + c.samples);
        int n = 20, b = n - 5;
        for (int i = 0; i < b; i++)
            EXPECT_EQ(path(i).z, 100) << i;
        EXPECT_EQ(path(n).x, 260);
        EXPECT_EQ(path(n).z, 103);
        if (!c.joined) {
            for (int i = b + 1; i < n; i++)
                EXPECT_EQ(path(i).z, 100) << i;
            continue;
        }
        // Between the old path and the line the samples bend over smoothly, no step sideways;
        // the speed falls toward the line's and the pitch follows.
        for (int i = b + 1; i < n; i++) {
            EXPECT_GT(path(i).z, path(i - 1).z) << i;
            EXPECT_LT(path(i).z, 103) << i;
            EXPECT_GT(path(i).x, path(i - 1).x) << i;
            EXPECT_LE(path(i).speed, 30) << i;
            EXPECT_GE(path(i).speed, 20) << i;
            EXPECT_GT(path(i).pitch, 0) << i;
        }
        for (int i = b; i < n; i++) {
            float dx0 = path(i).x - path(i - 1).x, dz0 = path(i).z - path(i - 1).z;
            float dx1 = path(i + 1).x - path(i).x, dz1 = path(i + 1).z - path(i).z;
            float turn = std::fabs(std::atan2(dx0 * dz1 - dz0 * dx1, dx0 * dx1 + dz0 * dz1));
            EXPECT_LT(turn, 0.2f) << i;
        }
    }
}

TEST_F(auto_pilot_test, AStalledRobotRecoversIsTowedAndAtLastReTargeted)
{
    // A path far ahead that the robot never reaches.
    for (int i = 0; i < 30; i++)
        append_path(300 + 8.0f * i, 100);
    race_start_tick = 0;
    int begin = race_tick = 1000;
    robot->path_progress_tick = begin;
    record_gate_time(robot, 0, begin); // its last gate
    robot->gates_passed = 1;
    int last_state = -1;
    for (; race_tick < begin + 41 * 128; race_tick++) {
        // Gates, speed and progress, so no put-back: only the target stands still.
        record_gate_time(robot, 0, race_tick);
        robot->moving_tick = robot->progress_tick = race_tick;
        dBodySetForce(robot->frame, 0, 0, 0);
        robot->front_contact.depth = robot->rear_contact.depth = 0.1f; // standing on its wheels
        run_auto_pilot(robot);
        ASSERT_TRUE(finite_controls(robot));
        float seconds = (race_tick - begin) * (float)tick_length;
        if (seconds <= 3) {
            ASSERT_EQ(robot->recovery_count, 0) << seconds;
        } else if (seconds > 3.1f && seconds <= 19) {
            ASSERT_EQ(robot->recovery_count, 3) << seconds;
            ASSERT_EQ(robot->throttle, 1) << seconds; // toward 15 ft/s
            ASSERT_EQ(robot->sit_dab, 1) << seconds;  // a foot down at walking pace
        } else if (seconds > 19.1f && seconds <= 40) {
            ASSERT_EQ(robot->throttle, 0) << seconds;
            ASSERT_EQ(robot->clutch, 0) << seconds;
            ASSERT_EQ(robot->front_brake, 0) << seconds;
            ASSERT_EQ(robot->sit_dab, 1) << seconds;
            ASSERT_NEAR(dBodyGetForce(robot->frame)[1], 16 * robot->total_mass, 1e-3) << seconds;
            last_state = 1;
        } else if (seconds > 40) {
            EXPECT_EQ(last_state, 1);
            EXPECT_EQ(robot->path_index, (race_tick) % 30);
            EXPECT_EQ(robot->path_progress_tick, race_tick);
            break;
        }
    }
    EXPECT_LT(race_tick, begin + 41 * 128);
}

// A robot on a path along +z from (100, 100), samples 8 ft apart, that passed its first gate at
// tick 1000 and stands by sample 5 (z 140). Fallen, it lies beside the sample with its rider
// off; creeping, it stands upright on the line moving across it at `speed` though it stays where
// it is (two bikes locked together creep their targets, so the advance stays fresh); riding, it
// rides up the line at `speed`. Ticks the auto pilot alone until it puts the robot back or 25 s pass;
// each tick before it, before() may move the other bikes. The tick of the put-back, or -1.
int auto_pilot_test::put_back_after(going how, float speed, const std::function<void(int)>& before)
{
    const dReal* p = dBodyGetPosition(robot->frame);
    if (how == going::fallen) {
        rotate_rider(robot, 0, 0, 1, pi / 2);
        move_rider(robot, 103 - (float)p[0], 0, 140 - (float)p[2]);
    } else {
        place_on_ground(robot, 100, 140, pi); // facing +z
        move_rider(robot, 100 - (float)p[0], 0, 140 - (float)p[2]);
        set_personality(robot, "alder");
    }
    for (int i = 0; i < 120; i++)
        append_path(100, 100 + 8.0f * i);
    race_start_tick = 0;
    int begin = race_tick = 1000;
    record_gate_time(robot, 0, begin);
    robot->gates_passed = 1;
    robot->lines_picked = 7;
    robot->moving_tick = robot->progress_tick = begin;
    for (; race_tick < begin + 25 * 128; race_tick++) {
        if (how == going::riding) {
            move_rider(robot, 0, 0, speed * (float)tick_length);
            dBodySetLinearVel(robot->frame, 0, 0, speed);
        } else {
            if (race_tick % 256 == 0)
                robot->path_progress_tick = race_tick; // a creep every 2 s
            robot->recovery_count = 3;
            robot->bail_timer = how == going::fallen ? 2 : 0;
            dBodySetLinearVel(robot->frame, how == going::creeping ? speed : 0, 0, 0);
        }
        before(race_tick - begin);
        run_auto_pilot(robot);
        if (robot->put_back_tick == race_tick)
            return race_tick - begin;
    }
    return -1;
}

// Where the put-back set the robot down: its frame at (x, z), upright, facing (hx, hz), at rest.
void expect_set_down_at(const rider_state* r, float x, float z, float hx, float hz)
{
    const dReal* p = dBodyGetPosition(r->frame);
    EXPECT_NEAR(p[0], x, 0.5);
    EXPECT_NEAR(p[2], z, 0.5);
    const dReal* m = dBodyGetRotation(r->frame);
    EXPECT_GT(m[5], 0.99); // upright
    EXPECT_GT(-(m[2] * hx + m[10] * hz), 0.99);
    const dReal* v = dBodyGetLinearVel(r->frame);
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0, 1e-6);
}

// Lying still it is put back after 5 s; creeping where it stands, once it has got nowhere along
// its path for 10 s. Riding up its line it is left alone however long it goes without a gate,
// at racing speed or below, and so is one at racing speed that gets nowhere along its path. Put
// back, it stands on its line at least 5 ft behind its place, at the first sample no other bike
// is within 16 ft of (here behind a bike rolling on at walking pace 9 ft behind it), upright and
// at rest, its race record kept.
TEST_F(auto_pilot_test, ARobotThatGetsNowhereIsPutBackBehindItsPlaceAndOneRidingIsLeftAlone)
{
    struct put_case {
        const char* name;
        going how;
        float speed;
        double seconds; // until the put-back, or -1: none within 25 s
    } cases[] = {
        {"fallen", going::fallen, 0, 5},
        {"creeping", going::creeping, 4, 10},
        {"riding at 10 ft/s", going::riding, 10, -1},
        {"riding at 30 ft/s", going::riding, 30, -1},
        {"at 30 ft/s, getting nowhere along its path", going::creeping, 30, -1},
    };
    for (const put_case& c : cases) {
        SCOPED_TRACE(c.name);
        rider_state* other = add_robot(1, "birch"); // 9 ft behind sample 5
        const dReal* p = dBodyGetPosition(other->frame);
        move_rider(other, 100 - (float)p[0], 0, 131 - (float)p[2]);
        int personality = robot->personality_index;
        int ticks =
            put_back_after(c.how, c.speed, [&](int) { dBodySetLinearVel(other->frame, 0, 0, 4); });
        if (c.seconds < 0) {
            EXPECT_EQ(ticks, -1);
            if (c.how == going::riding) {
                EXPECT_GT(dBodyGetPosition(robot->frame)[2], 140 + 24 * c.speed);
            }
        } else {
            ASSERT_GT(ticks, 0);
            EXPECT_NEAR(ticks * tick_length, c.seconds, 0.02);
            expect_set_down_at(robot, 100, 108, 0, 1); // sample 1
            EXPECT_EQ(robot->bail_timer, 0);
            EXPECT_EQ(robot->recovery_count, 0);
            EXPECT_EQ(robot->path_index, 3);
            EXPECT_EQ(robot->path.count, 120);
        }
        EXPECT_EQ(robot->gates_passed, 1);
        EXPECT_EQ(gate_time(robot, 0), 1000);
        EXPECT_EQ(robot->lines_picked, 7);
        EXPECT_EQ(robot->personality_index, personality);
        start_next_scenario();
    }
}

// A fallen robot with a pack of four bikes on its line just ahead is never set down in front of
// it: behind its own place while the pack rolls on at walking pace, and beside its own place,
// 17 ft to the right of its line and 8 ft back, when they stand still (set down behind, it would
// ride into them again).
TEST_F(auto_pilot_test, APutBackNeverTakesTheRobotPastRidersItWasBehind)
{
    struct pack_case {
        const char* name;
        float speed; // of the pack
        float x, z;  // where the robot is set down
    } cases[] = {
        {"rolling", 4, 100, 132}, // sample 4
        {"standing still", 0, 83, 132},
    };
    for (const pack_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rider_state*> pack;
        for (int s = 1; s <= 4; s++) {
            rider_state* r = add_robot(s, "birch");
            const dReal* p = dBodyGetPosition(r->frame);
            move_rider(r, 100 - (float)p[0], 0, 148 + 8.0f * s - (float)p[2]); // samples 7 to 10
            pack.push_back(r);
        }
        ASSERT_GT(put_back_after(going::fallen, 0,
                      [&](int) {
                          for (rider_state* r : pack)
                              dBodySetLinearVel(r->frame, 0, 0, c.speed);
                      }),
            0);
        expect_set_down_at(robot, c.x, c.z, 0, 1);
        for (const rider_state* r : pack)
            EXPECT_GT(dBodyGetPosition(r->frame)[2], dBodyGetPosition(robot->frame)[2]);
        start_next_scenario();
    }
}

// A bike standing still on the line 10 ft ahead of a fallen robot (a stalled rider, a player who
// never left the start): the robot is set down beside its own place, 17 ft to the right of its
// line and 8 ft back, or to its left where a bike stands on the right, so it rides round the
// stalled bike rather than into it again; with both sides taken it waits for room, for set down
// behind its place it would ride into it again.
TEST_F(auto_pilot_test, ARobotBehindAStalledBikeIsSetDownBesideIt)
{
    struct beside_case {
        const char* name;
        bool right_taken, left_taken;
        float x, z; // where the robot is set down; x 0: nowhere within 25 s
    } cases[] = {
        {"both sides free", false, false, 83, 132},
        {"the right taken", true, false, 117, 132},
        {"both taken", true, true, 0, 0},
    };
    for (const beside_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto put = [&](int slot, float x, float z) {
            rider_state* r = add_robot(slot, "birch");
            const dReal* p = dBodyGetPosition(r->frame);
            move_rider(r, x - (float)p[0], 0, z - (float)p[2]);
        };
        put(1, 100, 150);
        if (c.right_taken)
            put(2, 83, 136);
        if (c.left_taken)
            put(3, 117, 136);
        int ticks = put_back_after(going::fallen, 0, [](int) {});
        if (c.x == 0) {
            EXPECT_EQ(ticks, -1);
        } else {
            ASSERT_GT(ticks, 0);
            expect_set_down_at(robot, c.x, c.z, 0, 1);
        }
        start_next_scenario();
    }
}

// Finished bikes stopped across the line just ahead of a fallen robot, as they stand once they
// have rolled to a stop past the finish: it is set down on the first free sample past them, for
// it passes only riders who have finished. With one of them still racing it passes nobody: it is
// set down beside its own place, 17 ft to the right of its line and 8 ft back.
TEST_F(auto_pilot_test, ARobotHeldUpByFinishedBikesIsSetDownPastThemButPastNoRiderStillRacing)
{
    struct finished_case {
        const char* name;
        int still_racing; // slot of the bike that has not finished, or 0
        float set_down_x, set_down_z;
    } cases[] = {
        {"all finished", 0, 100, 204}, // sample 13: 22 ft past the last of them
        {"one still racing", 2, 83, 132},
    };
    for (const finished_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int s = 1; s <= 4; s++) {
            rider_state* r = add_robot(s, "birch");
            const dReal* p = dBodyGetPosition(r->frame);
            float aside = s % 2 ? -3.0f : 3.0f; // across the line, samples 7 to 10
            move_rider(r, 100 + aside - (float)p[0], 0, 150 + 8.0f * s - (float)p[2]);
            r->finished = s != c.still_racing;
        }
        ASSERT_GT(put_back_after(going::fallen, 0, [](int) {}), 0);
        expect_set_down_at(robot, c.set_down_x, c.set_down_z, 0, 1);
        EXPECT_EQ(robot->gates_passed, 1);
        EXPECT_EQ(robot->finished, 0);
        start_next_scenario();
    }
}

// The put-back waits while a bike rides up the line toward the place, and skips no gate: when
// the path has left the next gate behind it stands 10 ft before that gate, facing through it.
// Nor does it go behind the gate it passed last: with bikes on every sample from its place to
// there it waits for room.
TEST_F(auto_pilot_test, APutBackLeavesTheWayClearAndSkipsNoGate)
{
    use_gates(180);

    // A bike 40 ft behind sample 5 at 30 ft/s, until 7 s.
    rider_state* coming = add_robot(1, "birch");
    const dReal* p = dBodyGetPosition(coming->frame);
    move_rider(coming, 100 - (float)p[0], 0, 100 - (float)p[2]);
    int ticks = put_back_after(going::fallen, 0,
        [&](int t) { dBodySetLinearVel(coming->frame, 0, 0, t < 7 * 128 ? 30 : 0); });
    EXPECT_NEAR(ticks * tick_length, 7, 0.02);
    expect_set_down_at(robot, 100, 132, 0, 1);
    start_next_scenario();

    // The gate passed last between samples 3 and 4, crossed along +z, and bikes rolling at
    // walking pace from samples 5 to 9 until 8 s: then at sample 4, past the gate.
    use_gates(180);
    gates[0] = {{100, 0, 126}, {0, 0, 1}, 20, 0};
    std::vector<rider_state*> heap;
    for (int s = 1; s <= 5; s++) {
        rider_state* r = add_robot(s, "birch");
        p = dBodyGetPosition(r->frame);
        move_rider(r, 100 - (float)p[0], 0, 136 + 8.0f * s - (float)p[2]);
        heap.push_back(r);
    }
    ticks = put_back_after(going::fallen, 0, [&](int t) {
        for (rider_state* r : heap)
            dBodySetLinearVel(r->frame, 0, 0, 4);
        if (t == 8 * 128)
            for (rider_state* r : heap)
                move_rider(r, 500, 0, 0);
    });
    EXPECT_NEAR(ticks * tick_length, 8, 0.02);
    expect_set_down_at(robot, 100, 132, 0, 1);
    start_next_scenario();

    // The next gate 8 ft behind the path's first sample, crossed along +z.
    use_gates(92);
    gates[0] = {{100, 0, 126}, {0, 0, 1}, 20, 0};
    ASSERT_GT(put_back_after(going::fallen, 0, [](int) {}), 0);
    expect_set_down_at(robot, 100, 82, 0, 1);
}

// Riding beside its line, the robot goes by its next gate (on the line at sample 10, reaching 20
// ft) outside it. Below racing speed it is put back as it crosses the gate's plane, 10 ft before
// the gate facing through it, so it skips none, also far aside of it; with a bike standing there
// it stops on both brakes and waits until that bike has gone. At racing speed it brakes where it
// went by, and is put back once it is below racing speed. A robot that has finished is left
// alone: it has no gate left to ride for, and stays finished.
TEST_F(auto_pilot_test, ARobotGoingByItsNextGateOutsideItIsCaughtWhereItWentBy)
{
    struct gate_case {
        const char* name;
        float speed, aside;
        double slows_at; // seconds when it is down to 15 ft/s, or -1: never
        bool blocked;    // a bike stands 6 ft before the place until 4 s
        bool finished;
        double seconds; // until the put-back, or -1: none within 25 s
    } cases[] = {
        {"at 15 ft/s", 15, 30, -1, false, false, 2.5},
        {"at 15 ft/s, 100 ft aside", 15, 100, -1, false, false, 2.5},
        {"at 15 ft/s, the place taken", 15, 30, -1, true, false, 4},
        {"at 30 ft/s", 30, 30, -1, false, false, -1},
        {"at 30 ft/s, down to 15 at 2 s", 30, 30, 2, false, false, 2},
        {"at 15 ft/s, finished", 15, 30, -1, false, true, -1},
    };
    for (const gate_case& c : cases) {
        SCOPED_TRACE(c.name);
        use_gates(180);
        rider_state* standing = nullptr;
        if (c.blocked) {
            standing = add_robot(1, "birch");
            const dReal* p = dBodyGetPosition(standing->frame);
            move_rider(standing, 100 - (float)p[0], 0, 164 - (float)p[2]);
        }
        bool waited_on_brakes = false, braked = false;
        int ticks = put_back_after(going::riding, c.speed, [&](int t) {
            if (t == 0) {
                move_rider(robot, c.aside, 0, 0);
                robot->finished = c.finished;
            }
            if (c.slows_at >= 0 && t >= c.slows_at * 128)
                dBodySetLinearVel(robot->frame, 0, 0, 15);
            if (t == int(1.75 * 128))
                braked = robot->throttle == 0 && robot->front_brake == 1;
            if (standing && t == 3 * 128)
                waited_on_brakes = robot->throttle == 0 && robot->front_brake == 1;
            if (standing && t == 4 * 128)
                move_rider(standing, 500, 0, 0);
        });
        if (c.seconds < 0) {
            EXPECT_EQ(ticks, -1);
        } else {
            EXPECT_NEAR(ticks * tick_length, c.seconds, 0.25);
            expect_set_down_at(robot, 100, 170, 0, 1);
        }
        if (c.blocked) {
            EXPECT_TRUE(waited_on_brakes);
        }
        if (c.speed > 20 && !c.finished) {
            EXPECT_TRUE(braked);
        }
        EXPECT_EQ(robot->finished, c.finished);
        EXPECT_EQ(robot->gates_passed, 1);
        start_next_scenario();
    }
}

// Fallen under its line's flight over a jump (samples 4 to 7 flown), where it cannot ride out and
// a bike set down behind rolls back into the gap, the robot is lifted onto the landing at sample
// 8, or one on where sample 8 is the landing's lip, once no bike stands between: a bike in the
// gap ahead of it holds it there until that bike has gone. When the landing lies past its next
// gate, it is put back behind as anywhere. Fallen past a jump (samples 2 and 3 flown), it is
// never set down before it: with a bike 9 ft behind it on the samples after the landing it waits
// for that bike to go.
TEST_F(auto_pilot_test, ARobotInTheGapOfAJumpIsLiftedOntoTheLandingAndNoneIsSentBackOverOne)
{
    auto fly = [&](int from, int to) {
        for (int i = from; i <= to; i++)
            static_cast<line_sample*>(robot->path.items)[i].speed = -30;
    };
    auto fly_samples_4_to_7 = [&](int t) {
        if (t == 0)
            fly(4, 7);
    };
    ASSERT_GT(put_back_after(going::fallen, 0, fly_samples_4_to_7), 0);
    expect_set_down_at(robot, 100, 164, 0, 1);
    start_next_scenario();

    // The landing's lip at sample 8: the ground climbs 3 ft from z 160 to there and falls
    // gently after. Set down at rest on the lip, the bike's rear wheel hangs over the edge and it
    // rolls back into the gap, so it is lifted one sample on, onto the landing's slope.
    terrain->set_heights([](int, int j) {
        float z = 4.0f * (float)j;
        return z <= 160 ? 0 : (z <= 164 ? 3 * (z - 160) / 4 : std::fmax(0, 3 * (190 - z) / 26));
    });
    ASSERT_GT(put_back_after(going::fallen, 0, fly_samples_4_to_7), 0);
    expect_set_down_at(robot, 100, 172, 0, 1);
    start_next_scenario();

    rider_state* ahead = add_robot(1, "birch"); // in the gap, 10 ft on and 2 ft aside
    const dReal* p = dBodyGetPosition(ahead->frame);
    move_rider(ahead, 102 - (float)p[0], 0, 150 - (float)p[2]);
    int ticks = put_back_after(going::fallen, 0, [&](int t) {
        fly_samples_4_to_7(t);
        if (t == 8 * 128)
            move_rider(ahead, 500, 0, 0);
    });
    EXPECT_NEAR(ticks * tick_length, 8, 0.02);
    expect_set_down_at(robot, 100, 164, 0, 1);
    start_next_scenario();

    use_gates(154);
    ASSERT_GT(put_back_after(going::fallen, 0, fly_samples_4_to_7), 0);
    expect_set_down_at(robot, 100, 132, 0, 1);
    start_next_scenario();

    rider_state* behind = add_robot(1, "birch");
    p = dBodyGetPosition(behind->frame);
    move_rider(behind, 100 - (float)p[0], 0, 131 - (float)p[2]);
    ticks = put_back_after(going::fallen, 0, [&](int t) {
        if (t == 0)
            fly(2, 3);
        if (t == 8 * 128)
            move_rider(behind, 500, 0, 0);
    });
    EXPECT_NEAR(ticks * tick_length, 8, 0.02);
    expect_set_down_at(robot, 100, 132, 0, 1); // sample 4, the first after the flight
}

TEST_F(auto_pilot_test, WithoutALineToRideTheRobotStandsOnBothBrakes)
{
    race_start_tick = 0;
    for (race_tick = 1000; race_tick < 1010; race_tick++) {
        run_auto_pilot(robot);
        EXPECT_EQ(robot->front_brake, 1);
        EXPECT_EQ(robot->rear_brake, 1);
        EXPECT_EQ(robot->throttle, 0);
        EXPECT_EQ(robot->sit_dab, 1);
        EXPECT_EQ(robot->path.count, 0);
    }
}

TEST_F(auto_pilot_test, ALeaderFarAheadTakesItsFarRouteMode)
{
    make_arc_library();
    int y = line_block(2)[0].id, x = line_block(2)[1].id;
    route_tables[route_safe * 5 + 2] = x;    // birch's route near its rivals
    route_tables[route_careful * 5 + 2] = y; // and far ahead of them
    set_personality(robot, "birch");
    rider_state* second = create_kinematic_rider(1);
    rider_slots[1] = second;
    slot_kind[1] = slot_local_human;
    race_start_tick = 0;
    race_tick = 60 * 128; // the planned route counts fully
    struct Case {
        float lead; // seconds
        int picked;
    } cases[] = {{8, x}, {10, x}, {12, y}};
    for (const Case& c : cases) {
        record_gate_time(robot, 6, 5000);
        record_gate_time(second, 6, 5000 + (int)(c.lead * 128));
        race_order[0] = {0, 8, 5000};
        race_order[1] = {1, 7, 5000};
        race_order_count = 2;
        robot->plan_segment = 2;
        robot->path.count = 0;
        robot->path_index = 0;
        for (int s = 0; s < 5; s++)
            for (int slot = 0; slot < 2; slot++)
                line_block(s)[slot].last_picked = -1000000;
        run_auto_pilot(robot);
        EXPECT_EQ(robot->recent_lines[2], c.picked) << c.lead << " s ahead";
    }
}

TEST_F(auto_pilot_test, ChainScoresAreKeptUntilTheLibraryChanges)
{
    make_arc_library();
    race_start_tick = 0;
    race_tick = 30 * 128; // before the planned route counts
    auto pick = [&] {
        robot->plan_segment = 2;
        robot->path.count = 0;
        robot->path_index = 0;
        for (int slot = 0; slot < 2; slot++)
            line_block(2)[slot].last_picked = -1000000;
        run_auto_pilot(robot);
        return robot->recent_lines[2];
    };
    int slower = line_block(2)[0].id, faster = line_block(2)[1].id;
    EXPECT_EQ(pick(), faster);
    EXPECT_EQ(pick(), faster);
    line_block(2)[1].own_sum = 5 * 2000;
    line_library_generation++;
    EXPECT_EQ(pick(), slower);
}

// An empty slot may score best; its pick ends without a line, and the next tick tries again.
TEST_F(auto_pilot_test, APickOfAnEmptySlotChangesNothing)
{
    put_line(&line_block(0)[3], straight_samples(400, 400, 450, 400, 6), 1000);
    race_start_tick = 0;
    race_tick = 1000;
    line_block(0)[3].last_picked = race_tick; // just picked, and 300 ft away: worth nothing now
    for (int t = 0; t < 3; t++, race_tick++) {
        run_auto_pilot(robot);
        EXPECT_EQ(robot->plan_segment, 0);
        EXPECT_EQ(robot->path.count, 0);
        EXPECT_EQ(robot->lines_picked, 0);
        EXPECT_EQ(line_block(0)[3].last_picked, 1000);
        EXPECT_EQ(robot->front_brake, 1);
    }
}

TEST_F(auto_pilot_test, SpeedControlByGroundAndAir)
{
    struct Case {
        const char* name;
        bool rear_down;
        float v, vt;
        float rear_height, pitch_rate; // in the air: rear wheel against the front, nose rate
        bool bailed;
        float throttle, brake, rear_brake, clutch;
    } cases[] = {
        {"well below the target", true, 10, 20, 0, 0, false, 1, 0, 0, 1},
        {"just below", true, 19.5f, 20, 0, 0, false, 0.5f, 0, 0, 1},
        {"above", true, 20.25f, 20, 0, 0, false, 0, 0.25f, 0.25f, 1},
        {"far above", true, 30, 20, 0, 0, false, 0, 1, 1, 1},
        {"bailed", true, 10, 20, 0, 0, true, 0, 0, 0, 1},
        {"in the air, level", false, 30, 30, 0, 0, false, 0, 0, 0, 0.125f},
        {"in the air, nose high", false, 30, 30, -1.5f, 0, false, 0, 0, 1, 0},
        {"in the air, nose high and dropping", false, 30, 30, -1.5f, -0.5f, false, 0, 0, 0, 0.125f},
        {"in the air, nose dropping fast", false, 30, 30, 0.5f, -1, false, 1, 0, 0, 0.125f},
        {"bailed, nose dropping fast", false, 30, 30, 0.5f, -1, true, 0, 0, 0, 0.125f},
    };
    const dReal* f = dBodyGetPosition(robot->front_wheel);
    float front_height = (float)f[1];
    for (const Case& c : cases) {
        robot->rear_contact.depth = c.rear_down ? 0.1f : 0;
        robot->bail_timer = c.bailed ? 100 : 0;
        const dReal* b = dBodyGetPosition(robot->rear_wheel);
        dBodySetPosition(robot->rear_wheel, b[0], front_height + c.rear_height, b[2]);
        dVector3 w;
        dBodyVectorToWorld(robot->frame, c.pitch_rate, 0, 0, w);
        dBodySetAngularVel(robot->frame, w[0], w[1], w[2]);
        drive_auto_pilot_speed(robot, c.v, c.vt);
        EXPECT_FLOAT_EQ(robot->throttle, c.throttle) << c.name;
        EXPECT_FLOAT_EQ(robot->front_brake, c.brake) << c.name;
        EXPECT_FLOAT_EQ(robot->rear_brake, c.rear_brake) << c.name;
        EXPECT_FLOAT_EQ(robot->clutch, c.clutch) << c.name;
    }
}

// Riders moving along -z from (0, 1, 0); lateral is +x.
TEST_F(auto_pilot_test, CurvatureTowardAPoint)
{
    rider_state* r = create_kinematic_rider(5);
    float at[3] = {0, 1, 0};
    pose_kinematic_rider(r, at, -pi / 2, 0, 20, false);
    velocity_frame frame = rider_velocity_frame(r);
    EXPECT_NEAR(frame.backward[2], 1, 1e-6);
    EXPECT_NEAR(frame.lateral[0], 1, 1e-6);
    struct Case {
        float x, z; // of the point: right and ahead
        float r;    // current turning radius
        float radius;
    } cases[] = {
        {5, 0, 1e6f, 10},                   // not ahead: full lock
        {-5, -1, 1e6f, -10},                // behind, to the left
        {5, 20, 1e6f, (225 + 400) / 30.0f}, // pushed out to 3x from a straight path
        {-5, 20, 1e6f, -(225 + 400) / 30.0f},
        {50, 50, 50, 50},           // on the current circle: that circle
        {5, 20, 0, 1.5f * 425 / 5}, // standing: pushed out to 3 times its place
    };
    for (const Case& c : cases) {
        float point[3] = {c.x, 1, -c.z};
        float radius = path_curvature(r, point, c.r, frame);
        EXPECT_NEAR(radius, c.radius, std::fabs(c.radius) * 1e-3f) << c.x << " " << c.z;
    }
    // Dead ahead: nearly straight, whichever side the rounding falls.
    float ahead[3] = {0, 1, -20};
    EXPECT_GT(std::fabs(path_curvature(r, ahead, 1e6f, frame)), 1e4f);
    free_kinematic_rider(r);
}

TEST_F(auto_pilot_test, SweptBoxesAndTheRiderInTheWay)
{
    float centre[3] = {10, 0, 20};
    velocity_frame frame = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float corners[4][3];
    box_corner_points(corners, centre, frame, -2, -9, 2, 4);
    float expected[4][2] = {{8, 11}, {8, 24}, {12, 24}, {12, 11}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(corners[k][0], expected[k][0]) << k;
        EXPECT_EQ(corners[k][2], expected[k][1]) << k;
    }

    // The robot rides along +x at 20 ft/s from x = 100; the other rider's place and speed.
    rider_state* own = create_kinematic_rider(3);
    rider_state* other = create_kinematic_rider(4);
    rider_slots[3] = own;
    rider_slots[4] = other;
    float here[3] = {100, 1, 100};
    pose_kinematic_rider(own, here, 0, 0, 20, false);
    struct Case {
        const char* name;
        float dx, dz, heading, speed;
        bool in_the_way;
    } cases[] = {
        {"slower, 10 ft ahead", 10, 0, 0, 10, true},
        {"slower, 23 ft ahead, inside one second of travel", 23, 0, 0, 10, true},
        {"30 ft ahead", 30, 0, 0, 10, false},
        {"10 ft ahead, 5 ft aside", 10, 5, 0, 10, false},
        {"3 ft ahead, 3 ft aside", 3, 3, 0, 10, true},
        {"10 ft behind", -10, 0, 0, 30, false},
        {"crossing 10 ft ahead", 10, 0, pi / 2, 10, true},
        // The boxes meet when any edge of one crosses any edge of the other, or one holds a
        // corner of the other. Edges of the same index alone would miss a slower rider ahead
        // on the robot's heading: those edges run parallel and never cross.
        {"slower, 10 ft ahead, a foot aside, same heading", 10, 1, 0, 10, true},
    };
    for (const Case& c : cases) {
        float there[3] = {100 + c.dx, 1, 100 + c.dz};
        pose_kinematic_rider(other, there, c.heading, 0, c.speed, false);
        velocity_frame f = rider_velocity_frame(own);
        EXPECT_EQ(rider_in_the_way(own, f) == other, c.in_the_way) << c.name;
    }
    // That last case by edges of the same index: no crossing.
    auto box = [](rider_state* r, float speed, line_sample out[4]) {
        const dReal* p = dBodyGetPosition(r->frame);
        float c[3] = {float(p[0]), 0, float(p[2])}, k[4][3];
        box_corner_points(k, c, rider_velocity_frame(r), -2, -(4 + speed), 2, 4);
        for (int i = 0; i < 4; i++)
            out[i] = {k[i][0], 0, k[i][2], 0, 0};
    };
    line_sample a[4], b[4];
    box(own, 20, a);
    box(other, 10, b);
    for (int i = 0; i < 4; i++) {
        const line_sample &a0 = a[i], &a1 = a[(i + 1) % 4], &b0 = b[i], &b1 = b[(i + 1) % 4];
        EXPECT_FALSE(segments_cross(a0, a1, b0, b1) && segments_cross(b0, b1, a0, a1)) << i;
    }
}

TEST_F(auto_pilot_test, TrafficLowersTheTargetSpeed)
{
    rider_state* own = create_kinematic_rider(3);
    rider_state* other = create_kinematic_rider(4);
    rider_slots[3] = own;
    rider_slots[4] = other;
    float here[3] = {100, 1, 100};
    pose_kinematic_rider(own, here, 0, 0, 30, false);
    velocity_frame frame = rider_velocity_frame(own);
    // The robot rides at 30 ft/s along +x, its turning centre r to its right (+z); the other
    // rider is ahead by gap, aside by side.
    struct Case {
        const char* name;
        float seconds; // since the drop
        float gap, side, speed, heading, r;
        float vt;
        bool lines_kept;
    } cases[] = {
        {"closing from 30 ft: slow to its speed", 10, 30, 0, 10, 0, 1e6f, 10, false},
        {"from 50 ft: blended part way", 10, 50, 0, 10, 0, 1e6f, 30 - 20 * (2 / 3.0f), false},
        {"from 58 ft: too far to matter", 10, 58, 0, 10, 0, 1e6f, 30, true},
        {"within the gap: a quarter below its speed", 10, 11, 0, 10, 0, 1e6f, 7.5f, true},
        {"within the gap a second after the drop", 1, 10, 0, 10, 0, 1e6f, 7.5f, true},
        {"within the gap at 100 s", 100, 8.5f, 0, 10, 0, 1e6f, 9.5f, true},
        {"faster than the robot", 10, 30, 0, 40, 0, 1e6f, 30, true},
        {"riding across its path", 10, 30, 0, 10, pi / 2, 1e6f, 0, false},
        {"on the robot's turning centre", 10, 0, 10, 10, 0, 10, 7.5f, true},
    };
    for (const Case& c : cases) {
        race_start_tick = 0;
        race_tick = (int)(c.seconds * 128);
        float there[3] = {100 + c.gap, 1, 100 + c.side};
        pose_kinematic_rider(other, there, c.heading, 0, c.speed, false);
        for (int i = 0; i < 4; i++)
            own->recent_lines[i] = 7;
        float vt = auto_pilot_target_speed(own, c.r, frame, 30, 30, other);
        EXPECT_NEAR(vt, c.vt, 1e-3f) << c.name;
        EXPECT_EQ(own->recent_lines[1] == 7, c.lines_kept) << c.name;
    }
}

// Where a division or an angle would give no number: at rest and upright, with a jump ahead,
// and the recovery aim on top of its target. (Another rider on the turning centre is a row of
// the traffic table.)
TEST_F(auto_pilot_test, ControlsStayFiniteWhereTheFormulasBreakDown)
{
    race_start_tick = 0;
    race_tick = 2000;
    robot->path_progress_tick = race_tick;
    dQuaternion upright = {1, 0, 0, 0}; // facing -z, not leaning
    dBodySetQuaternion(robot->frame, upright);
    ASSERT_EQ(body_tilt_angle(robot->frame), 0);
    const dReal* p = dBodyGetPosition(robot->frame);
    float x = (float)p[0], y = (float)p[1], z = (float)p[2];
    dBodySetPosition(robot->frame, x, y, z); // exactly where the samples are
    for (int i = 0; i < 10; i++)
        append_path(x, z - 8 * i, i >= 3 && i < 6 ? -30 : 30);
    robot->path_index = 1;
    robot->front_contact.depth = robot->rear_contact.depth = 0.1f;
    steer_auto_pilot(robot);
    EXPECT_TRUE(finite_controls(robot)) << "at rest before a jump";
    dBodySetLinearVel(robot->frame, 0, 0, -20);
    steer_auto_pilot(robot);
    EXPECT_TRUE(finite_controls(robot)) << "upright at speed";
    dBodySetLinearVel(robot->frame, 0, 0, 0);

    rider_state* ahead = create_kinematic_rider(1);
    rider_slots[1] = ahead;
    float there[3] = {x, y, z - 3};
    pose_kinematic_rider(ahead, there, -pi / 2, 0, 0, false);
    race_tick = 10 * 128;
    robot->path_progress_tick = race_tick;
    steer_auto_pilot(robot);
    EXPECT_TRUE(finite_controls(robot)) << "at rest behind another rider";
    rider_slots[1] = nullptr;
    free_kinematic_rider(ahead);

    robot->path.count = 0;
    for (int i = 0; i < 3; i++)
        append_path(x, z);
    robot->path_index = 1;
    robot->recovery_count = 2;
    run_auto_pilot(robot);
    EXPECT_EQ(robot->recovery_count, 1);
    EXPECT_TRUE(finite_controls(robot)) << "recovering on top of the target";
}

} // namespace
