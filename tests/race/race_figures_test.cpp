// The race figures shared by the HUD, the camera view and the results: gaps between race-order
// entries, the first listed rider's laps and race times split for showing.
#include <gtest/gtest.h>

#include <vector>

#include "race/race_figures.h"
#include "bike/race_clock.h"
#include "support/race_field.h"
#include "terrain/timing_gates.h"

namespace {

class race_figures_test : public testing::Test {
  protected:
    small_course course;
    race_field field;
};

TEST_F(race_figures_test, GapsAgainstTheRiderAheadAndTheLeadersLead)
{
    field.ride(0, slot_robot, "1", {100, 200, 300, 400, 500});
    field.ride(1, slot_robot, "2", {110, 230, 330, 460});
    field.ride(2, slot_robot, "3", {120, 260, 390, 480});
    field.ride(3, slot_robot, "4", {130, -1});
    field.ride(4, slot_robot, "5", {});
    field.order({0, 1, 2, 3, 4});
    int saved_tick = race_tick;
    race_tick = 600;
    struct {
        int i;
        int gap;
    } cases[] = {
        {0, 60},  // the leader's lead over the second, at the last gate both passed (3)
        {1, -60}, // behind the leader at gate 3
        {2, -20}, // level on gates with the rider ahead: their last gate ticks
        {3, 0},   // a missing time at the gate both passed gives no gap
        {4, -470}, // through no gate yet: behind by the time since the rider ahead passed the first
        {5, 0},    // not listed
        {-1, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(listed_gap_ticks(race_order, race_order_count, c.i), c.gap) << c.i;
    race_tick = saved_tick;
    // Against the first listed entry, as the ticker shows it.
    EXPECT_EQ(gap_ticks(race_order[2], race_order[0]), -80);
    // Alone on the course: no gap.
    field.order({0});
    EXPECT_EQ(listed_gap_ticks(race_order, race_order_count, 0), 0);
    // Nobody through a gate yet.
    field.ride(0, slot_robot, "1", {});
    field.ride(1, slot_robot, "2", {});
    field.order({0, 1});
    EXPECT_EQ(listed_gap_ticks(race_order, race_order_count, 0), 0);
}

// A rider first through a gate that crashes and is passed before its next gate is behind: its
// gap is never a lead, nor is the passing rider's lead over it negative.
TEST_F(race_figures_test, APassedRiderTrailsByTheTimeSinceTheOtherPassedItsNextGate)
{
    int saved_tick = race_tick;
    race_tick = 900;
    field.ride(0, slot_robot, "1", {100, 200, 300, 400});
    field.ride(1, slot_robot, "2", {110, 140}); // through gate 1 first, stuck since
    field.ride(2, slot_robot, "3", {120, 150, 500});
    field.order({0, 2, 1});
    struct {
        int i;
        int gap;
    } cases[] = {
        {0, 200}, // the leader's lead at gate 2, the last both passed, as before
        {1, -200},
        {2, -400}, // rider 3 went through gate 2 at 500; rider 2 has not reached it by 900
    };
    for (auto& c : cases)
        EXPECT_EQ(listed_gap_ticks(race_order, race_order_count, c.i), c.gap) << c.i;
    // The passing rider's lead over the stuck one, and the ticker's gap to the leader.
    EXPECT_EQ(gap_ticks(race_order[1], race_order[2]), 400);
    EXPECT_EQ(gap_ticks(race_order[2], race_order[0]), -600);
    race_tick = saved_tick;
}

TEST_F(race_figures_test, LeaderLapsNeedAListedRiderAndACourseWithLaps)
{
    field.ride(0, slot_robot, "1", std::vector<int>(7, 100));
    field.order({0});
    EXPECT_EQ(leader_laps_completed(race_order, race_order_count), 2);
    EXPECT_EQ(leader_laps_completed(race_order, 0), 0);
    // A track with cameras and no gates: no lap is ever completed.
    gate_count = first_lap_entries = normal_lap_entries = 0;
    EXPECT_EQ(leader_laps_completed(race_order, race_order_count), 0);
    gate_count = 4;
    first_lap_entries = 3;
    EXPECT_EQ(leader_laps_completed(race_order, race_order_count), 0);
}

TEST(race_time_test, SplitIntoMinutesSecondsAndMilliseconds)
{
    struct {
        double seconds;
        int minutes, whole, ms;
    } cases[] = {
        {0, 0, 0, 0},
        {59.9999, 0, 59, 999},
        {60, 1, 0, 0},
        {83.4567, 1, 23, 456},
        {3599.0, 59, 59, 0},
        {7384.25, 123, 4, 250},
        {1.0 / 128, 0, 0, 7}, // cut, not rounded
        {0.0 / 0.0, 0, 0, 0},
    };
    for (auto& c : cases) {
        race_clock t = split_race_time(c.seconds);
        EXPECT_EQ(t.minutes, c.minutes) << c.seconds;
        EXPECT_EQ(t.seconds, c.whole) << c.seconds;
        EXPECT_EQ(t.milliseconds, c.ms) << c.seconds;
    }
}

} // namespace
