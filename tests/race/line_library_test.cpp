// The line library: the course's blocks after a track load, segment blocks, the score that ranks
// lines, the line to evict for a new one, crossing pieces and the thinning of crowded first-lap
// blocks.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "race/line_library.h"
#include "support/line_fixture.h"
#include "support/saved_value.h"
#include "support/track_fixture.h"
#include "terrain/timing_gates.h"

namespace {

// The library as a track load leaves it, from a timing_gates file in the test's data folder.
class course_lines : public track_records_test {
  protected:
    void read_course(const std::string& timing_gates)
    {
        put("t/timing_gates", timing_gates);
        parse_timing_gates("@t/timing_gates");
        create_course_lines();
    }
    void TearDown() override
    {
        free_line_library();
        track_records_test::TearDown();
    }
    saved_value<int> ids{line_id_counter};
};

const char* const three_gates = "checkpoints:\n"
                                "5 [ 1 2 3 ] [ 1 0 0 ]\n"
                                "6 [ 4 5 6 ] [ 0 0 1 ]\n"
                                "7 [ 7 8 9 ] [ -1 0 0 ]\n";

TEST_F(course_lines, ACourseGetsOneEmptyBlockPerSegmentAndIdsStartAgain)
{
    line_id_counter = 12;
    read_course(std::string(three_gates) + "firstlap:\n0 1 100002\nnormallap: 1 2\n");
    ASSERT_NE(line_library, nullptr);
    EXPECT_EQ(line_segment_count, 4);
    const line_slot& slot = line_library[4 * line_slots_per_segment - 1];
    EXPECT_EQ(slot.count, 0);
    EXPECT_EQ(slot.own_time, 1000000);
    EXPECT_EQ(slot.two_segment_minimum, 1000000);
    EXPECT_EQ(slot.id, 0);
    EXPECT_EQ(line_id_counter, 0);
}

TEST_F(course_lines, ATrackWithoutACourseKeepsNoLines)
{
    read_course(std::string(three_gates) + "firstlap:\n0 1 100002\nnormallap: 1 2\n");
    read_course(std::string(three_gates) + "firstlap: 0 1 2\n"); // no normal lap
    EXPECT_EQ(line_library, nullptr);
    EXPECT_EQ(line_segment_count, 0);
}

class line_library_blocks : public line_library_test {};

TEST_F(line_library_blocks, ScoredGateCountsMapToTheFirstLapThenRepeatTheLap)
{
    make_library(3, 4);
    struct Case {
        int g, block;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {6, 6}, {7, 3}, {10, 6}, {11, 3}, {31, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(line_segment_index(c.g), c.block) << c.g;
}

TEST(line_slot_score, AverageOfGoodRunsOrFiveQuartersOfTheRecordedTime)
{
    struct Case {
        const char* name;
        int two_segment_time, tests, two_segment_sum, fails;
        int score;
    } cases[] = {
        {"untested", 800, 0, 0, 0, 1000},
        {"untested with a fail", 800, 0, 0, 1, 1640},
        {"tested four times with a fail", 800, 4, 4000, 1, 1000 + 128},
        {"the fail share truncates", 800, 3, 3000, 1, 1000 + 160},
        {"a fail share of up to 5 s", 800, 1, 500, 1000, 500 + 639},
        // A time from a file can be anything: the score stays the largest int, not a wrap.
        {"the longest time", INT_MAX, 0, 0, 1, INT_MAX},
    };
    for (const Case& c : cases) {
        line_slot slot = {};
        slot.count = 1;
        slot.two_segment_time = c.two_segment_time;
        slot.tests = c.tests;
        slot.two_segment_sum = c.two_segment_sum;
        slot.fails = c.fails;
        EXPECT_EQ(line_slot_score(&slot), c.score) << c.name;
    }
}

class eviction : public line_library_test {
  protected:
    void SetUp() override
    {
        line_library_test::SetUp();
        make_library(1, 1);
        block = line_block(0);
    }
    // A line starting at (x, 0): lines 1 ft apart share their start, 10 ft apart do not.
    void line_at(int i, float x, int two_segment_time, int tests = 0, int fails = 0)
    {
        put_line(&block[i], straight_samples(x, 0, x, -50, 3), two_segment_time, tests,
            tests * two_segment_time, fails);
    }
    line_slot* block = nullptr;
};

TEST_F(eviction, WithFewSpareLinesOnlyUntestedOrFailingLinesGo)
{
    // 22 lines that pass more often than they fail, all slow; the rest untested or failing.
    for (int i = 0; i < 22; i++)
        line_at(i, (float)i, 3000, 2, 1);
    line_at(22, 22, 1200);       // untested: 1500
    line_at(23, 23, 1000, 1, 1); // as often failed as passed: 1000 + 320
    line_at(24, 24, 1100);       // 1375
    EXPECT_EQ(pick_line_slot(block), 22);

    // One more good line makes 23 spare: the slowest of all goes, the first on ties.
    line_at(25, 25, 3000, 3, 0);
    EXPECT_EQ(pick_line_slot(block), 0);
}

TEST_F(eviction, LinesStartingAloneAreProtected)
{
    line_at(0, 0, 800);   // 1000, shares its start with line 1
    line_at(1, 1, 800);   // 1000
    line_at(2, 30, 1000); // 1250, alone: 3/4 makes 937
    EXPECT_EQ(pick_line_slot(block), 0);
    line_at(2, 30, 1120); // 1400, alone: 1050
    EXPECT_EQ(pick_line_slot(block), 2);
}

TEST_F(eviction, EmptySlotsAreSkippedAndNoneMayBeFound)
{
    EXPECT_EQ(pick_line_slot(block), -1);
    // Empty slots between lines score nothing and are never read.
    line_at(3, 0, 800);
    line_at(7, 1, 900);
    EXPECT_EQ(pick_line_slot(block), 7);
    empty_line_slot(&block[7]);
    block[3].tests = 5;
    block[3].two_segment_sum = 4000;
    EXPECT_EQ(pick_line_slot(block), -1); // the one line passes and there are no spares
}

TEST(segments_cross, OppositeSidesOfTheLineThroughTheFirstTwo)
{
    struct Case {
        const char* name;
        float ax, az, bx, bz, px, pz, qx, qz;
        bool cross;
    } cases[] = {
        {"across", 0, 0, 10, 0, 5, -1, 5, 1, true},
        {"across beyond the end", 0, 0, 10, 0, 20, -1, 20, 1, true},
        {"same side", 0, 0, 10, 0, 5, 1, 6, 2, false},
        {"on the line counts as not below", 0, 0, 10, 0, 5, 0, 6, 3, false},
        {"from the line to below", 0, 0, 10, 0, 5, 0, 6, -3, true},
        {"a point line", 1, 1, 1, 1, 0, -5, 0, 5, false},
    };
    for (const Case& c : cases) {
        line_sample a = {c.ax, 7, c.az, 0, 0}, b = {c.bx, -3, c.bz, 0, 0};
        line_sample p = {c.px, 100, c.pz, 0, 0}, q = {c.qx, 0, c.qz, 0, 0};
        EXPECT_EQ(segments_cross(a, b, p, q), c.cross) << c.name;
    }
}

class pruning : public line_library_test {
  protected:
    void SetUp() override
    {
        line_library_test::SetUp();
        make_library(2, 1);
    }
    // count parallel lines from slot `from` on, 2 ft apart, each untested with the time given.
    void parallel_lines(line_slot* block, int from, int count, int two_segment_time)
    {
        for (int i = from; i < from + count; i++)
            put_line(
                &block[i], straight_samples(2.0f * i, 0, 2.0f * i, -100, 6), two_segment_time + i);
    }
    static int filled(const line_slot* block)
    {
        int n = 0;
        for (int i = 0; i < line_slots_per_segment; i++)
            n += block[i].count > 0;
        return n;
    }
};

TEST_F(pruning, FullFirstLapBlocksLoseTheMostCrossedLineAndTheEvictedOne)
{
    // Block 0: no two lines cross, so only the evicted line goes.
    parallel_lines(line_block(0), 0, 45, 1000);
    int evicted = pick_line_slot(line_block(0));
    // Block 1: line 20 runs across all the others.
    parallel_lines(line_block(1), 0, 45, 1000);
    put_line(&line_block(1)[20], straight_samples(-1, -1, 90, -99, 6), 500);
    // The normal lap is never pruned.
    parallel_lines(line_block(2), 0, 45, 1000);
    prune_line_library();

    EXPECT_EQ(filled(line_block(0)), 44);
    EXPECT_EQ(line_block(0)[evicted].count, 0);
    EXPECT_EQ(filled(line_block(1)), 43);
    EXPECT_EQ(line_block(1)[20].count, 0);
    EXPECT_EQ(filled(line_block(2)), 45);
}

TEST_F(pruning, ThePassStartsAbove43Lines)
{
    // 43 lines, one crossing the rest: left alone. 44: two go.
    parallel_lines(line_block(0), 0, 42, 1000);
    put_line(&line_block(0)[42], straight_samples(-1, -1, 90, -99, 6), 500);
    parallel_lines(line_block(1), 0, 43, 1000);
    put_line(&line_block(1)[43], straight_samples(-1, -1, 90, -99, 6), 500);
    prune_line_library();
    EXPECT_EQ(filled(line_block(0)), 43);
    EXPECT_EQ(filled(line_block(1)), 42);
    EXPECT_EQ(line_block(1)[43].count, 0);
}

TEST_F(pruning, EqualCrossingsPreferTestedThenFasterThenEarlierLines)
{
    struct Case {
        const char* name;
        int tests[2], time[2], sum[2];
        int removed;
    } cases[] = {
        {"untested: the shorter time", {0, 0}, {900, 800}, {0, 0}, 44},
        {"a tested line before an untested one", {0, 2}, {800, 900}, {0, 1000}, 44},
        {"tested: the smaller average", {2, 3}, {800, 800}, {1000, 1800}, 43},
        {"all equal: the earlier", {0, 0}, {800, 800}, {0, 0}, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_slot* block = line_block(0);
        for (int i = 0; i < line_slots_per_segment; i++)
            empty_line_slot(&block[i]);
        // 43 lines that cross nothing, slower than the two that cross each other.
        parallel_lines(block, 0, 43, 2000);
        for (int k = 0; k < 2; k++) {
            float z = k == 0 ? -10.0f : 10.0f;
            put_line(&block[43 + k], straight_samples(200, z, 220, -z, 4), c.time[k], c.tests[k],
                c.sum[k]);
        }
        prune_line_library();
        EXPECT_EQ(block[c.removed].count, 0);
        EXPECT_GT(block[87 - c.removed].count, 0);
        EXPECT_EQ(filled(block), 43);
    }
}

} // namespace
