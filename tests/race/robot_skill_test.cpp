// Robots on the sample track through the real restart and world step, on the seed lines the data
// program learnt: a lone robot from the back of the start gates, and each skill's lap.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "support/line_fixture.h"
#include "support/sample_race.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "tools/seed_lines.h"

namespace {

class lone_robot : public sample_race_test {
  protected:
    void TearDown() override
    {
        line_skill = -1;
        sample_race_test::TearDown();
    }
    // A lone robot of the skill in start place slot, the restart seeded by seed.
    rider_state* start(int slot, int skill, int laps, int seed)
    {
        lineup_codes.fill(0);
        lineup_codes[size_t(slot)] = lineup_robot;
        race_tick = seed;
        restart_race(lineup_codes.data(), 0, 0, 0, laps, skill);
        return rider_slots[slot];
    }
    // Seconds from the drop to the first gate; -1 when it is not there 20 s after the drop.
    double first_gate_seconds(int slot, int skill, int seed)
    {
        rider_state* r = start(slot, skill, 1, seed);
        while (r->gates_passed < 1 && race_tick < race_start_tick + 20 * ticks_per_second)
            step_world();
        return r->gates_passed < 1 ? -1 : (gate_time(r, 0) - race_start_tick) * tick_length;
    }
};

// The start line's wait stands at the place of the rider who rode it, in the first row: a robot
// further back rides up to it and on, as a first-row robot of its column does.
TEST_F(lone_robot, FromTheThirdAndTheBackRowReachesTheFirstGateWithinTwoSecondsOfTheFirstRow)
{
    struct start_case {
        int slot, first_row_slot;
    };
    // Gate 19 of the page is in the third row, the sample track's last, 40 ft back; gate 37, past
    // the track's 24 places, stands 10 ft behind gate 13, 30 ft back.
    const start_case cases[] = {{18, 2}, {36, 4}};
    for (int skill = 0; skill < line_skill_count; skill++)
        for (const start_case& c : cases)
            for (int seed : {11, 4000}) {
                SCOPED_TRACE(testing::Message()
                    << "skill " << skill << " slot " << c.slot << " seed " << seed);
                double front = first_gate_seconds(c.first_row_slot, skill, seed);
                double back = first_gate_seconds(c.slot, skill, seed);
                ASSERT_GT(front, 0);
                ASSERT_GT(back, 0);
                EXPECT_LT(back, front + 2);
            }
}

// New Race's default lineup with its Human gate empty: five robots in the third row. Over six
// seeds they leave the gate together: of the thirty, at least twenty-eight pass the first gate
// within 2 s of the first of their race (one held up in the crowd may lose more), and none
// misses it.
TEST_F(lone_robot, TheDefaultLineupFromTheThirdRowReachesTheFirstGateTogether)
{
    const int slots[] = {18, 20, 21, 22, 23};
    int together = 0;
    for (int seed : {11, 4000, 90001, 7, 123, 555}) {
        SCOPED_TRACE(seed);
        lineup_codes.fill(0);
        for (int s : slots)
            lineup_codes[size_t(s)] = lineup_robot;
        race_tick = seed;
        restart_race(lineup_codes.data(), 0, 0, 0, 1, 0);
        while (race_tick < race_start_tick + 20 * ticks_per_second)
            step_world();
        std::vector<int> at;
        for (int s : slots) {
            ASSERT_GE(rider_slots[s]->gates_passed, 1) << s;
            at.push_back(gate_time(rider_slots[s], 0));
            EXPECT_GT(at.back(), race_start_tick) << s;
        }
        int first = *std::min_element(at.begin(), at.end());
        for (int t : at)
            together += (t - first) * tick_length < 2;
    }
    EXPECT_GE(together, 28);
}

// A lone robot of each skill, over three seeds: the middle of its laps 2 to 4 lies within 10 %
// of that skill's seed lap, and Expert laps faster than Amateur, Amateur faster than Novice.
// The sanitizer build's robots ride other laps (as the crowded starts of robot_race_test show);
// the lap figures belong to the plain build.
TEST_F(lone_robot, EachSkillLapsNearItsSeedLapAndTheFasterSkillLapsFaster)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the lap figures are the plain build's";
#endif
    for (int seed : {11, 4000, 90001}) {
        double middle[line_skill_count] = {};
        for (int skill = 0; skill < line_skill_count; skill++) {
            SCOPED_TRACE(testing::Message() << "skill " << skill << " seed " << seed);
            rider_state* r = start(0, skill, 4, seed);
            double seed_seconds = seed_lap_seconds(first_lap_segments, normal_lap_segments, 0);
            while (!r->finished && race_tick < race_start_tick + 400 * ticks_per_second)
                step_world();
            std::vector<double> laps;
            for (int lap = 2; lap <= 4; lap++)
                laps.push_back(lap_time(r, lap));
            std::sort(laps.begin(), laps.end());
            ASSERT_GT(laps[0], 0);
            middle[skill] = laps[1];
            EXPECT_GT(middle[skill], 0.9 * seed_seconds);
            EXPECT_LT(middle[skill], 1.1 * seed_seconds);
        }
        EXPECT_LT(middle[2], middle[1]) << seed;
        EXPECT_LT(middle[1], middle[0]) << seed;
    }
}

} // namespace
