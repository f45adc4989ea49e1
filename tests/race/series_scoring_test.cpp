// Scoring a series event when its race ends or is abandoned: who is placed where, that every
// participant is placed once, and which races score nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/point_series.h"
#include "race/race_order.h"
#include "race/race_results.h"
#include "support/race_field.h"
#include "support/series_fixture.h"

namespace {

// Each test loads a three-robot or larger series from a file, puts riders in slots, sets the
// finishing order and calls update_series_standings once per race. The outcome is read from the
// standings file, from the loaded series and from the two globals naming the entered event. Those
// globals, results_written and results_list persist between cases, so enter_cup must come first
// and the race's result must be set before the scoring call.
class scoring_test : public series_test {
  protected:
    race_field field;
    std::string standings() { return read_test_file(folders.user + "cup.series_standings"); }
    // cup.series with these robots and standings (null: none), entered at its first event.
    series* enter_cup(std::vector<int> robots = {21, 34, 47}, const char* old = nullptr)
    {
        // An earlier case's scored file would load as an event already done, and event 0 would no
        // longer be the next one.
        std::filesystem::remove(folders.user + "cup.series_standings");
        if (old)
            write_test_file(folders.user + "cup.series_standings", old);
        series_outline outline;
        outline.robots = robots;
        write_series("cup", series_text(outline));
        series* s = load_titled("Test Cup");
        current_series = 0;
        current_series_event = 0;
        return s;
    }
    // results_written is a global, so a 1 left here would make a later test's abandoned race look
    // like one with final results.
    void TearDown() override
    {
        results_written = 0;
        series_test::TearDown();
    }
};

// A clean lap of three gates, and the same with the middle gate missed.
const std::vector<int> clean = {300, 600, 900};
// The last gate still has its time, so this lap reaches the finish without being clean.
const std::vector<int> missed = {300, -1, 900};

TEST_F(scoring_test, ThePlayerIsPlacedOnlyAfterResultsOrACleanFinish)
{
    struct scoring_case {
        const char* what;
        int results_written;
        bool player_finished;
        const std::vector<int>* player_gates;
        const char* standings; // robots 21, 34, 47, the player
    };
    // The order is robot 47, the player, 21, 34. With the player placed, that gives 21 third, 34
    // fourth, 47 first and the player second: "3 4 1 2". Where the player is not placed, 21 and 34
    // each move up one and the player takes last: "2 3 1 4".
    const scoring_case cases[] = {
        {"final results", 1, false, &missed, "3 4 1 2 \n"},
        {"abandoned after a clean finish", 0, true, &clean, "3 4 1 2 \n"},
        {"abandoned after a finish with a missed gate", 0, true, &missed, "2 3 1 4 \n"},
        {"abandoned before the finish", 0, false, &clean, "2 3 1 4 \n"},
    };
    for (const scoring_case& c : cases) {
        series* s = enter_cup();
        ASSERT_NE(s, nullptr);
        field.ride(0, slot_local_human, "5", *c.player_gates)->finished = c.player_finished;
        field.ride(1, slot_robot, "47", clean);
        field.ride(2, slot_robot, "21", clean);
        field.ride(3, slot_robot, "34", clean);
        field.order({1, 0, 2, 3});
        results_written = c.results_written;
        // Only the first case fills results_list; the abandoned ones run with its slots still
        // there, and must be scored without taking the player's second place from it.
        if (results_written)
            for (int i = 0; i < race_order_count; i++)
                results_list[i] = race_order[i];
        update_series_standings();
        EXPECT_EQ(s->events_done, 1) << c.what;
        EXPECT_EQ(standings(), c.standings) << c.what;
        // Scoring also leaves the event, so a second call would find no series entered.
        EXPECT_EQ(current_series, -1) << c.what;
        EXPECT_EQ(current_series_event, -1) << c.what;
    }
}

TEST_F(scoring_test, EveryParticipantIsPlacedOnce)
{
    // The player wears a series robot's number.
    series* s = enter_cup();
    // The player wins and robot 47 is second, so a match by number alone would mix up their
    // places.
    field.ride(0, slot_local_human, "47", clean);
    field.ride(1, slot_robot, "47", clean);
    field.ride(2, slot_robot, "21", clean);
    field.ride(3, slot_robot, "34", clean);
    field.order({0, 1, 2, 3});
    results_written = 1;
    for (int i = 0; i < race_order_count; i++)
        results_list[i] = race_order[i];
    update_series_standings();
    EXPECT_EQ(standings(), "3 4 2 1 \n");

    // Two series robots share a number: each rider wearing it places one of them.
    s = enter_cup({47, 21, 47});
    // Slot 3 wore 34 until now; the other slots keep their riders. The first 47 home, in second
    // place, goes to the first 47 in the series and the next, in third, to the last, hence "2 4 3
    // 1".
    field.ride(3, slot_robot, "47", clean);
    field.order({0, 1, 3, 2});
    for (int i = 0; i < race_order_count; i++)
        results_list[i] = race_order[i];
    update_series_standings();
    EXPECT_EQ(standings(), "2 4 3 1 \n");

    // A full field of 159 robots behind a player with the last robot's number.
    std::vector<int> numbers;
    for (int k = 0; k < max_series_robots; k++)
        numbers.push_back(100 + k);
    s = enter_cup(numbers);
    // The robots are numbered 100 to 258, so the player shares the last one's number.
    field.ride(0, slot_local_human, "258", clean);
    std::vector<int> slots = {0};
    for (int k = 0; k < max_series_robots; k++) {
        field.ride(k + 1, slot_robot, std::to_string(100 + k).c_str(), clean);
        slots.push_back(k + 1);
    }
    field.order(slots);
    for (int i = 0; i < race_order_count; i++)
        results_list[i] = race_order[i];
    update_series_standings();
    ASSERT_EQ(s->events_done, 1);
    // Places in memory count from 0, those in the file from 1. Robot p rides in slot p + 1 behind
    // the winning player, so it has place p + 1, and the player, last in the array, has 0.
    for (int p = 0; p <= max_series_robots; p++)
        ASSERT_EQ(s->events[0].places[p], p < max_series_robots ? p + 1 : 0) << p;
    EXPECT_EQ(load_titled("Test Cup")->events_done, 1) << "the standings read back";
}

TEST_F(scoring_test, OnlyTheEnteredNextEventIsScored)
{
    struct entry_case {
        const char* what;
        int series_index, event;
        const char* standings_before; // null: none
    };
    // In the last case event 2 equals the number of events done, so it passes as the next one and
    // only the end of the two-event series rules it out.
    const entry_case cases[] = {
        {"no series entered", -1, -1, nullptr},
        {"an event other than the next", 0, 1, nullptr},
        {"a series that does not exist", 5, 0, nullptr},
        {"every event run", 0, 2, "1 2 3 4 \n4 3 2 1 \n"},
    };
    for (const entry_case& c : cases) {
        series* s = enter_cup({21, 34, 47}, c.standings_before);
        int done = s->events_done;
        current_series = c.series_index;
        current_series_event = c.event;
        field.order({});
        update_series_standings();
        EXPECT_EQ(s->events_done, done) << c.what;
        // With no standings beforehand the text must stay empty: a refused event writes nothing.
        EXPECT_EQ(standings(), c.standings_before ? c.standings_before : "") << c.what;
        EXPECT_EQ(current_series, -1) << c.what;
        EXPECT_EQ(current_series_event, -1) << c.what;
    }
}

} // namespace
