// Route planning on hand-built libraries of arcs around the origin: which line may follow
// which, line costs by mode, chains over segments, and the restart's whole-race routes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/line_library.h"
#include "race/route_planning.h"
#include "resources/start_settings.h"
#include "support/line_fixture.h"
#include "support/log_capture.h"

namespace {

TEST(circle_centre_of_points, CentreOfTheTurnOrFarOffWhenStraight)
{
    struct Case {
        const char* name;
        line_sample p0, p1, p2;
        float x, z;
    } cases[] = {
        {"a quarter turn", {10, 2, 0, 0, 0}, {0, 5, 10, 0, 0}, {-10, 0, 0, 0, 0}, 0, 0},
        {"off the origin", {7, 0, 3, 0, 0}, {3, 0, 7, 0, 0}, {-1, 0, 3, 0, 0}, 3, 3},
        {"straight along x", {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {20, 0, 0, 0, 0}, 5, -1e7f},
    };
    for (const Case& c : cases) {
        float centre[3];
        circle_centre_of_points(c.p0, c.p1, c.p2, centre);
        EXPECT_NEAR(centre[0], c.x, 1e-3) << c.name;
        EXPECT_EQ(centre[1], c.p0.y) << c.name;
        EXPECT_NEAR(centre[2], c.z, 1e-3 * (1 + std::fabs(c.z))) << c.name;
    }
}

TEST(route_line_cost, ByMode)
{
    struct Case {
        int tests, fails, own_sum;
        int cost[4]; // modes 0 to 3
    } cases[] = {
        {0, 0, 0, {1000000, 1000000, 1000000, 0}},
        {1, 0, 800, {1000000, 1000000, 800, 5000}},
        {5, 0, 5000, {1000, 1000, 1000, 7000}},
        {5, 5, 5000, {1320, 1365, 1640, 9000}},
        {1, 5, 800, {1000000, 1000000, 1440, 100000}},
        {0, 6, 0, {1000000, 1000000, 1000000, 100000}},
        {0, 1, 0, {1000000, 1000000, 1000000, 7000}},
    };
    for (const Case& c : cases) {
        line_slot slot = {};
        slot.tests = c.tests;
        slot.fails = c.fails;
        slot.own_sum = c.own_sum;
        for (int mode = 0; mode < 4; mode++)
            EXPECT_EQ(route_line_cost(slot, mode), c.cost[mode])
                << c.tests << " tests " << c.fails << " fails, mode " << mode;
        EXPECT_EQ(route_line_cost(slot, 7), c.cost[3]) << "other modes explore";
    }
}

class route_planning : public line_library_test {
  protected:
    void SetUp() override
    {
        line_library_test::SetUp();
        // Segments 0 and 1 of the first lap, then 2, 3 and 4 of every lap, each a third of a
        // circle: segment s runs from 120 s degrees to 120 (s + 1).
        make_library(2, 3);
    }
    void TearDown() override
    {
        debug_level = 0;
        line_library_test::TearDown();
    }
    // A line around the segment's third of the circle, costing `cost` in modes 0 to 2 once it
    // has 5 tests.
    line_slot* arc_line(int segment, int slot, float radius, int tests, int cost = 1000)
    {
        float from = 120.0f * segment;
        line_slot* line = &line_block(segment)[slot];
        put_line(line, arc_samples(radius, from, from + 120, 9, 40), 2 * cost, tests);
        line->own_sum = tests * cost;
        return line;
    }
    int id(int segment, int slot) const { return line_block(segment)[slot].id; }
    std::vector<int> route(int mode) const
    {
        const int* r = route_tables + mode * line_segment_count;
        return std::vector<int>(r, r + line_segment_count);
    }
    line_chain_back back[8];
    line_chain_costs cost;
};

TEST_F(route_planning, FollowersStartOnTheCurveAtASpeedTheLineCanReach)
{
    struct Case {
        const char* name;
        int count;            // of the first line
        float end_speed;      // of the first line
        int next_count;       // of the following line
        float r0, r1, speed0; // its first two samples' radii and first speed
        bool follows;
    } cases[] = {
        {"on the same circle", 5, 40, 4, 100, 100, 40, true},
        {"2.4 ft outside", 5, 40, 4, 102.4f, 102.4f, 40, true},
        {"2.6 ft outside", 5, 40, 4, 102.6f, 102.6f, 40, false},
        {"2.6 ft inside", 5, 40, 4, 97.4f, 97.4f, 40, false},
        {"drifting outward", 5, 40, 4, 101, 103.1f, 40, false},
        {"drifting 2 ft", 5, 40, 4, 101, 102.9f, 40, true},
        {"15 ft/s slower", 5, 40, 4, 100, 100, 25, true},
        {"16 ft/s slower", 5, 40, 4, 100, 100, 24, false},
        {"airborne, 15 ft/s slower", 5, -40, 4, 100, 100, -25, true},
        {"faster", 5, 10, 4, 100, 100, 90, true},
        {"a line of 2 samples is never followed", 2, 40, 4, 100, 100, 40, false},
        {"a line of 1 sample never follows", 5, 40, 1, 100, 100, 40, false},
        {"the following slot empty", 5, 40, 0, 100, 100, 40, false},
    };
    for (const Case& c : cases) {
        put_line(
            &line_block(0)[0], arc_samples(100, 0, 10 * (c.count - 1), c.count, c.end_speed), 800);
        line_sample start[2] = {};
        for (int k = 0; k < 2; k++) {
            float r = k == 0 ? c.r0 : c.r1;
            double angle = (45 + 5 * k) * M_PI / 180;
            start[k] = {(float)(r * std::cos(angle)), 0, (float)(r * std::sin(angle)), c.speed0, 0};
        }
        std::vector<line_sample> next(start, start + (c.next_count < 2 ? c.next_count : 2));
        for (int k = 2; k < c.next_count; k++)
            next.push_back(start[1]);
        if (c.next_count > 0)
            put_line(&line_block(1)[0], next, 800);
        else
            empty_line_slot(&line_block(1)[0]);
        // In explore mode an untested line costs nothing, so a cost of 0 is a chain.
        find_best_line_chain(back, cost, 0, 1, route_explore);
        EXPECT_EQ(cost[0][0], c.follows ? 0 : no_line_chain) << c.name;
    }
    // Straight on from a straight line.
    put_line(&line_block(0)[0], straight_samples(0, 0, 100, 0, 11), 800);
    put_line(&line_block(1)[0], straight_samples(110, 0, 200, 0, 10), 800);
    find_best_line_chain(back, cost, 0, 1, route_explore);
    EXPECT_EQ(cost[0][0], 0);
}

TEST_F(route_planning, TheLapClosesAndTheFirstLapEndsOnItsStart)
{
    // Slot 0 of every segment: one circle of radius 100. Slot 1: a cheaper circle of 105 that
    // cannot close the lap, since segment 4's line ends too fast for segment 2's to follow.
    for (int s = 0; s < 5; s++) {
        arc_line(s, 0, 100, 5, 1000);
        arc_line(s, 1, 105, 5, s < 2 ? 200 : 500);
    }
    line_slot* fast = &line_block(4)[1];
    for (int k = fast->count - 3; k < fast->count; k++)
        fast->samples[k].speed = 60;
    // A line that follows no line, alone in slot 2.
    arc_line(3, 2, 150, 5, 1);

    find_best_line_chain(back, cost, 2, 3, route_fastest);
    EXPECT_EQ(cost[0][0], 3000);
    EXPECT_EQ(cost[1][1], no_line_chain);
    EXPECT_EQ(cost[2][2], no_line_chain);

    debug_level = 1;
    begin_log_capture();
    plan_lap_routes();
    std::string log = captured_log();
    end_log_capture();
    std::vector<int> expected = {id(0, 0), id(1, 0), id(2, 0), id(3, 0), id(4, 0)};
    for (int mode = 0; mode < 3; mode++)
        EXPECT_EQ(route(mode), expected) << mode;
    EXPECT_NE(log.find("First lap: 15.625000\nNormal lap: 23.437500\n"), std::string::npos) << log;
}

TEST_F(route_planning, WithoutAClosedLapSlotZeroStartsItAndTheRestIsZero)
{
    // Each segment of the lap on a circle of its own: nothing follows anything.
    for (int s = 0; s < 5; s++)
        arc_line(s, 0, s < 3 ? 100.0f : 100.0f + 20 * (s - 2), 5);
    arc_line(2, 1, 100, 5, 10);
    plan_route(route_tables, route_fastest);
    // The first lap still leads onto slot 0 of segment 2.
    EXPECT_EQ(route(0), (std::vector<int>{id(0, 0), id(1, 0), id(2, 0), 0, 0}));

    // No first lap either.
    empty_line_slot(&line_block(1)[0]);
    plan_route(route_tables, route_fastest);
    EXPECT_EQ(route(0), (std::vector<int>{id(0, 0), 0, id(2, 0), 0, 0}));
}

TEST_F(route_planning, EqualCostsGoToTheLowerSlot)
{
    for (int s = 0; s < 5; s++) {
        arc_line(s, 2, 100, 5);
        arc_line(s, 4, 100, 5);
        arc_line(s, 3, 101, 5, 1001);
    }
    plan_lap_routes();
    std::vector<int> expected = {id(0, 2), id(1, 2), id(2, 2), id(3, 2), id(4, 2)};
    for (int mode = 0; mode < 3; mode++)
        EXPECT_EQ(route(mode), expected) << mode;
}

TEST_F(route_planning, OnlyLinesWithFiveTestsAreNamed)
{
    const int tests[5] = {5, 4, 5, 1, 0};
    for (int s = 0; s < 5; s++)
        arc_line(s, 0, 100, tests[s]);
    plan_lap_routes();
    std::vector<int> expected = {id(0, 0), 0, id(2, 0), 0, 0};
    // Mode 2 costs the line with one test by its runs, yet names only lines of 5 tests.
    for (int mode = 0; mode < 3; mode++)
        EXPECT_EQ(route(mode), expected) << mode;
}

TEST_F(route_planning, ExploringAFreshLibraryCostsNothing)
{
    for (int s = 0; s < 5; s++)
        arc_line(s, 0, 100, 0);
    arc_line(3, 1, 200, 0);
    find_best_line_chain(back, cost, 2, 3, route_explore);
    EXPECT_EQ(cost[0][0], 0);
    EXPECT_EQ(cost[1][1], no_line_chain);
    // Eight segments from the start wrap around the lap: 0 1 2 3 4 2 3 4, arriving at 3.
    find_best_line_chain(back, cost, 0, 8, route_explore);
    EXPECT_EQ(cost[0][0], 0);
    EXPECT_EQ(cost[0][1], no_line_chain);
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(back[k][0][0], 0) << k;
    EXPECT_EQ(back[6][0][1], no_chain_line);
}

TEST_F(route_planning, NothingToPlanWithoutALibrary)
{
    free_line_library();
    plan_lap_routes();
    plan_route(nullptr, route_fastest);
}

} // namespace
