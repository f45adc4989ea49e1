// The time trial on the sample track, gates passed through the world step's detector seam: the
// first completed lap makes the ghost, a faster one replaces it, a slower one or one with a
// missed gate leaves it, the ghost plays at its offset, and the copy is whole or nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/demo_files.h"
#include "race/gate_progress.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/state_history.h"
#include "race/time_trial.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/texture_fixture.h"
#include "terrain/object_grid.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

// The gates each slot's rider crosses during the coming step.
std::set<int> crossing[rider_slot_count];

// As the detector does: the next gate of the course, or one of the two after it (the skipped
// ones then missing), when the rider crossed it this tick.
void detect_crossings(rider_state* rider)
{
    const std::set<int>& crossed = crossing[rider->slot];
    for (size_t n = 0; n < crossed.size(); n++) {
        bool passed = false;
        for (int ahead = 0; ahead < 3 && !passed; ahead++) {
            int at = gates_passed(rider) + ahead;
            int entry = gate_sequence[course_sequence_index(at)];
            if (!crossed.count(entry % gate_no_segment))
                continue;
            record_gate_time(rider, at, race_tick);
            rider->gates_passed = at + 1;
            passed = true;
        }
        if (!passed)
            return;
    }
}

class time_trial_test : public demo_race_test {
  protected:
    std::string fast_lap() { return user_folder + "tracks/riverside/fastlap.zrdemo"; }
    void SetUp() override
    {
        demo_race_test::SetUp();
        gate_detector = detect_crossings;
        restart_race(nullptr, 0, 1, 0, 1, 0);
    }
    void TearDown() override
    {
        gate_detector = track_gate_progress;
        for (std::set<int>& c : crossing)
            c.clear();
        demo_race_test::TearDown();
    }
    void step_crossing(int slot, std::set<int> gates)
    {
        crossing[slot] = gates;
        step_world();
        crossing[slot].clear();
    }
    void ride(int ticks)
    {
        for (int t = 0; t < ticks; t++)
            step_world();
    }
    // Gates 1 to 7 and then the finish, 0: one lap of the course after the first.
    void ride_lap(int ticks, std::set<int> gates = {1, 2, 3, 4, 5, 6, 7})
    {
        ride(ticks - 2);
        step_crossing(0, gates);
        step_crossing(0, {0});
    }
};

TEST_F(time_trial_test, the_start_gates_lie_flat_across_the_lap)
{
    // The attempt runs far past the gates' swing: raised, they would stay up for good.
    ASSERT_GT(race_tick, race_start_tick + 10 * 128);
    ASSERT_GT(start_position_count, 0);
    for (int p = 0; p < start_position_count; p++) {
        EXPECT_EQ(start_gate_lift[p], 0.0f) << p;
        const track_object* gate = get_track_object(start_positions[p].object_index);
        float o[9];
        ground_orientation_at(o, gate->x, gate->z, gate->heading);
        for (int i = 0; i < 9; i++)
            EXPECT_FLOAT_EQ(gate->orientation[i], o[i]) << p << " " << i;
    }
    ride(64);
    EXPECT_EQ(start_gate_lift[0], 0.0f);
}

TEST_F(time_trial_test, the_fastest_lap_rides_along_as_the_ghost)
{
    rider_state* own = rider_slots[0];
    ASSERT_EQ(gates_passed(own), first_lap_entries - 2);
    ASSERT_FALSE(file_exists(fast_lap()));
    // Riding through the first lap's last gates ends the run-up: without a ghost the first
    // completed lap becomes it.
    step_crossing(0, {7});
    step_crossing(0, {0});
    int attempt_start = race_tick;
    EXPECT_TRUE(file_exists(fast_lap()));
    EXPECT_EQ(last_lap_ticks, 0);
    EXPECT_EQ(gates_passed(own), first_lap_entries); // the finish counts again for the new lap
    EXPECT_EQ(gate_time(own, first_lap_entries - 1), attempt_start);
    ASSERT_NE(rider_slots[1], nullptr);
    EXPECT_EQ(slot_kind[1], slot_history_driven);

    // A timed lap: faster than none, so it becomes the ghost.
    ride_lap(300);
    EXPECT_EQ(last_lap_ticks, 299);
    EXPECT_EQ(best_lap_ticks, 299);
    std::string fastest = read_whole_file(fast_lap());
    parsed_demo file = parse_demo(fastest);
    ASSERT_FALSE(file.blocks.empty());
    EXPECT_EQ(file.header_lines[0].substr(0, 7), "ZR06 1 ");
    EXPECT_EQ(file.blocks.front().tick, uint32_t(attempt_start));
    EXPECT_EQ(file.blocks.back().tick, uint32_t(attempt_start + 300));

    // The ghost plays the lap from the attempt's start.
    int next_start = race_tick;
    step_crossing(1, {0});
    ASSERT_NE(rider_slots[1], nullptr);
    EXPECT_EQ(demo.tick_offset, next_start - attempt_start);
    std::vector<demo_entry> first = block_entries(file.blocks.front());
    bool found = false;
    for (int p = 0; p < history_length; p++)
        found = found || state_history.tick[1][p] == int(first[0].tick) + demo.tick_offset;
    EXPECT_TRUE(found);

    // The ghost finishes its lap before the own bike: the slower lap leaves the file.
    ride(297);
    step_crossing(1, {1, 2, 3, 4, 5, 6, 7});
    step_crossing(1, {0});
    EXPECT_EQ(best_lap_ticks, 299);
    ride_lap(100);
    EXPECT_EQ(last_lap_ticks, 399);
    EXPECT_EQ(best_lap_ticks, 299);
    EXPECT_EQ(read_whole_file(fast_lap()), fastest);

    // A lap that missed gate 4 has no time and does not replace the ghost, fast as it is.
    ride_lap(100, {1, 2, 3, 5, 6, 7});
    EXPECT_EQ(gate_time(own, first_lap_entries + 3), -1);
    EXPECT_EQ(last_lap_ticks, 0);
    EXPECT_EQ(read_whole_file(fast_lap()), fastest);
}

TEST_F(time_trial_test, a_failed_copy_keeps_the_ghost_and_leaves_nothing_beside_it)
{
    step_crossing(0, {7});
    step_crossing(0, {0});
    ride_lap(300);
    std::string fastest = read_whole_file(fast_lap());
    ASSERT_GT(fastest.size(), 2000u);
    std::string folder = user_folder + "tracks/riverside";
    std::set<std::string> names = names_in(folder);
    // A faster lap ending on a full disk: the copy of its file fails.
    ride(198);
    step_crossing(0, {1, 2, 3, 4, 5, 6, 7});
    with_file_size_limit(1000, [&] { step_crossing(0, {0}); });
    EXPECT_EQ(last_lap_ticks, 199);
    EXPECT_EQ(read_whole_file(fast_lap()), fastest);
    EXPECT_EQ(names_in(folder), names);
}

// A lap that should become the ghost but cannot take the fast lap's place (a folder stands
// there): the player is told which file and why.
TEST_F(time_trial_test, a_fast_lap_that_cannot_be_kept_says_so)
{
    std::filesystem::create_directories(fast_lap());
    int mark = console_ring.next_line;
    step_crossing(0, {7});
    step_crossing(0, {0});
    EXPECT_EQ(console_text_since(mark),
        "Fast lap not kept: fastlap.zrdemo: fastlap.zrdemo is in the way (in " + user_folder +
            "tracks/riverside/)");
}

// A faster lap whose recording a full disk cut half way (the disk has room again by the lap's
// end): the ghost stays the whole lap it was, not the part of one.
TEST_F(time_trial_test, a_lap_cut_by_a_full_disk_never_becomes_the_ghost)
{
    step_crossing(0, {7});
    step_crossing(0, {0});
    ride_lap(300);
    std::string fastest = read_whole_file(fast_lap());
    ASSERT_GT(fastest.size(), 2000u);
    with_file_size_limit(1000, [&] { ride(100); });
    ASSERT_EQ(demo.recording, nullptr);
    ASSERT_TRUE(demo.recording_cut);
    ride(98);
    step_crossing(0, {1, 2, 3, 4, 5, 6, 7});
    step_crossing(0, {0});
    EXPECT_EQ(last_lap_ticks, 199);
    EXPECT_EQ(best_lap_ticks, 199);
    EXPECT_TRUE(read_whole_file(fast_lap()) == fastest); // no dump of two files on a failure
}

// The own bike finishing its lap while the ghost is still on its way: the ghost of the new
// attempt rides from its start without the old one's later states in between.
TEST_F(time_trial_test, a_ghost_beaten_mid_lap_rides_on_without_jumping)
{
    rider_state* own = rider_slots[0];
    step_crossing(0, {7});
    step_crossing(0, {0});
    launch_rider(own, 40);
    ride_lap(300); // ridden at speed, this lap is the ghost
    ASSERT_EQ(best_lap_ticks, 299);
    ride_lap(100); // the ghost had a third of its lap done
    ASSERT_EQ(best_lap_ticks, 99);
    ASSERT_NE(rider_slots[1], nullptr);
    const dReal* p = dBodyGetPosition(rider_slots[1]->frame);
    double last[3] = {p[0], p[1], p[2]}, longest = 0;
    for (int t = 0; t < 90; t++) {
        step_world();
        p = dBodyGetPosition(rider_slots[1]->frame);
        double d = std::hypot(p[0] - last[0], p[1] - last[1], p[2] - last[2]);
        longest = std::max(longest, d);
        last[0] = p[0];
        last[1] = p[1];
        last[2] = p[2];
    }
    EXPECT_LT(longest, 1.0) << "ft in one tick";
}

// A new attempt's ghost stands at its lap's first state before the next frame is drawn: where
// the own bike began the lap it rides, not where its bike was made.
TEST_F(time_trial_test, a_new_ghost_stands_at_its_laps_start_at_once)
{
    rider_state* own = rider_slots[0];
    step_crossing(0, {7});
    step_crossing(0, {0});
    const dReal* p = dBodyGetPosition(own->frame);
    double began[3] = {p[0], p[1], p[2]};
    ride_lap(300);
    ASSERT_NE(rider_slots[1], nullptr);
    p = dBodyGetPosition(rider_slots[1]->frame);
    EXPECT_LT(std::hypot(p[0] - began[0], p[1] - began[1], p[2] - began[2]), 0.1)
        << p[0] << " " << p[1] << " " << p[2];
}

TEST_F(time_trial_test, an_attempt_starts_with_the_own_bike_alone)
{
    step_crossing(0, {7});
    step_crossing(0, {0});
    ASSERT_NE(rider_slots[1], nullptr);
    start_time_trial();
    EXPECT_EQ(rider_slots[1], nullptr);
    EXPECT_EQ(slot_kind[1], slot_history_driven);
    EXPECT_EQ(demo.playback, nullptr);
    EXPECT_EQ(demo.recording, nullptr);
    EXPECT_EQ(gates_passed(rider_slots[0]), first_lap_entries - 2);
    EXPECT_EQ(last_lap_ticks, 0);
}

} // namespace
