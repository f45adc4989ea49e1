// The lineup of a series' next event: series order for the first, reverse order of the last
// event's places for the others, through the gate order table and past it for large fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "race/point_series.h"
#include "race/series_lineup.h"

namespace {

// A series of robots numbered 50, 51, ... with events whose places are set by the test.
struct lineup_series {
    std::vector<series_event> events = std::vector<series_event>(3);
    series s = {};
    explicit lineup_series(int robots)
    {
        s.robot_count = robots;
        for (int k = 0; k < robots; k++)
            s.robot_numbers[k] = 50 + k;
        s.events = events.data();
        s.event_count = (int)events.size();
    }
    // The places of the last event run, participant by participant (the player last).
    void after(const std::vector<int>& places)
    {
        s.events_done = 1;
        std::copy(places.begin(), places.end(), s.events[0].places);
    }
    std::vector<int> lineup()
    {
        std::vector<int> codes(rider_slot_count, -7);
        EXPECT_EQ(series_event_lineup(&s, codes.data()), 1);
        return codes;
    }
};

int gate_of(const std::vector<int>& lineup, int code)
{
    auto at = std::find(lineup.begin(), lineup.end(), code);
    EXPECT_EQ(std::count(lineup.begin(), lineup.end(), code), 1) << code;
    return at == lineup.end() ? -1 : int(at - lineup.begin());
}

TEST(series_lineup_test, TheFirstEventLinesUpInSeriesOrderWithThePlayerLast)
{
    lineup_series cup(3);
    std::vector<int> lineup = cup.lineup();
    std::vector<int> expected(rider_slot_count, 0);
    expected[0] = 1050;
    expected[1] = 1051;
    expected[2] = 1052;
    expected[3] = 1;
    EXPECT_EQ(lineup, expected);
}

TEST(series_lineup_test, LaterEventsStartInReverseOrderOfTheLastPlaces)
{
    lineup_series cup(3);
    // Robot 50 second, robot 51 first, robot 52 last, the player third.
    cup.after({1, 0, 3, 2});
    std::vector<int> lineup = cup.lineup();
    EXPECT_EQ(gate_of(lineup, 1052), 6);
    EXPECT_EQ(gate_of(lineup, 1), 8);
    EXPECT_EQ(gate_of(lineup, 1050), 10);
    EXPECT_EQ(gate_of(lineup, 1051), 12);
    EXPECT_EQ(std::count(lineup.begin(), lineup.end(), 0), rider_slot_count - 4);

    // Sharing the last place: series order, then the player.
    cup.after({3, 0, 3, 3});
    lineup = cup.lineup();
    EXPECT_EQ(gate_of(lineup, 1050), 6);
    EXPECT_EQ(gate_of(lineup, 1052), 8);
    EXPECT_EQ(gate_of(lineup, 1), 10);
    EXPECT_EQ(gate_of(lineup, 1051), 12);
}

TEST(series_lineup_test, LargeFieldsTakeTheGatesPastTheTableInAscendingOrder)
{
    for (int robots : {15, 30, max_series_robots}) {
        lineup_series cup(robots);
        // Participant p finishes in place p: the player wins, robot 50 is last.
        std::vector<int> places;
        for (int p = 0; p <= robots; p++)
            places.push_back(robots - p);
        cup.after(places);
        std::vector<int> lineup = cup.lineup();
        EXPECT_EQ(gate_of(lineup, 1050), 10) << robots; // last place: the table's first gate
        EXPECT_EQ(gate_of(lineup, 1050 + 1), 9) << robots;
        if (robots >= 24) {
            EXPECT_EQ(gate_of(lineup, 1050 + 23), 23) << robots; // the table's last gate
            EXPECT_EQ(gate_of(lineup, 1050 + 24), 24) << robots;
        }
        // The winner takes the 16th gate of the table, or past it the gate of its number.
        EXPECT_EQ(gate_of(lineup, 1), robots == 15 ? 2 : robots) << robots;
        EXPECT_EQ(std::count(lineup.begin(), lineup.end(), 0), rider_slot_count - robots - 1)
            << robots;
    }
}

TEST(series_lineup_test, NoLineupOnceEveryEventIsRun)
{
    lineup_series cup(3);
    cup.s.events_done = cup.s.event_count;
    std::vector<int> lineup(rider_slot_count, 9);
    EXPECT_EQ(series_event_lineup(&cup.s, lineup.data()), 0);
}

} // namespace
