// Robots-only races on the sample track through the real restart and world step, over a table of
// seeded fields of 5 to 24 robots at every skill: every race ends with its results, and no robot
// goes 40 s without a gate. The whole table takes many minutes: it runs with
// TARNEL_ROBOT_FIELDS=all in the environment; otherwise a slice of it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/line_files.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "support/sample_race.h"
#include "terrain/tick_length.h"

namespace {

constexpr int field_count = 63;
// The cases that run without the switch: a field of five of each skill, and fields of each skill
// that went over a minute without a gate or never ended before robots that get nowhere were put
// back on their lines.
const int slice[] = {0, 20, 40, 6, 15, 23, 58};

struct field {
    int robots, skill, seed;
};

field field_of(int i) { return {5 + (i * 7) % 20, i % 3, 1000 + 7919 * i}; }

class robot_field : public sample_race_test, public testing::WithParamInterface<int> {
  protected:
    void TearDown() override
    {
        line_skill = -1;
        sample_race_test::TearDown();
    }
};

// The sanitizer build's robots ride other races; the figures are the plain build's.
TEST_P(robot_field, EndsWithItsResultsAndNoRobotGoesFortySecondsWithoutAGate)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the race figures are the plain build's";
#endif
    const char* all = std::getenv("TARNEL_ROBOT_FIELDS");
    bool whole_table = all && std::strcmp(all, "all") == 0;
    if (!whole_table && std::find(std::begin(slice), std::end(slice), GetParam()) == std::end(slice))
        GTEST_SKIP() << "TARNEL_ROBOT_FIELDS=all runs the whole table";
    field f = field_of(GetParam());
    SCOPED_TRACE(testing::Message() << f.robots << " robots, skill " << f.skill << ", seed " << f.seed);
    lineup_codes.fill(0);
    for (int s = 0; s < f.robots; s++)
        lineup_codes[size_t(s)] = lineup_robot;
    race_tick = f.seed;
    restart_race(lineup_codes.data(), 0, 0, 0, 2, f.skill);
    std::vector<int> last_gate(size_t(f.robots), race_start_tick), longest(size_t(f.robots), 0);
    // Two laps take under three minutes; a race held up longer than that has stuck.
    int end = race_start_tick + 300 * ticks_per_second;
    while (!results_written && race_tick < end) {
        step_world();
        for (int s = 0; s < f.robots; s++) {
            rider_state* r = rider_slots[s];
            if (r->gates_passed > 0)
                last_gate[size_t(s)] = std::max(last_gate[size_t(s)], gate_time(r, r->gates_passed - 1));
            if (!r->finished && race_tick > race_start_tick)
                longest[size_t(s)] = std::max(longest[size_t(s)], race_tick - last_gate[size_t(s)]);
        }
    }
    EXPECT_EQ(results_written, 1);
    for (int s = 0; s < f.robots; s++)
        EXPECT_LE(longest[size_t(s)], 40 * ticks_per_second) << "slot " << s;
}

INSTANTIATE_TEST_SUITE_P(table, robot_field, testing::Range(0, field_count));

} // namespace
