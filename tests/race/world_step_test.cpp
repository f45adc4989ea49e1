// The world step on the sample track: the start gates, repeatable runs, the speed order of the
// pair contacts and the online tests of which remote riders take part.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/packed_rider_state.h"
#include "bike/rider_controls.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/options.h"
#include "platform/worker_pool.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/state_history.h"
#include "race/world_step.h"
#include "resources/heap_sort.h"
#include "support/log_capture.h"
#include "support/sample_race.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

class world_step_test : public sample_race_test {
  protected:
    void TearDown() override
    {
        reset_net_client();
        sample_race_test::TearDown();
    }
    float lift_angle(int place)
    {
        // The gate leans back about its x axis; its up axis is the orientation's second column.
        const track_object* gate = get_track_object(start_positions[place].object_index);
        float o[9];
        ground_orientation_at(o, gate->x, gate->z, gate->heading);
        float up_dot = 0;
        for (int i = 0; i < 3; i++)
            up_dot += o[i * 3 + 1] * gate->orientation[i * 3 + 1];
        return std::acos(std::fmin(1.0f, up_dot));
    }
};

TEST_F(world_step_test, start_gates_fall_in_an_eighth_of_a_second_after_the_drop)
{
    restart({});
    ASSERT_GT(start_position_count, 0);
    ASSERT_GE(start_positions[0].object_index, 0);
    race_tick = race_start_tick - 1;
    step_world();
    step_world(); // at the drop: still up
    EXPECT_EQ(start_gate_lift[0], 1.0f);
    EXPECT_NEAR(lift_angle(0), 3 * M_PI / 16, 1e-4);
    for (int t = 0; t < 16; t++)
        step_world();
    EXPECT_EQ(start_gate_lift[0], 0.0f);
    EXPECT_NEAR(lift_angle(0), 0, 1e-3);
}

TEST_F(world_step_test, a_touched_gate_waits_a_tick)
{
    restart({});
    race_tick = race_start_tick + 1;
    track_object* gate = get_track_object(start_positions[0].object_index);
    gate->last_hit_tick = race_tick;
    step_world();
    EXPECT_EQ(start_gate_lift[0], 1.0f);
    step_world();
    EXPECT_EQ(start_gate_lift[0], 1.0f - 1.0f / 16);
}

TEST_F(world_step_test, a_gate_touched_every_tick_waits_only_once)
{
    // A bike held at the raised gate with the throttle open touches it every tick.
    for (int race = 0; race < 2; race++) {
        restart({});
        race_tick = race_start_tick + 1;
        track_object* gate = get_track_object(start_positions[0].object_index);
        for (int t = 0; t < 17; t++) {
            gate->last_hit_tick = race_tick;
            step_world();
        }
        EXPECT_EQ(start_gate_lift[0], 0.0f) << race; // the next race's gates wait again
    }
}

TEST_F(world_step_test, a_clock_set_past_the_fall_finds_the_gates_down)
{
    // As a client's first clock from a server whose race is under way sets it.
    restart({});
    race_tick = race_start_tick + 20 * 128;
    step_world();
    EXPECT_EQ(start_gate_lift[0], 0.0f);
    EXPECT_NEAR(lift_angle(0), 0, 1e-3);
}

TEST_F(world_step_test, nothing_swings_ten_seconds_after_the_drop)
{
    restart({});
    race_tick = race_start_tick + 10 * 128;
    step_world();
    EXPECT_EQ(start_gate_lift[0], 1.0f - 1.0f / 16);
    step_world();
    EXPECT_EQ(start_gate_lift[0], 1.0f - 1.0f / 16);
}

struct body_record {
    std::vector<dReal> values;
};

// 60 s of a human and a robot under fixed controls, every body's pose and speed each second.
body_record ride_a_minute()
{
    race_tick = 0;
    int codes[rider_slot_count] = {};
    codes[0] = lineup_human;
    codes[1] = lineup_robot;
    restart_race(codes, 0, 0, 0, 5, 0);
    launch_rider(rider_slots[0], 20);
    body_record record;
    for (int t = 0; t < 60 * 128; t++) {
        for (int s = 0; s < 2; s++) {
            rider_state* r = rider_slots[s];
            set_clutch(r, 1);
            set_throttle(r, s == 0 ? 0.6f : 0.35f);
            set_steering(r, 0.2f * float(s));
        }
        step_world();
        if (t % 128 != 127)
            continue;
        for (int s = 0; s < 2; s++) {
            dBodyID bodies[] = {rider_slots[s]->frame, rider_slots[s]->front_wheel,
                rider_slots[s]->rear_wheel, rider_slots[s]->fork_upper, rider_slots[s]->fork_lower,
                rider_slots[s]->swingarm, rider_slots[s]->rider};
            for (dBodyID b : bodies) {
                const dReal* p = dBodyGetPosition(b);
                const dReal* v = dBodyGetLinearVel(b);
                record.values.insert(record.values.end(), p, p + 3);
                record.values.insert(record.values.end(), v, v + 3);
            }
        }
    }
    return record;
}

TEST_F(world_step_test, two_identical_minutes_match_body_for_body)
{
    body_record first = ride_a_minute();
    body_record second = ride_a_minute();
    ASSERT_EQ(first.values.size(), second.values.size());
    for (size_t i = 0; i < first.values.size(); i++)
        ASSERT_EQ(first.values[i], second.values[i]) << i;
    // The human's bike went somewhere: its frame's position after the first and the last second.
    size_t per_second = 2 * 7 * 6;
    size_t last = first.values.size() - per_second;
    EXPECT_GT(
        std::hypot(first.values[last] - first.values[0], first.values[last + 2] - first.values[2]),
        10.0);
}

TEST_F(world_step_test, riders_sort_fastest_first)
{
    restart({{0, lineup_robot}, {1, lineup_robot}, {2, lineup_robot}});
    dBodySetLinearVel(rider_slots[0]->frame, 3, 0, 0);
    dBodySetLinearVel(rider_slots[1]->frame, 0, -20, 0);
    dBodySetLinearVel(rider_slots[2]->frame, 0, 0, 9);
    rider_state* list[3] = {rider_slots[0], rider_slots[1], rider_slots[2]};
    heap_sort(list, 3, sizeof(rider_state*), compare_rider_speed);
    EXPECT_EQ(list[0], rider_slots[1]);
    EXPECT_EQ(list[1], rider_slots[2]);
    EXPECT_EQ(list[2], rider_slots[0]);
}

// Online: a rider that rolls before the drop rides held until 15 s after it.
TEST_F(world_step_test, an_online_false_start_holds_until_fifteen_seconds_after_the_drop)
{
    restart({{0, lineup_human}});
    net_client.socket = 99;
    net_client.client_slot = 0;
    net_client.racing_slot = 0;
    rider_state* own = rider_slots[0];
    race_tick = race_start_tick - 100;
    dBodyID bodies[] = {own->frame, own->front_wheel, own->rear_wheel, own->fork_upper,
        own->fork_lower, own->swingarm, own->rider};
    for (dBodyID b : bodies) {
        const dReal* p = dBodyGetPosition(b);
        dBodySetPosition(b, p[0] + 4, p[1], p[2]);
    }
    step_world();
    EXPECT_EQ(false_start_ticks, 15 * 128 + 100);
    int held_until = race_tick + false_start_ticks;
    EXPECT_EQ(held_until, race_start_tick + 15 * 128 + 1);
    while (race_tick < held_until - 1) {
        set_throttle(own, 1);
        step_world();
    }
    EXPECT_EQ(own->throttle, 0.0f);
    EXPECT_EQ(own->front_brake, 1.0f);
    EXPECT_EQ(own->sit_dab, 1.0f);
    EXPECT_GT(false_start_ticks, 0);
    step_world();
    EXPECT_EQ(false_start_ticks, 0);
    set_throttle(own, 1);
    step_world();
    EXPECT_EQ(own->throttle, 1.0f); // free again
}

// Two gates of a course, the leader through both in 10 s.
class off_course_test : public world_step_test {
  protected:
    void SetUp() override
    {
        world_step_test::SetUp();
        restart({{0, lineup_robot}, {1, lineup_robot}});
        net_client.off_course_scale = 1.5f;
        net_client.off_course_bias = 10;
        race_start_tick = 0;
        set_times(rider_slots[0], {100, 1380, 2660});
        rider_slots[0]->gates_passed = 3;
        update_race_order();
    }
    static void set_times(rider_state* r, std::initializer_list<int> ticks)
    {
        r->gate_times.count = 0;
        for (int t : ticks)
            array_append(&r->gate_times, &t);
        r->gates_passed = int(ticks.size());
    }
};

TEST_F(off_course_test, a_rider_far_behind_the_reference_is_off_course)
{
    rider_state* slow = rider_slots[1];
    // Gate 1 took the leader 10 s: 10 x 1.5 + 10 s = 25 s after gate 0 is the limit.
    set_times(slow, {200, 200 + 25 * 128 - 1});
    race_tick = 10000;
    update_race_order();
    EXPECT_EQ(is_off_course_at_gate(slow, 1), 0);
    set_times(slow, {200, 200 + 25 * 128});
    EXPECT_EQ(is_off_course_at_gate(slow, 1), 1);
    // Without a gate time after it, the present counts.
    set_times(slow, {200});
    race_tick = 200 + 25 * 128 - 1;
    EXPECT_EQ(is_off_course_at_gate(slow, 1), 0);
    race_tick = 200 + 25 * 128;
    EXPECT_EQ(is_off_course_at_gate(slow, 1), 1);
}

TEST_F(off_course_test, no_reference_rider_beyond_the_gate_means_on_course)
{
    rider_state* slow = rider_slots[1];
    set_times(slow, {200, 9000});
    update_race_order();
    EXPECT_EQ(is_off_course_at_gate(slow, 3), 0); // nobody has passed gate 3
}

TEST_F(off_course_test, remote_riders_whose_states_stopped_a_second_ago_are_left_out)
{
    net_client.socket = 5;
    net_client.client_slot = 0;
    net_client.racing_slot = 0;
    slot_kind[1] = slot_history_driven;
    race_tick = 500;
    packed_rider_state state = {};
    add_state_to_history(1, &state, 490);
    remote_rider_tables[1].newest_state_tick = 500 - 127;
    EXPECT_EQ(should_skip_history_rider(1), 0);
    remote_rider_tables[1].newest_state_tick = 500 - 128;
    EXPECT_EQ(should_skip_history_rider(1), 1);
    EXPECT_EQ(should_skip_history_rider(0), 0); // robots and local riders are drawn
    EXPECT_EQ(should_skip_history_rider(7), 1); // no rider
}

// A history rider is shown only within 128 ticks of the states the look-up would blend.
TEST_F(world_step_test, history_riders_far_from_their_states_are_hidden)
{
    restart({{0, lineup_robot}, {1, lineup_robot}});
    slot_kind[1] = slot_history_driven;
    struct Case {
        std::vector<int> ticks;
        int race_tick;
        int hidden;
    } cases[] = {
        {{}, 100, 1},
        {{200}, 100, 0},
        {{200}, 72, 0},
        {{200}, 71, 1},
        {{200, 204}, 332, 0},
        {{200, 204}, 333, 1},
        {{200, 204}, -5, 1},
        {{0, 4}, -5, 0},
    };
    for (const Case& c : cases) {
        clear_state_history();
        packed_rider_state state = {};
        for (int t : c.ticks)
            add_state_to_history(1, &state, t);
        race_tick = c.race_tick;
        EXPECT_EQ(should_skip_history_rider(1), c.hidden) << c.race_tick;
    }
    clear_state_history();
}

TEST_F(off_course_test, a_spectator_sees_only_the_watched_local_rider)
{
    net_client.socket = 5;
    net_client.racing_slot = no_slot;
    slot_kind[0] = slot_kind[1] = slot_local_human;
    watched_slot = 1;
    EXPECT_EQ(should_skip_history_rider(0), 1);
    EXPECT_EQ(should_skip_history_rider(1), 0);
}

// Connected with no racing slot, a spectator sees the race about a second late: history riders
// at the states of 127 ticks before race_tick, where an offline race and a racer see those of
// race_tick.
TEST_F(world_step_test, a_spectator_sees_history_riders_127_ticks_late)
{
    restart({{0, lineup_robot}, {1, lineup_robot}});
    rider_state* remote = rider_slots[1];
    slot_kind[1] = slot_history_driven;
    packed_rider_state early, late;
    pack_rider_state(remote, &early);
    float early_x = float(dBodyGetPosition(remote->frame)[0]);
    move_rider(remote, 10, 0, 0);
    pack_rider_state(remote, &late);
    float late_x = early_x + 10;
    struct Case {
        const char* what;
        int socket, racing_slot;
        float x;
    } cases[] = {
        {"offline", -1, no_slot, late_x},
        {"racing", 99, 0, late_x},
        {"spectating", 99, no_slot, early_x},
    };
    for (const Case& c : cases) {
        clear_state_history();
        add_state_to_history(1, &early, 300);
        add_state_to_history(1, &late, 427);
        net_client.socket = c.socket;
        net_client.racing_slot = c.racing_slot;
        race_tick = 427;
        step_world();
        EXPECT_NEAR(dBodyGetPosition(remote->frame)[0], c.x, 0.5) << c.what;
    }
    clear_state_history();
}

// The start gates of a spectator drop 127 ticks after the start and swing until 10 s after that.
TEST_F(world_step_test, a_spectator_sees_the_start_gates_127_ticks_late)
{
    const float fallen = 1.0f - 1.0f / 16; // one tick of falling
    struct Case {
        bool spectating;
        int after_start; // race_tick - race_start_tick at the step
        float lift;
    } cases[] = {
        {false, 1, fallen},
        {true, 1, 1},
        {true, 127, 1},
        {true, 128, fallen},
        // Ten seconds after the start they no longer swing: a clock set there finds them down.
        {false, 10 * 128 + 1, 0},
        {true, 10 * 128 + 1, fallen},
        {true, 10 * 128 + 127, fallen},
        {true, 10 * 128 + 128, 0},
    };
    for (const Case& c : cases) {
        restart({});
        ASSERT_GE(start_positions[0].object_index, 0);
        net_client.socket = c.spectating ? 99 : -1;
        net_client.racing_slot = no_slot;
        race_tick = race_start_tick + c.after_start;
        step_world();
        EXPECT_EQ(start_gate_lift[0], c.lift) << c.spectating << " " << c.after_start;
    }
}

// A remote rider faded out of the simulation, as 96 ticks without states leave it.
void fade_out(rider_state* rider)
{
    set_rider_present(rider);
    for (int t = 0; t < 96; t++)
        fade_rider_presence(rider);
}

// Online, the own rider's touch toggles a remote rider's presence (an absent one appears, a
// faded one stays out of the simulation), and a present remote rider gets its ground and
// object contacts, touched or not; a spectator's riders touch nothing. A remote rider sunk into
// the ground rises in the step only with its ground contacts, and one out of the simulation
// that nothing touches stays where it is.
TEST_F(world_step_test,
    the_own_riders_touch_toggles_presence_and_present_remote_riders_meet_the_ground)
{
    enum { absent, present, faded };
    struct Case {
        const char* what;
        int start;
        float apart; // ft beside the own rider
        int racing_slot;
        bool present_after;
    } cases[] = {
        {"absent, touched", absent, 1, 0, true},
        {"absent, apart", absent, 30, 0, false},
        {"present, touched", present, 1, 0, true},
        {"present, apart", present, 30, 0, true},
        {"faded, touched", faded, 1, 0, false},
        {"absent, touched, spectating", absent, 1, no_slot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart({{0, lineup_human}, {1, lineup_robot}});
        rider_state* own = rider_slots[0];
        rider_state* remote = rider_slots[1];
        slot_kind[1] = slot_history_driven;
        net_client.socket = 99;
        net_client.client_slot = 0;
        net_client.racing_slot = c.racing_slot;
        remote_rider_tables[1].newest_state_tick = race_tick;
        // Beside the own bike, at rest, its front wheel 0.1 ft into the ground.
        const dReal* o = dBodyGetPosition(own->frame);
        const dReal* r = dBodyGetPosition(remote->frame);
        dVector3 side;
        dBodyVectorToWorld(own->frame, 1, 0, 0, side);
        move_rider(remote, float(o[0] + c.apart * side[0] - r[0]), 0,
            float(o[2] + c.apart * side[2] - r[2]));
        const wheel_contact& wheel = remote->front_contact;
        const dReal* w = dBodyGetPosition(wheel.body);
        float bottom = float(w[1]) - wheel.torus_radius - wheel.tube_radius;
        move_rider(remote, 0,
            terrain_height_at(active_terrain, float(w[0]), float(w[2])) - 0.1f - bottom, 0);
        for (dBodyID b : {remote->frame, remote->front_wheel, remote->rear_wheel,
                 remote->fork_upper, remote->fork_lower, remote->swingarm, remote->rider})
            dBodySetLinearVel(b, 0, 0, 0);
        if (c.start == absent)
            set_rider_absent(remote);
        else if (c.start == present)
            set_rider_present(remote);
        else
            fade_out(remote);
        double height = dBodyGetPosition(remote->front_wheel)[1];
        step_world();
        EXPECT_EQ(is_rider_present(remote), c.present_after) << remote->presence;
        double rise = dBodyGetPosition(remote->front_wheel)[1] - height;
        if (c.present_after) {
            EXPECT_GT(rise, 0.0);
        } else if (c.apart > 1) {
            EXPECT_EQ(rise, 0.0);
        }
        reset_net_client();
    }
}

TEST(physics_threads_test, the_option_sizes_the_pool_and_is_logged)
{
    int fallback = default_pool_threads();
    struct {
        const char* options;
        int threads;
        const char* logged;
    } cases[] = {
        {"", fallback, nullptr},
        {"[physics-threads:1]", 1, nullptr},
        {"[physics-threads:3]", 3, nullptr},
        {"[physics-threads:16]", 16, nullptr},
        {"[physics-threads:0]", fallback, "Bad physics-threads 0, using "},
        {"[physics-threads:17]", fallback, "Bad physics-threads 17, using "},
    };
    for (auto& c : cases) {
        options_text = c.options;
        begin_log_capture();
        start_physics_threads();
        EXPECT_EQ(pool_threads(), c.threads) << c.options;
        std::string log = captured_log();
        end_log_capture();
        EXPECT_NE(
            log.find("Physics threads: " + std::to_string(c.threads) + "\n"), std::string::npos)
            << log;
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        stop_worker_pool();
        EXPECT_EQ(pool_threads(), 1);
    }
    options_text = nullptr;
}

} // namespace
