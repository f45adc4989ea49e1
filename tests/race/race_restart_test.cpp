// The race restart on the sample track: who stands in which gate, where, which robot rides
// what, when the track is loaded again, and the race clock it leaves.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bike/personality.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "race/command_line.h"
#include "race/demo_files.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/net_client.h"
#include "race/setup_settings.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/texture_cache.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/sample_race.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

namespace {

// Adds cleanup of the demo and network state to the sample race fixture. Tests point
// demo.file_to_play into a local path string, which is destroyed when the test body returns, so
// TearDown wipes demo to drop that pointer before the next test.
class race_restart_test : public sample_race_test {
  protected:
    void TearDown() override
    {
        close_demo_playback();
        demo = {};
        reset_net_client();
        sample_race_test::TearDown();
    }
};

// A header of three riders on three two-strokes, numbered 31 to 33.
std::string three_rider_demo(const char* first_line)
{
    // The caller supplies the first line, so a test can vary the limit, laps and start. Each rider
    // then takes a bike line, a plate line, a name line and a blank line: for i = 0 these are
    // "kx125||||", "31", "Demo 0" and "".
    std::string text = std::string(first_line) + "\ntracks/riverside\n";
    const char* bikes[] = {"kx125", "yz125", "cr125"};
    for (int i = 0; i < 3; i++)
        text += std::string(bikes[i]) + "||||\n3" + std::to_string(i + 1) + "\nDemo " +
            std::to_string(i) + "\n\n";
    return text;
}

int occupied_slots()
{
    int n = 0;
    // The comparison binds tighter than +=, so each filled slot adds 1 and each null one adds 0.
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
    // Halfway is the lap count halved and rounded up: (5 + 1) / 2 = 3.
    EXPECT_EQ(race_laps, 5);
    EXPECT_EQ(halfway_lap, 3);
    EXPECT_EQ(start_gate_lift[0], 1.0f);
}

TEST_F(race_restart_test, one_human_per_race_and_the_first_one_is_watched)
{
    // Each pair is a slot and its lineup code. The second human, in slot 6, gets no rider at all
    // and the slot's kind falls to slot_history_driven, which leaves slots 2 and 4 as the two
    // occupied ones.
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
    // This restart loads the track first. The next one keeps a track that is already loaded, so
    // the start_position_count of 1 set in between stays in force.
    restart({});
    // Every later rider of a one-gate track stands a row of 10 ft further back.
    start_position_count = 1;
    restart({{0, lineup_robot}, {1, lineup_robot}, {2, lineup_robot}});
    const start_position& gate = start_positions[0];
    // Unit vector in x and z pointing backwards from the gate. At heading 0 it is (0, 1), that is
    // +z, since a bike faces along its own -z.
    float back[2] = {std::sin(gate.heading), std::cos(gate.heading)};
    for (int s = 0; s < 3; s++) {
        ASSERT_NE(rider_slots[s], nullptr);
        EXPECT_FALSE(collide_rider_terrain(rider_slots[s])) << s;
    }
    // Destroys any contact joints the collision checks above put into the shared group, so none
    // are carried into a later physics step.
    dJointGroupEmpty(contact_joint_group);
    const dReal* first = dBodyGetPosition(rider_frame_body(rider_slots[0]));
    for (int s = 1; s < 3; s++) {
        const dReal* p = dBodyGetPosition(rider_frame_body(rider_slots[s]));
        float dx = float(p[0] - first[0]), dz = float(p[2] - first[2]);
        // The dot product with back is the distance behind the first rider, and the cross product
        // on the next line is the sideways offset. The rider in slot 2 must give 20 and 0.
        EXPECT_NEAR(dx * back[0] + dz * back[1], 10.0f * float(s), 1e-3f) << s;
        EXPECT_NEAR(dx * back[1] - dz * back[0], 0.0f, 1e-3f) << s;
    }
}

// The sample track's rows stand 20 ft apart, so the riders the restart puts 10 ft behind the
// places stand between the rows, never on a rider of the row behind.
TEST_F(race_restart_test, twice_as_many_riders_as_start_places_stand_apart)
{
    // The number of start places is known only once the track is loaded, so a plain restart comes
    // before the lineup is sized from it.
    restart({});
    int count = 2 * start_position_count;
    // With no start places the loops below would run zero times and the test would pass without
    // checking a single rider.
    ASSERT_GT(count, 0);
    for (int s = 0; s < count; s++)
        lineup_codes[size_t(s)] = lineup_robot;
    // The arguments used in these tests are the lineup, the demo flag second, the time limit in
    // ticks fourth, the laps fifth and an optional online flag last. A null lineup asks for a time
    // trial instead.
    restart_race(lineup_codes.data(), 0, 0, 0, 3, 0);
    for (int a = 0; a < count; a++) {
        ASSERT_NE(rider_slots[a], nullptr);
        const dReal* p = dBodyGetPosition(rider_frame_body(rider_slots[a]));
        // Stopping at b < a compares each pair once and never a rider with itself. Only x and z
        // count, so a difference in ground height can't hide two bikes that overlap.
        for (int b = 0; b < a; b++) {
            const dReal* q = dBodyGetPosition(rider_frame_body(rider_slots[b]));
            EXPECT_GT(std::hypot(float(p[0] - q[0]), float(p[2] - q[2])), 2.9f) << a << " " << b;
        }
    }
}

TEST_F(race_restart_test, the_gate_drop_lies_13_to_15_seconds_ahead)
{
    for (int i = 0; i < 6; i++) {
        // Six different clock values go in, from 0 to 5000, and the start tick must stay in its
        // range after each, whatever clock the race before left.
        race_tick = 1000 * i;
        restart({});
        // At 128 ticks a second, 1664 is 13 s and 1919 is one tick short of 15 s, so 256 start
        // ticks are possible. The hold of 640 ticks is 5 s.
        EXPECT_GE(race_start_tick, 1664);
        EXPECT_LE(race_start_tick, 1919);
        EXPECT_EQ(start_hold_ticks, 640);
    }
}

// Each restart shuffles the robots into one cycle through all 80 rows.
TEST_F(race_restart_test, robots_take_a_random_cycle_of_the_table)
{
    restart({});
    // A set drops duplicates, so a size equal to the row count means no row is listed twice.
    std::set<int> seen(robot_order, robot_order + robot_row_count);
    EXPECT_EQ(seen.size(), size_t(robot_row_count));
    int length = 0;
    // Follows the order from entry 0 until it leads back to 0. With three rows, {1, 2, 0} visits
    // 1, 2, 0 and gives length 3, while {1, 0, 2} returns after 2 and leaves row 2 out. The walk
    // ends because in a permutation every start leads back to itself.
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
    // The two-stroke class only has to contain "125", so strstr is used, while the four-stroke
    // class must be exactly "250f".
    EXPECT_NE(strstr(rider_bike_class(rider_slots[0]), "125"), nullptr);
    EXPECT_STREQ(rider_bike_class(rider_slots[1]), "250f");
    EXPECT_NE(strstr(rider_bike_class(rider_slots[2]), "125"), nullptr);
}

// A series robot rides the row of its number when that row is still to come; either way it
// keeps its number.
TEST_F(race_restart_test, series_robots_ride_their_own_row_and_keep_their_number)
{
    race_tick = 5;
    // Codes from 1000 up carry the plate: 1047 is number 47. Slot 0 claims row 47, so slot 1 finds
    // it used and rides another row, still with plate 47. Slot 2 then gets row 99. All three slots
    // hold robots, so robot_order can be indexed by slot here.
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

// What each slot gets, and which one is watched, by lineup; a played demo's riders take the
// empty gates.
TEST_F(race_restart_test, lineups_fill_the_slots_as_their_codes_say)
{
    std::string path = temporary_path("three.zrdemo");
    write_whole_file(path, three_rider_demo("ZR06 3 0 3 1792"));
    // E stands only for an expected empty slot and is never compared with slot_kind. Slots past
    // the end of a case's kinds list go unchecked.
    enum { E = -1, H = slot_local_human, D = slot_history_driven, R = slot_robot };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> codes;
        bool demo;
        std::vector<int> kinds; // of slots 0.., E for empty
        int watched;
    } cases[] = {
        {"codes outside the table count as 0", {{0, 7}, {1, -3}, {2, 999}}, false, {R, E, E}, 0},
        {"a remote rider offline counts as 0", {{0, lineup_remote}}, false, {R, E}, 0},
        {"humans in gates 3 and 7", {{2, 1}, {6, 1}}, false, {E, E, H, E, E, E, E}, 2},
        {"a demo alone", {}, true, {D, D, D, E}, 0},
        {"a demo raced by a human in gate 1", {{0, 1}}, true, {H, D, D, D, E}, 0},
        {"a demo around a human in gate 3", {{2, 1}, {3, 2}}, true, {D, D, H, R, D, E}, 2},
    };
    for (const Case& c : cases) {
        // lineup_codes is shared by all cases, so codes from the previous one must be cleared
        // before this case's are set.
        lineup_codes.fill(0);
        for (auto [gate, code] : c.codes)
            lineup_codes[size_t(gate)] = code;
        // demo keeps a bare pointer into path, so path has to outlive the restarts in this loop.
        demo.file_to_play = c.demo ? path.c_str() : nullptr;
        restart_race(lineup_codes.data(), c.demo, 0, 0, 3, 0);
        for (size_t s = 0; s < c.kinds.size(); s++) {
            EXPECT_EQ(rider_slots[s] != nullptr, c.kinds[s] != E) << c.name << " " << s;
            if (c.kinds[s] != E) {
                EXPECT_EQ(slot_kind[s], c.kinds[s]) << c.name << " " << s;
            }
        }
        EXPECT_EQ(watched_slot, c.watched) << c.name;
        if (!c.demo)
            continue;
        // Each demo rider's slot is kept for its ordinal, with its bike, number and name.
        for (int r = 0, s = 0; r < 3; r++, s++) {
            // Finds the slot of the r-th demo rider by skipping slots held by others. In the last
            // case riders 0 and 1 match slots 0 and 1, then rider 2 starts at 2, passes the human
            // and the robot, and lands on 4.
            while (c.kinds[size_t(s)] != D)
                s++;
            EXPECT_EQ(demo_rider_tables[r].slot, s) << c.name;
            EXPECT_STREQ(rider_bike_name(rider_slots[s]), demo_rider_tables[r].bike) << c.name;
            EXPECT_EQ(rider_number(rider_slots[s]), "3" + std::to_string(r + 1)) << c.name;
            // demo_rider_tables is indexed by the rider's ordinal in the file, but
            // remote_rider_tables by the slot it was given. In the last case "Demo 2" is therefore
            // found under index 4.
            EXPECT_STREQ(remote_rider_tables[s].name, ("Demo " + std::to_string(r)).c_str());
        }
    }
}

TEST_F(race_restart_test, a_played_files_limit_laps_and_start_are_the_races)
{
    std::string path = temporary_path("limited.zrdemo");
    struct Case {
        const char* first_line;
        // After the rider count, the first line holds the time limit in ticks, the laps and the
        // start tick. With a limit of 7680 the 4 laps survive only in race_extra_laps, and
        // race_laps becomes laps_not_fixed. The short line keeps the 10 laps passed to the
        // restart, whose halfway lap is 11 / 2 = 5.
        int limit, laps, start;
    } cases[] = {
        {"ZR06 3 7680 4 1700", 7680, 4, 1700}, {"ZR06 3 0 4 1700", 0, 4, 1700},
        {"ZR06 3 0", 0, 10, 1792}, // the restart's laps stay
    };
    for (const Case& c : cases) {
        write_whole_file(path, three_rider_demo(c.first_line));
        demo.file_to_play = path.c_str();
        lineup_codes.fill(0);
        restart_race(lineup_codes.data(), 1, 0, 0, 10, 0);
        EXPECT_EQ(race_time_ticks, c.limit) << c.first_line;
        EXPECT_EQ(race_extra_laps, c.laps) << c.first_line;
        EXPECT_EQ(race_laps, c.limit ? laps_not_fixed : c.laps) << c.first_line;
        EXPECT_EQ(halfway_lap, c.limit ? laps_not_fixed : (c.laps + 1) / 2) << c.first_line;
        EXPECT_EQ(race_start_tick, c.start) << c.first_line;
    }
    // A demo that cannot be opened leaves a race on the Track setting's track.
    demo.file_to_play = "/nonexistent.zrdemo";
    // The demo flag is still set, but without a file the cleared lineup is treated like any empty
    // one: a robot takes slot 0 and the laps passed in apply.
    restart_race(lineup_codes.data(), 1, 0, 0, 10, 0);
    EXPECT_EQ(race_laps, 10);
    EXPECT_EQ(slot_kind[0], slot_robot);
}

TEST_F(race_restart_test, the_watched_human_gets_the_bike_setup_and_practice_robots_test)
{
    // The slider and launch.practice are globals that outlive the test, so both are put back
    // straight after the restart, before any check.
    float saved = float(leveling_slider.value);
    leveling_slider.value = 55;
    launch.practice = 1;
    restart({{0, lineup_robot}, {1, lineup_human}});
    launch.practice = 0;
    leveling_slider.value = saved;
    EXPECT_EQ(rider_slots[1]->leveling, 55.0f);
    EXPECT_NE(rider_slots[0]->leveling, 55.0f);
    EXPECT_STREQ(personality_table[rider_slots[0]->personality_index].name, "tester");
    restart({{0, lineup_robot}});
    EXPECT_STRNE(personality_table[rider_slots[0]->personality_index].name, "tester");
}

// Online the server's track, start tick and riders; the own rider in its racing slot's gate, the
// remote riders behind every start gate.
TEST_F(race_restart_test, an_online_restart_takes_the_servers_race)
{
    // Loads the track offline first. The server then names the same one, so the online restart
    // should keep it and leave texture_generation, which rises with each load, unchanged.
    restart({});
    int generation = texture_generation;
    net_client.server_track = "tracks/riverside";
    net_client.server_start_tick = 1234;
    net_client.racing_slot = 3;
    for (int s : {1, 3, 4}) {
        remote_rider_tables[s].bike = s == 3 ? "kx125" : "yz125";
        remote_rider_tables[s].number[0] = '4';
        // The plates become 41, 43 and 44, matching the std::to_string(40 + s) used in the checks
        // below.
        remote_rider_tables[s].number[1] = char('0' + s);
        remote_rider_tables[s].name = s == 3 ? "Me" : "Peer";
    }
    lineup_codes.fill(0);
    lineup_codes[1] = lineup_remote;
    lineup_codes[3] = lineup_human;
    lineup_codes[4] = lineup_remote;
    restart_race(lineup_codes.data(), 0, 0, 0, 3, 0, 1);
    EXPECT_EQ(texture_generation, generation);
    EXPECT_EQ(race_start_tick, 1234);
    // An online race holds the terrain's edit lock.
    EXPECT_EQ(active_terrain->edit_lock, 1);
    EXPECT_EQ(watched_slot, 3);
    EXPECT_EQ(slot_kind[3], slot_local_human);
    EXPECT_STREQ(rider_bike_name(rider_slots[3]), "kx125");
    EXPECT_STREQ(rider_number(rider_slots[3]), "43");
    for (int s : {1, 4}) {
        EXPECT_EQ(slot_kind[s], slot_history_driven);
        EXPECT_STREQ(rider_number(rider_slots[s]), std::to_string(40 + s).c_str());
    }
    EXPECT_STREQ(remote_rider_tables[4].name, "Peer");
    // The own rider stands at its gate; the remote ones behind all 24, the racing slot's place
    // left out of their count.
    rider_state* probe = create_rider_state("kx125", 10, "1", nullptr, nullptr, nullptr, nullptr);
    // Returns the horizontal distance from the rider in slot s to start place i, found by setting
    // the probe bike down there. The remainder of i picks the gate and the quotient the row, 10 ft
    // apart, with a fixed 0.625 ft added. Place 3 is thus 0.625 ft behind gate 3, and place n is
    // 10.625 ft behind gate 0.
    auto at_place = [&](int s, int i) {
        const start_position& gate = start_positions[i % start_position_count];
        float q = float(i / start_position_count) + 0.0625f;
        place_on_ground(probe, gate.position[0] + 10 * q * std::sin(gate.heading),
            gate.position[2] + 10 * q * std::cos(gate.heading), gate.heading);
        const dReal* a = dBodyGetPosition(rider_frame_body(rider_slots[s]));
        const dReal* b = dBodyGetPosition(rider_frame_body(probe));
        return std::hypot(float(a[0] - b[0]), float(a[2] - b[2]));
    };
    int n = start_position_count;
    EXPECT_LT(at_place(3, 3), 0.01f);
    EXPECT_LT(at_place(1, n), 0.01f);
    // Slot 4 holds the second remote rider, so it gets place n + 1; counting the racing slot 3
    // would have pushed it to n + 2.
    EXPECT_LT(at_place(4, n + 1), 0.01f);
    // The probe sits in no slot, so the test owns it and must free it itself. The joint group is
    // emptied as well, for contacts made while placing it.
    free_rider_state(probe);
    dJointGroupEmpty(contact_joint_group);
    // A modified terrain is loaded again for an online race.
    active_terrain->modified = 1;
    restart_race(lineup_codes.data(), 0, 0, 0, 3, 0, 1);
    EXPECT_EQ(texture_generation, generation + 1);
}

// The game data holds every texture the robot table names.
TEST_F(race_restart_test, robots_wear_the_graphics_of_their_rows)
{
    lineup_codes.fill(0);
    for (int s = 0; s < robot_row_count; s++)
        lineup_codes[size_t(s)] = lineup_robot;
    // As many robots as the table has rows means each row is used once, so slot s rides row
    // robot_order[s].
    restart_race(lineup_codes.data(), 0, 0, 0, 3, 0);
    for (int s = 0; s < robot_row_count; s++) {
        ASSERT_NE(rider_slots[s], nullptr) << s;
        const robot_rider& row = robot_rider_table[robot_order[s]];
        const char* wanted[] = {
            row.rider_texture, row.head_texture, row.bike_texture, row.wheel_texture};
        const char* worn[] = {riding_gear_texture_name(rider_slots[s]),
            helmet_texture_name(rider_slots[s]), bike_texture_name(rider_slots[s]),
            wheel_texture_name(rider_slots[s])};
        // Both arrays list rider, head, bike and wheel in the same order, so they can be compared
        // by index. A null name in the row asks for no particular texture and is skipped.
        for (int i = 0; i < 4; i++) {
            if (wanted[i]) {
                EXPECT_STREQ(worn[i], wanted[i]) << row.number << " " << i;
            }
        }
    }
}

TEST(bike_name_aliases, old_model_names_become_current_ones)
{
    EXPECT_STREQ(current_bike_name("crf250"), "crf250(2008)");
    EXPECT_STREQ(current_bike_name("yz250f"), "yz250f(2008)");
    // A name that already carries its year passes through unchanged.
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
    // The load uses up the request, so a further restart would keep the track.
    EXPECT_EQ(track_reload_pending, 0);
    EXPECT_NE(track_folder, nullptr);
}

TEST_F(race_restart_test, a_time_limit_leaves_the_laps_open)
{
    lineup_codes.fill(0);
    // 7680 ticks are 60 s. The 2 laps are kept as race_extra_laps, while the lap count and halfway
    // lap stay open.
    restart_race(lineup_codes.data(), 0, 0, 7680, 2, 0);
    EXPECT_EQ(race_time_ticks, 7680);
    EXPECT_EQ(race_extra_laps, 2);
    EXPECT_EQ(race_laps, laps_not_fixed);
    EXPECT_EQ(halfway_lap, laps_not_fixed);
}

TEST_F(race_restart_test, the_most_laps_a_series_may_ask_for_have_a_halfway_lap)
{
    lineup_codes.fill(0);
    restart_race(lineup_codes.data(), 0, 0, 0, INT_MAX, 0);
    EXPECT_EQ(race_laps, INT_MAX);
    // INT_MAX is 2147483647, and half of it rounded up is 1073741824, or 1 << 30. Computing (laps
    // + 1) / 2 in int would overflow here, so the halving must not add first.
    EXPECT_EQ(halfway_lap, 1 << 30);
}

TEST_F(race_restart_test, a_time_trial_starts_with_the_own_bike_at_tick_38400)
{
    // The null lineup selects the time trial, and its clock starts at 38400 ticks, 300 s, rather
    // than at 0.
    restart_race(nullptr, 0, 0, 0, 1, 0);
    EXPECT_TRUE(time_trial_active);
    EXPECT_EQ(race_tick, 38400);
    EXPECT_EQ(occupied_slots(), 1);
    EXPECT_EQ(slot_kind[0], slot_local_human);
    EXPECT_EQ(watched_slot, 0);
    // Two gates before the end of the first lap, facing along that gate.
    int i = first_lap_entries - 2;
    ASSERT_GT(i, 0);
    // The rider is credited with the gates before its starting point, as if it had ridden the lap
    // up to there.
    EXPECT_EQ(gates_passed(rider_slots[0]), i);
    // A sequence entry can be a gate index with gate_no_segment added; the remainder gives the
    // plain index into gate_list.
    const gate& g = gate_list[gate_sequence[i] % gate_no_segment];
    const dReal* p = dBodyGetPosition(rider_frame_body(rider_slots[0]));
    EXPECT_LT(std::hypot(float(p[0]) - g.position[0], float(p[2]) - g.position[2]), 4.0f);
    dVector3 forward;
    // Turns the bike's own forward axis, -z, into world coordinates. For a unit gate direction, a
    // dot product above 0.99 allows about 8 degrees of error.
    dBodyVectorToWorld(rider_frame_body(rider_slots[0]), 0, 0, -1, forward);
    EXPECT_GT(forward[0] * g.direction[0] + forward[2] * g.direction[2], 0.99);
    // The flag is global and would otherwise still be set for later tests.
    time_trial_active = 0;
}

TEST_F(race_restart_test, a_track_that_does_not_load_leaves_no_riders_and_no_lines)
{
    // A working race comes first, so there are riders and lines for the failed load to clear away.
    restart({{0, lineup_robot}});
    ASSERT_NE(line_library, nullptr);
    EXPECT_EQ(line_segment_count, first_lap_segments + normal_lap_segments);
    // With the track freed and track_folder null, the next restart has to load from the chosen
    // folder instead of keeping the track it had.
    free_track();
    track_folder = nullptr;
    track_list.folders[track_choice.current] = "tracks/missing";
    restart({{0, lineup_robot}});
    // The folder list is shared, so the real entry goes back as soon as the failing restart is
    // done.
    track_list.folders[track_choice.current] = "tracks/riverside";
    EXPECT_EQ(track_folder, nullptr);
    EXPECT_EQ(occupied_slots(), 0);
    EXPECT_EQ(line_library, nullptr);
}

} // namespace
