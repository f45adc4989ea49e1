// Race timing on hand-set gate times: the gate lists, the course arithmetic, lap times, the race
// order, the finish, the time limit, half time, missed-gate penalties and the results.
#include <gtest/gtest.h>

#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "support/race_field.h"
#include "terrain/timing_gates.h"

namespace {

// The first lap passes gates 0, 1, 2 and every further lap 3, 0, 1, 2; gate 3 ends no line
// segment. Lap n ends at course position 4n - 2.
int small_course[] = {0, 1, 2, 100003, 0, 1, 2};
// Six gates in the first lap, four in every further one: lap n ends at position 4n + 1.
int long_first_lap[] = {0, 1, 2, 3, 4, 5, 2, 3, 4, 5};

class race_timing_test : public testing::Test {
  protected:
    void SetUp() override
    {
        use_course(small_course, 3, 4, 3, 3);
        race_tick = 0;
        race_start_tick = 0;
        race_laps = 2;
        race_extra_laps = 0;
        race_time_ticks = 0;
        halfway_lap = 1;
        results_written = 0;
        race_order_count = 0;
    }
    void TearDown() override
    {
        for (int slot = 0; slot < rider_slot_count; slot++) {
            rider_slots[slot] = nullptr;
            slot_kind[slot] = slot_local_human;
            remote_rider_tables[slot] = {};
        }
        net_client = {-1, no_slot, no_slot};
        use_course(nullptr, 0, 0, 0, 0);
        gate_count = 0;
        race_tick = race_start_tick = 0;
        race_laps = race_extra_laps = race_time_ticks = halfway_lap = 0;
        results_written = 0;
        race_order_count = 0;
    }
    void use_course(int* sequence, int first, int lap, int first_segments, int lap_segments)
    {
        gate_count = 4;
        gate_sequence = sequence;
        first_lap_entries = first;
        normal_lap_entries = lap;
        first_lap_segments = first_segments;
        normal_lap_segments = lap_segments;
    }
    // A rider in slot with these gate times in course order, -1 for a missed gate.
    rider_state* ride(int slot, const std::vector<int>& ticks, int kind = slot_local_human)
    {
        return field.ride(slot, kind, "", ticks);
    }
    // Evenly spaced gate times: gate i at start + (i + 1) x spacing.
    static std::vector<int> evenly(int gates, int start, int spacing)
    {
        std::vector<int> ticks;
        for (int i = 0; i < gates; i++)
            ticks.push_back(start + (i + 1) * spacing);
        return ticks;
    }
    race_field field;
};

} // namespace

TEST_F(race_timing_test, GateListGrowsWithMissingTimesWithinBounds)
{
    rider_state* r = ride(0, {});
    record_gate_time(r, 3, 500);
    ASSERT_EQ(r->gate_times.count, 4);
    EXPECT_EQ(gate_time(r, 0), -1);
    EXPECT_EQ(gate_time(r, 2), -1);
    EXPECT_EQ(gate_time(r, 3), 500);
    record_gate_time(r, 1, 200);
    EXPECT_EQ(gate_time(r, 1), 200);
    EXPECT_EQ(r->gate_times.count, 4);
    EXPECT_EQ(gate_time(r, 4), -1);
    EXPECT_EQ(gate_time(r, -1), -1);
    EXPECT_EQ(gate_time(r, 1LL << 40), -1);

    // Indices a file or peer makes up are refused before the list grows.
    for (int n : {-1, -70000, max_gate_passes, max_gate_passes + 1, 2147483647})
        record_gate_time(r, n, 9);
    EXPECT_EQ(r->gate_times.count, 4);
    record_gate_time(r, max_gate_passes - 1, 9);
    EXPECT_EQ(r->gate_times.count, max_gate_passes);
    EXPECT_EQ(gate_time(r, max_gate_passes - 1), 9);
    EXPECT_EQ(gate_time(r, 100), -1);
}

TEST_F(race_timing_test, TruncatingClearsTheFinishOnlyWhenGatesGoAndAlwaysTheFall)
{
    struct {
        int passed, cut;
        int count, gates, finished;
    } cases[] = {
        {7, 5, 5, 5, 0},     // gates taken away: no longer finished
        {7, 7, 7, 7, 1},     // nothing taken away: stays finished
        {7, 9, 7, 9, 1},     // the list keeps its length; the progress is set
        {7, 0, 0, 0, 0},     // a restart
        {7, -1, 7, 7, 1},    // refused
        {7, 65537, 7, 7, 1}, // refused
    };
    for (auto& c : cases) {
        rider_state* r = ride(0, evenly(c.passed, 0, 100));
        r->finished = 1;
        r->mishap = 1;
        truncate_gate_times(r, c.cut);
        EXPECT_EQ(r->gate_times.count, c.count) << c.cut;
        EXPECT_EQ(gates_passed(r), c.gates) << c.cut;
        EXPECT_EQ(r->finished, c.finished) << c.cut;
        bool refused = c.cut < 0 || c.cut > max_gate_passes;
        EXPECT_EQ(r->mishap, refused ? 1 : 0) << c.cut;
    }
}

TEST_F(race_timing_test, CourseArithmetic)
{
    struct {
        int passed;
        int sequence_index, laps, gate_in_lap, scored;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {1, 1, 0, 1, 1},
        {2, 2, 0, 2, 2},
        {3, 3, 1, 1, 3}, // lap 1 done; position 3 heads for the unscored gate
        {4, 4, 1, 2, 3},
        {5, 5, 1, 3, 4},
        {6, 6, 1, 4, 5},
        {7, 3, 2, 1, 6},
        {8, 4, 2, 2, 6},
        {10, 6, 2, 4, 8},
        {11, 3, 3, 1, 9},
    };
    for (auto& c : cases) {
        rider_state* r = ride(0, {});
        r->gates_passed = c.passed;
        EXPECT_EQ(course_sequence_index(c.passed), c.sequence_index) << c.passed;
        EXPECT_EQ(lap_and_gate(r), c.laps) << c.passed;
        EXPECT_EQ(gate_in_lap(r), c.gate_in_lap) << c.passed;
        EXPECT_EQ(count_scored_gates(c.passed), c.scored) << c.passed;
    }
    EXPECT_EQ(course_sequence_index(-2), 0);
    EXPECT_EQ(count_scored_gates(-2), 0);
    EXPECT_EQ(last_gate_of_lap(1), 2);
    EXPECT_EQ(last_gate_of_lap(3), 10);

    // A track without timing has no laps at all.
    gate_count = 0;
    rider_state* r = ride(0, evenly(11, 0, 100));
    EXPECT_EQ(course_sequence_index(5), -1);
    EXPECT_EQ(lap_and_gate(r), 0);
    EXPECT_EQ(gate_in_lap(r), 0);
    EXPECT_EQ(lap_time(r, 1), 0.0f);
    EXPECT_EQ(count_scored_gates(11), 0);
}

TEST_F(race_timing_test, LapTimes)
{
    race_start_tick = 1000;
    // Lap 1 ends at position 2, lap 2 at 6, lap 3 at 10.
    rider_state* r = ride(0, {1100, 1200, 1300, 1400, 1500, 1600, 1940, 2000, 2100, 2200, 2300});
    struct {
        int lap;
        float seconds;
    } cases[] = {
        {1, 300 / 128.0f}, // from the start, not from the first gate
        {2, 640 / 128.0f},
        {3, 360 / 128.0f},
        {-1, 360 / 128.0f}, // the last completed lap
        {4, 0},
        {0, 0},
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(lap_time(r, c.lap), c.seconds) << c.lap;
    EXPECT_EQ(best_lap(r), 3);

    // A lap with a missing end has no time.
    record_gate_time(r, 6, -1);
    EXPECT_EQ(lap_time(r, 2), 0.0f);
    EXPECT_EQ(lap_time(r, 3), 0.0f);

    struct {
        std::vector<int> ticks;
        int best;
    } bests[] = {
        {{100, 200, 300}, 0},                              // one lap
        {{100, 200, 300, 400, 500, 600, 700}, 2},          // lap 1 never counts
        {{100, 200, 300, 0, 0, 0, 300, 0, 0, 0, 900}, 3},  // a lap of time 0 gives way
        {{100, 200, 300, 0, 0, 0, 700, 0, 0, 0, 1100}, 2}, // ties keep the earlier
        {{100, 200, 300, 0, 0, 0, 800, 0, 0, 0, 1200, 0, 0, 0, 1500}, 4},
    };
    for (auto& c : bests)
        EXPECT_EQ(best_lap(ride(0, c.ticks)), c.best) << c.ticks.size();
}

TEST_F(race_timing_test, RaceOrderByProgressThenTickThenSlot)
{
    ride(4, {100, 200, 300});
    ride(2, {100, 200, 290});
    ride(7, {100, 200, 290});
    ride(1, {100, 200, 300, 400});
    ride(9, {});
    update_race_order();
    ASSERT_EQ(race_order_count, 5);
    struct {
        int slot, progress, tick;
    } expected[] = {{1, 4, 400}, {2, 3, 290}, {7, 3, 290}, {4, 3, 300}, {9, 0, 0}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(race_order[i].slot, expected[i].slot) << i;
        EXPECT_EQ(race_order[i].progress, expected[i].progress) << i;
        EXPECT_EQ(race_order[i].last_gate_tick, expected[i].tick) << i;
    }

    race_order_entry a = {3, 5, 10}, same = {3, 5, 10};
    struct {
        race_order_entry b;
        int sign;
    } cases[] = {{{8, 4, 1}, -1}, {{0, 6, 90}, 1}, {{0, 5, 11}, -1}, {{0, 5, 9}, 1},
        {{4, 5, 10}, -1}, {{2, 5, 10}, 1}};
    for (auto& c : cases) {
        int r = compare_race_order(&a, &c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.b.slot;
        int back = compare_race_order(&c.b, &a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b.slot;
    }
    EXPECT_EQ(compare_race_order(&a, &same), 0);
}

// With two laps the finish is course position 6; a rider finishes by completing a lap no
// earlier than the leader crossed it.
TEST_F(race_timing_test, RiderFinishesAfterTheLeaderCrossedTheFinish)
{
    ride(0, {100, 200, 300, 400, 500, 600, 1000});
    update_race_order();
    EXPECT_EQ(rider_finished(rider_slots[0]), 1);
    EXPECT_EQ(rider_slots[0]->finished, 1);

    struct {
        std::vector<int> ticks;
        int finished;
    } cases[] = {
        {{110, 210, 310, 410, 510, 610, 1000}, 1}, // level with the leader
        {{110, 210, 310, 410, 510, 610, 999}, 0},  // earlier than the leader
        {{110, 210, 310, 410, 510, 610, -1}, 0},   // finish gate missed
        {{110, 210, 310, 410, 510}, 0},            // its last lap ended at 310
        {{110, 210, 1310, 1410}, 1},               // completed its first lap after the finish
        {{1200, 1300}, 1},                         // no lap yet: its first gate counts
        {{990, 1300}, 0},
        {{}, 0},
    };
    for (auto& c : cases) {
        rider_state* r = ride(1, c.ticks);
        EXPECT_EQ(rider_finished(r), c.finished) << c.ticks.size();
    }
}

TEST_F(race_timing_test, NoFinishBeforeTheLeaderIsThrough)
{
    ride(0, {100, 200, 300, 400, 500, 600});
    rider_state* r = ride(1, {110, 210, 310, 410, 510, 610, 1000});
    race_order[0] = {0, 6, 600};
    race_order_count = 1;
    EXPECT_EQ(rider_finished(r), 0); // the leader has not passed the finish yet

    ride(0, {100, 200, 300, 400, 500, 600, -1});
    race_order[0] = {0, 7, -1};
    EXPECT_EQ(rider_finished(r), 0); // no time for the leader at the finish

    race_order[0].slot = 7; // an empty slot leads
    EXPECT_EQ(rider_finished(r), 0);
    race_order[0].slot = -3;
    EXPECT_EQ(rider_finished(r), 0);

    race_order[0] = {1, 7, 1000};
    gate_count = 0;
    EXPECT_EQ(rider_finished(r), 0);
    gate_count = 4;
    EXPECT_EQ(rider_finished(r), 1);

    // Latched, whatever happens after.
    race_order_count = 0;
    EXPECT_EQ(rider_finished(r), 1);
}

// Without laps the finish is the first gate: whoever passes it after the leader has finished.
TEST_F(race_timing_test, WithoutLapsTheFinishIsTheFirstGate)
{
    race_laps = 0;
    ride(0, {500});
    rider_state* later = ride(1, {520, 700});
    rider_state* earlier = ride(2, {480, 900, 1000, 1100});
    rider_state* none = ride(3, {});
    update_race_order();
    ASSERT_EQ(race_order[0].slot, 2);
    EXPECT_EQ(rider_finished(earlier), 1);
    EXPECT_EQ(rider_finished(later), 1);
    EXPECT_EQ(rider_finished(rider_slots[0]), 1);
    EXPECT_EQ(rider_finished(none), 0);
}

// A ten-minute race with one lap after the one under way when the time runs out: the leader
// completes lap 5 before the limit and lap 6 after it, so the race is 7 laps.
TEST_F(race_timing_test, TimeLimitFixesTheLapsAfterTheLapUnderWay)
{
    race_start_tick = 1792;
    race_time_ticks = 10 * 60 * 128;
    race_extra_laps = 1;
    race_laps = halfway_lap = laps_not_fixed;
    int limit = race_start_tick + race_time_ticks; // 78592
    // Lap n ends at position 4n - 2, at 1792 + (4n - 1) x 3500: lap 5 at 68292, lap 6 at 82292.
    std::vector<int> leader = evenly(40, race_start_tick, 3500);
    std::vector<int> chaser = evenly(40, race_start_tick, 3600);
    struct {
        int tick, leader_gates, chaser_gates;
        int laps;
    } steps[] = {
        {limit - 1, 22, 21, laps_not_fixed}, // time not up yet
        {limit, 22, 21, laps_not_fixed},     // nobody has completed the lap under way
        {82291, 22, 22, laps_not_fixed},
        {82292, 23, 22, 7},  // the leader completes lap 6: one more lap
        {90000, 25, 24, 7},  // stays
        {200000, 40, 40, 7}, // laps past the finish change nothing
    };
    for (auto& s : steps) {
        race_tick = s.tick;
        ride(0, std::vector<int>(leader.begin(), leader.begin() + s.leader_gates));
        ride(1, std::vector<int>(chaser.begin(), chaser.begin() + s.chaser_gates));
        results_written = 0;
        update_race_order();
        EXPECT_EQ(race_laps, s.laps) << s.tick;
    }

    // The finish is the last gate of lap 7, position 26: the leader crossed it at 96292; the
    // chaser finishes with the first lap it completes after that.
    race_tick = 100000;
    ride(0, std::vector<int>(leader.begin(), leader.begin() + 27));
    ride(1, std::vector<int>(chaser.begin(), chaser.begin() + 23)); // lap 6 ends at 84592
    results_written = 0;
    update_race_order();
    EXPECT_EQ(race_laps, 7);
    EXPECT_EQ(rider_finished(rider_slots[0]), 1);
    EXPECT_EQ(rider_finished(rider_slots[1]), 0);
    EXPECT_EQ(results_written, 0);
    ride(1, std::vector<int>(chaser.begin(), chaser.begin() + 27)); // lap 7 ends at 98992
    update_race_order();
    EXPECT_EQ(rider_finished(rider_slots[1]), 1);
    EXPECT_EQ(results_written, 1);
}

// The earliest rider over the lap decides, and a lap completed before the limit raises the laps
// to the next one's end.
// The earliest rider over each lap decides; a lap completed before the limit raises the laps to
// the end of the lap after it, one completed at the limit or later fixes them.
TEST_F(race_timing_test, TimeLimitTakesTheEarliestRiderOverEachLap)
{
    race_time_ticks = 1000;
    race_extra_laps = 2;
    race_tick = 5000;
    const std::vector<int> leader = {100, 200, 300, 400, 500, 600, 990, 1100, 1200, 1300, 1400};
    struct {
        int laps_before;
        std::vector<int> leader, other;
        int laps;
    } cases[] = {
        // Laps end at positions 2, 6, 10: the leader completed lap 2 at 990, lap 3 at 1400.
        {laps_not_fixed, leader, {}, 5},
        // Another rider completed lap 3 before the limit: lap 4 is under way, nobody has
        // completed it, so the laps stay open.
        {laps_not_fixed, leader, {100, 200, 300, 400, 500, 600, 700, 800, 900, 950, 999},
            laps_not_fixed},
        {laps_not_fixed, {100, 200, 300, 400, 500, 600, 1000, 1100, 1200, 1300, 1400}, {}, 4},
        // Lap 1 (the clamped lap) ended after the limit: the race ends 2 laps after it.
        {laps_not_fixed, {1200, 1300, 1400}, {}, 3},
        // Laps set too short for the time are raised.
        {2, leader, {}, 5},
    };
    for (auto& c : cases) {
        race_laps = c.laps_before;
        for (int slot = 0; slot < rider_slot_count; slot++)
            rider_slots[slot] = nullptr;
        ride(0, c.leader);
        if (!c.other.empty())
            ride(1, c.other);
        update_race_order();
        EXPECT_EQ(race_laps, c.laps) << c.laps_before << " " << c.leader[6];
    }
}

TEST_F(race_timing_test, HalfTimeFixesTheHalfwayLap)
{
    race_start_tick = 1000;
    race_time_ticks = 2001;
    ride(0, {1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800}); // 2 laps completed
    struct {
        int halfway_before, tick, halfway_after;
    } cases[] = {
        {laps_not_fixed, 1999, laps_not_fixed},
        {laps_not_fixed, 2000, 3}, // start + 2001 / 2: the lap the leader is on
        {2, 2500, 2},              // fixed already
    };
    for (auto& c : cases) {
        halfway_lap = c.halfway_before;
        race_laps = laps_not_fixed;
        race_tick = c.tick;
        update_race_order();
        EXPECT_EQ(halfway_lap, c.halfway_after) << c.tick;
    }
}

// Gates 4 to 6 missed, gate 7 reached 3 s sooner than the field's average for gates 3 to 7 plus
// one second: 3 s of penalty.
TEST_F(race_timing_test, MissedGatesCostTheTimeGainedOverTheField)
{
    ride(0, evenly(12, 0, 300)); // 1200 ticks from 3 to 7 and from 7 to 11
    ride(1, evenly(12, 0, 250)); // 1000
    rider_state* cutter = ride(2, {100, 200, 300, 400, -1, -1, -1, 400 + 1100 + 128 - 384});
    update_race_order();
    EXPECT_EQ(average_lap_ticks(3, 7), 1100);
    EXPECT_EQ(missed_gate_penalty(cutter), 384);
    EXPECT_EQ(missed_gate_penalty(rider_slots[0]), 0);

    struct {
        std::vector<int> ticks;
        long long penalty;
    } cases[] = {
        {{100, 200, 300, 400, -1, -1, -1, 400 + 1228}, 0}, // as slow as the field
        {{100, 200, 300, 400, -1, -1, -1, 400 + 2000}, 0},
        {{100, 200, 300, 400, -1, -1, -1, -1}, 0}, // no gate reached after the cut
        // Two cuts, each charged; a missed gate 0 is measured from tick 0, where the field's
        // average to gate 1 is (600 + 500) / 2.
        {{-1, 578, 678, 778, -1, -1, -1, 778 + 1228 - 100}, 100 + 100},
    };
    for (auto& c : cases)
        EXPECT_EQ(missed_gate_penalty(ride(2, c.ticks)), c.penalty) << c.ticks.back();
}

TEST_F(race_timing_test, AverageLapTicksOverCleanPassages)
{
    // Lap 2 runs from position 3 to 7, lap 3 from 7 to 11.
    ride(0, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1300});
    ride(1, {100, 250, -1, 400, 500, 600, 700, 900, 1000, 1200, 1300});
    ride(2, {100, 200, 300, 400, 500, 200, 300, 350, 500, 600, 700}); // runs backwards once
    ride(3, {});
    update_race_order();
    struct {
        int s, e, ticks;
    } cases[] = {
        {0, 1, (100 + 150 + 100) / 3},
        {-1, 1, (200 + 250 + 200) / 3}, // from the race's tick 0
        {0, 2, (200 + 200) / 2},        // a missing end
        {0, 3, (300 + 300) / 2},        // a missing gate between
        // Later laps: each rider's average over every lap it rode the stretch in. Rider 0:
        // 400 and 500; rider 1: 500; rider 2 ran backwards.
        {3, 7, (450 + 500) / 2},
        {7, 11, (450 + 500) / 2}, // the same stretch
        {5, 9, (400 + 600 + 400) / 3},
    };
    for (auto& c : cases)
        EXPECT_EQ(average_lap_ticks(c.s, c.e), c.ticks) << c.s << " " << c.e;

    // A spectating client's local riders are left out.
    net_client = {5, 0, no_slot};
    slot_kind[1] = slot_history_driven;
    EXPECT_EQ(average_lap_ticks(0, 1), 150);
    net_client = {-1, no_slot, no_slot};

    for (int slot = 0; slot < 3; slot++)
        rider_slots[slot] = nullptr;
    update_race_order();
    EXPECT_EQ(average_lap_ticks(0, 1), 60 * 128); // nobody rode it: one minute
}

// A rider that cut the first lap short by 95 s, with laps of 40 s: two laps off, 15 s kept. With
// only two laps it cannot lose its first: one lap off, the rest as time.
TEST_F(race_timing_test, ResultsTakePenaltyLapsAndKeepTheRest)
{
    use_course(long_first_lap, 6, 4, 6, 4);
    struct {
        int laps;
        int cutter_progress, cutter_tick, fair_tick;
    } cases[] = {
        {4, 18 - 8, 24328 + 1920, 40200},
        {2, 10 - 4, 14088 + 7040, 27400},
    };
    for (auto& c : cases) {
        race_laps = c.laps;
        results_written = 0;
        int gates = 6 + 4 * (c.laps - 1);
        // The field rode the first lap in 20000 ticks, the cutter in 7968 with four gates
        // missed: 20000 + 128 - 7968 = 12160 ticks (95 s) of penalty.
        std::vector<int> fair = {1000}, cutter = {1000, -1, -1, -1, -1};
        for (int i = 1; i < gates; i++)
            fair.push_back(i <= 5 ? 1000 + 4000 * i : 21000 + 1600 * (i - 5));
        for (int i = 5; i < gates; i++)
            cutter.push_back(8968 + 1280 * (i - 5)); // laps of 5120 ticks, 40 s
        ride(0, fair);
        rider_state* cut = ride(1, cutter);
        update_race_order();
        ASSERT_EQ(results_written, 1) << c.laps;
        EXPECT_EQ(missed_gate_penalty(cut), 12160);
        EXPECT_EQ(race_order[0].slot, 1); // the race order itself has no penalties
        EXPECT_EQ(results_list[0].slot, 0);
        EXPECT_EQ(results_list[0].progress, gates);
        EXPECT_EQ(results_list[0].last_gate_tick, c.fair_tick);
        EXPECT_EQ(results_list[1].slot, 1);
        EXPECT_EQ(results_list[1].progress, c.cutter_progress) << c.laps;
        EXPECT_EQ(results_list[1].last_gate_tick, c.cutter_tick) << c.laps;
    }
}

TEST_F(race_timing_test, OfflineResultsWaitForEveryRiderThenStayFixed)
{
    race_laps = 1; // the finish is position 2
    ride(0, {100, 200, 300});
    ride(1, {150, 250}, slot_robot);
    update_race_order();
    EXPECT_EQ(rider_finished(rider_slots[0]), 1);
    EXPECT_EQ(results_written, 0);

    ride(1, {150, 250, 350}, slot_robot);
    update_race_order();
    ASSERT_EQ(results_written, 1);
    EXPECT_EQ(results_list[0].slot, 0);
    EXPECT_EQ(results_list[1].slot, 1);
    EXPECT_EQ(results_list[1].last_gate_tick, 350);

    // Final: later gate times change neither the race order nor the results.
    ride(1, {150, 250, 350, 360});
    update_race_order();
    EXPECT_EQ(race_order[0].slot, 0);
    EXPECT_EQ(race_order[1].progress, 3);
    EXPECT_EQ(results_list[1].progress, 3);

    // A race without riders has not ended.
    results_written = 0;
    rider_slots[0] = rider_slots[1] = nullptr;
    update_race_order();
    EXPECT_EQ(race_order_count, 0);
    EXPECT_EQ(results_written, 0);
}

// Online the race does not wait for a remote rider silent for a second, nor for the local
// rider of a spectating client.
TEST_F(race_timing_test, OnlineEndTestSkipsSilentAndSpectatingRiders)
{
    race_laps = 1;
    race_tick = 5000;
    struct {
        int socket, client_slot, racing_slot;
        int waiting_kind, newest_state_tick;
        int written;
    } cases[] = {
        {-1, no_slot, no_slot, slot_history_driven, 0, 0}, // offline every rider must finish
        {5, 0, 0, slot_history_driven, 4873, 0},
        {5, 0, 0, slot_history_driven, 4872, 1},                        // one second old
        {5, 1, 1, slot_history_driven, 4872, 0},                        // the client's own slot
        {5, 0, 0, slot_robot, 0, 1}, {5, 0, 0, slot_local_human, 0, 0}, // racing
        {5, 0, no_slot, slot_local_human, 0, 1},                        // spectating
        {-1, 0, no_slot, slot_local_human, 0, 0},                       // no socket: offline
    };
    for (auto& c : cases) {
        net_client = {c.socket, c.client_slot, c.racing_slot};
        results_written = 0;
        ride(0, {100, 200, 300});
        ride(1, {150, 250}, c.waiting_kind);
        remote_rider_tables[1].newest_state_tick = c.newest_state_tick;
        update_race_order();
        EXPECT_EQ(results_written, c.written)
            << c.socket << " " << c.client_slot << " " << c.waiting_kind;
    }
}
