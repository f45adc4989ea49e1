// The race restart on the sample track: who stands in which gate, where, which robot rides
// what, when the track is loaded again, and the race clock it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "bike/rider_accessors.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/texture_cache.h"
#include "support/sample_race.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

namespace {

class race_restart_test : public sample_race_test {};

int occupied_slots()
{
    int n = 0;
    for (rider_state* r : rider_slots)
        n += r != nullptr;
    return n;
}

TEST_F(race_restart_test, an_empty_lineup_gets_one_robot_in_the_first_gate)
{
    restart({});
    ASSERT_NE(track_folder, nullptr);
    EXPECT_STREQ(track_folder, "tracks/riverside");
    EXPECT_EQ(occupied_slots(), 1);
    ASSERT_NE(rider_slots[0], nullptr);
    EXPECT_EQ(slot_kind[0], slot_robot);
    EXPECT_EQ(watched_slot, 0);
    EXPECT_EQ(race_order_count, 1);
    EXPECT_EQ(race_tick, 0);
    EXPECT_EQ(race_laps, 5);
    EXPECT_EQ(halfway_lap, 3);
    EXPECT_EQ(start_gate_lift[0], 1.0f);
}

TEST_F(race_restart_test, one_human_per_race_and_the_first_one_is_watched)
{
    restart({{2, lineup_human}, {6, lineup_human}, {4, lineup_robot}});
    EXPECT_EQ(watched_slot, 2);
    EXPECT_EQ(slot_kind[2], slot_local_human);
    EXPECT_EQ(rider_slots[6], nullptr);
    EXPECT_EQ(slot_kind[6], slot_history_driven);
    EXPECT_EQ(slot_kind[4], slot_robot);
    EXPECT_EQ(occupied_slots(), 2);
    // The human rides the Bike setting's model with the Number setting's plate.
    EXPECT_STREQ(rider_bike_name(rider_slots[2]), "450sxf(2013)");
    EXPECT_STREQ(rider_number(rider_slots[2]), "999");
}

TEST_F(race_restart_test, bikes_stand_clear_of_the_ground_in_rows_behind_a_gate)
{
    restart({});
    // Every later rider of a one-gate track stands a row of 10 ft further back.
    start_position_count = 1;
    restart({{0, lineup_robot}, {1, lineup_robot}, {2, lineup_robot}});
    const start_position& gate = start_positions[0];
    float back[2] = {std::sin(gate.heading), std::cos(gate.heading)};
    for (int s = 0; s < 3; s++) {
        ASSERT_NE(rider_slots[s], nullptr);
        EXPECT_FALSE(collide_rider_terrain(rider_slots[s])) << s;
    }
    dJointGroupEmpty(contact_joint_group);
    const dReal* first = dBodyGetPosition(rider_frame_body(rider_slots[0]));
    for (int s = 1; s < 3; s++) {
        const dReal* p = dBodyGetPosition(rider_frame_body(rider_slots[s]));
        float dx = float(p[0] - first[0]), dz = float(p[2] - first[2]);
        EXPECT_NEAR(dx * back[0] + dz * back[1], 10.0f * float(s), 1e-3f) << s;
        EXPECT_NEAR(dx * back[1] - dz * back[0], 0.0f, 1e-3f) << s;
    }
}

TEST_F(race_restart_test, the_gate_drop_lies_13_to_15_seconds_ahead)
{
    for (int i = 0; i < 6; i++) {
        race_tick = 1000 * i;
        restart({});
        EXPECT_GE(race_start_tick, 1664);
        EXPECT_LE(race_start_tick, 1919);
        EXPECT_EQ(start_hold_ticks, 640);
    }
}

// Each restart shuffles the robots into one cycle through all 80 rows.
TEST_F(race_restart_test, robots_take_a_random_cycle_of_the_table)
{
    restart({});
    std::set<int> seen(robot_order, robot_order + robot_row_count);
    EXPECT_EQ(seen.size(), size_t(robot_row_count));
    int length = 0;
    for (int k = robot_order[0];; k = robot_order[k]) {
        length++;
        if (k == 0)
            break;
    }
    EXPECT_EQ(length, robot_row_count);
    // The first robot rides the first row of the order, its old model name brought up to date.
    const robot_rider& row = robot_rider_table[robot_order[0]];
    EXPECT_STREQ(rider_number(rider_slots[0]), row.number);
    EXPECT_STREQ(rider_bike_name(rider_slots[0]), current_bike_name(row.bike));
}

TEST_F(race_restart_test, stroke_codes_pick_a_robot_of_that_engine)
{
    race_tick = 77;
    restart({{0, lineup_two_stroke_robot}, {1, lineup_four_stroke_robot},
        {2, lineup_two_stroke_robot}});
    EXPECT_NE(strstr(rider_bike_class(rider_slots[0]), "125"), nullptr);
    EXPECT_STREQ(rider_bike_class(rider_slots[1]), "250f");
    EXPECT_NE(strstr(rider_bike_class(rider_slots[2]), "125"), nullptr);
}

// A series robot rides the row of its number when that row is still to come; either way it
// keeps its number.
TEST_F(race_restart_test, series_robots_ride_their_own_row_and_keep_their_number)
{
    race_tick = 5;
    restart({{0, 1047}, {1, 1047}, {2, 1099}});
    EXPECT_STREQ(rider_number(rider_slots[0]), "47");
    EXPECT_STREQ(robot_rider_table[robot_order[0]].number, "47");
    EXPECT_STREQ(rider_number(rider_slots[1]), "47");
    EXPECT_STRNE(robot_rider_table[robot_order[1]].number, "47");
    EXPECT_STREQ(rider_number(rider_slots[2]), "99");
    EXPECT_STREQ(robot_rider_table[robot_order[2]].number, "99");
    for (int s = 0; s < 3; s++)
        EXPECT_EQ(slot_kind[s], slot_robot);
}

TEST(bike_name_aliases, old_model_names_become_current_ones)
{
    EXPECT_STREQ(current_bike_name("crf250"), "crf250(2008)");
    EXPECT_STREQ(current_bike_name("yz250f"), "yz250f(2008)");
    EXPECT_STREQ(current_bike_name("yz250f_se(2006)"), "yz250f_se(2006)");
}

TEST_F(race_restart_test, the_same_track_is_loaded_again_only_when_asked)
{
    restart({});
    int generation = texture_generation;
    restart({});
    EXPECT_EQ(texture_generation, generation);
    track_reload_pending = 1;
    restart({});
    EXPECT_EQ(texture_generation, generation + 1);
    EXPECT_EQ(track_reload_pending, 0);
    EXPECT_NE(track_folder, nullptr);
}

TEST_F(race_restart_test, a_time_limit_leaves_the_laps_open)
{
    lineup_codes.fill(0);
    restart_race(lineup_codes.data(), 0, 0, 7680, 2, 0);
    EXPECT_EQ(race_time_ticks, 7680);
    EXPECT_EQ(race_extra_laps, 2);
    EXPECT_EQ(race_laps, laps_not_fixed);
    EXPECT_EQ(halfway_lap, laps_not_fixed);
}

TEST_F(race_restart_test, a_time_trial_starts_with_the_own_bike_at_tick_38400)
{
    restart_race(nullptr, 0, 0, 0, 1, 0);
    EXPECT_TRUE(time_trial_active);
    EXPECT_EQ(race_tick, 38400);
    EXPECT_EQ(occupied_slots(), 1);
    EXPECT_EQ(slot_kind[0], slot_local_human);
    EXPECT_EQ(watched_slot, 0);
}

TEST_F(race_restart_test, a_track_that_does_not_load_leaves_no_riders)
{
    restart({{0, lineup_robot}});
    free_track();
    track_folder = nullptr;
    track_list.folders[track_choice.current] = "tracks/missing";
    restart({{0, lineup_robot}});
    track_list.folders[track_choice.current] = "tracks/riverside";
    EXPECT_EQ(track_folder, nullptr);
    EXPECT_EQ(occupied_slots(), 0);
}

} // namespace
