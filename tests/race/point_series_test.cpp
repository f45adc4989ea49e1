// Reading the points series files: which files are taken, what a taken file holds, and that a
// rejected file leaves the other series listed.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "race/point_series.h"
#include "race/series_tokens.h"
#include "resources/start_settings.h"
#include "support/log_capture.h"
#include "support/series_fixture.h"
#include "terrain/track_loader.h"

namespace {

// Swaps the first occurrence only. A text without the wanted part fails the test and comes back
// unchanged, so a row whose edit no longer matches the written file can't pass as if it had been
// edited.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Counts up from first: numbers_from(20, 159) gives 20 to 178, so a long robot list holds no
// duplicates.
std::vector<int> numbers_from(int first, int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; i++)
        numbers.push_back(first + i);
    return numbers;
}

// Each row is loaded beside a file known to be good, so the test sees both whether the row's file
// is taken and whether a rejected one harms its neighbour.
TEST_F(series_test, SeriesFilesByTable)
{
    struct file_case {
        const char* what;
        // Called when the row's turn comes in the loop, not while the table is being built.
        std::function<std::string()> text;
        bool taken;
        // Rows without a check of their own get this empty one, so the loop can call it without
        // testing for an unset function.
        std::function<void(const series&)> check = [](const series&) {};
    };
    // Every call starts from a fresh outline, so one row's change can't leak into another's.
    auto with = [](std::function<void(series_outline&)> change) {
        return [change]() {
            series_outline outline;
            change(outline);
            return series_text(outline);
        };
    };
    // Edits the finished text instead of the outline, for faults such as a count that disagrees
    // with the entries after it.
    auto edited = [](std::string from, std::string to) {
        return [from, to]() { return replaced(series_text(series_outline()), from, to); };
    };
    // The rows below capture this string by reference, so it has to be declared ahead of the table
    // and outlive it.
    const std::string longest(max_series_name, 'n');
    // Limits are tested in pairs, the last value taken and the first one refused. For minutes, at
    // 128 ticks a second, 279620 * 60 * 128 = 2147481600 fits an int, while 279621 gives
    // 2147489280 and does not.
    const file_case cases[] = {
        {"159 robots", with([](series_outline& s) { s.robots = numbers_from(20, 159); }), true,
            [](const series& s) { EXPECT_EQ(s.robot_count, 159); }},
        {"160 robots", with([](series_outline& s) { s.robots = numbers_from(20, 160); }), false},
        {"a negative robot count", edited("3 Amateur", "-1 Amateur"), false},
        {"no robots", with([](series_outline& s) { s.robots = {}; }), true,
            [](const series& s) { EXPECT_EQ(s.robot_count, 0); }},
        {"a skill in lower case", with([](series_outline& s) { s.skill = "novice"; }), true,
            [](const series& s) { EXPECT_EQ(s.skill, 2); }},
        {"Novice", with([](series_outline& s) { s.skill = "Novice"; }), true,
            [](const series& s) { EXPECT_EQ(s.skill, 0); }},
        {"an unknown track", with([](series_outline& s) { s.events[1].track = "tracks/nowhere"; }),
            false},
        {"a track named in another case",
            with([](series_outline& s) { s.events[0].track = "tracks/Riverside"; }), false},
        {"a missing token",
            [] {
                // The search skips trailing blanks, newlines and zeros to land on the 8 of the
                // last "18". The cut starts one character before it, so the zeros after it go too.
                std::string t = series_text(series_outline());
                return t.substr(0, t.find_last_not_of(" \n0") + 1 - 2); // the last "18" gone
            },
            false},
        {"a token that is no number", edited("25 22 20", "25 x 20"), false},
        {"a negative event count", edited("\n2\n", "\n-1\n"), false},
        {"more events counted than written", edited("\n2\n", "\n2147483647\n"), false},
        {"no events", with([](series_outline& s) { s.events = {}; }), true,
            [](const series& s) { EXPECT_EQ(s.event_count, 0); }},
        {"a name of 1023 characters", with([&](series_outline& s) { s.title = '"' + longest + '"'; }),
            true, [&](const series& s) { EXPECT_EQ(s.title, longest); }},
        {"a quoted name of 1024 characters",
            with([&](series_outline& s) { s.title = '"' + longest + "n\""; }), false},
        {"a word of 1024 characters",
            with([&](series_outline& s) { s.events[0].name = longest + "n"; }), false},
        {"names of one word", with([](series_outline& s) {
             // Neither name has quotes here: a single word is taken as it stands.
             s.title = "Cup";
             s.events[1].name = "Final";
         }),
            true,
            [](const series& s) {
                EXPECT_STREQ(s.title, "Cup");
                EXPECT_STREQ(s.events[1].name, "Final");
            }},
        {"an unterminated name", with([](series_outline& s) { s.events[1].name = "\"Final"; }), false},
        {"negative minutes", with([](series_outline& s) { s.events[0].length = "-1 3"; }), false},
        {"negative laps", with([](series_outline& s) { s.events[0].length = "0 -1"; }), false},
        {"the most minutes an int of ticks holds",
            with([](series_outline& s) { s.events[0].length = "279620 0"; }), true,
            [](const series& s) { EXPECT_EQ(s.events[0].minutes, 279620); }},
        {"minutes past an int of ticks",
            with([](series_outline& s) { s.events[0].length = "279621 0"; }), false},
        {"robot numbers 0 and 9999999", with([](series_outline& s) {
             // Both ends of the accepted range, 0 and the largest number of seven digits.
             s.robots = {0, 9999999};
         }),
            true, [](const series& s) { EXPECT_EQ(s.robot_numbers[1], 9999999); }},
        {"a robot number of 8 digits", with([](series_outline& s) { s.robots = {10000000}; }), false},
        {"a negative robot number", with([](series_outline& s) {
             // The bad number comes second, so checking the first one alone would not be enough.
             s.robots = {5, -1};
         }),
            false},
        {"a number past the int range", edited("25 22 20", "25 2147483648 20"), false},
        {"points that just fit a total", with([](series_outline& s) {
             // The sizes add up to 1073741823 + 1073741824 = 2147483647, exactly INT_MAX, though
             // the plain sum is just -1.
             s.events[0].points = {1073741823};
             s.events[1].points = {-1073741824};
         }),
            true},
        {"points that overflow a total", with([](series_outline& s) {
             // The 1 stands in second place, not first: a rider who wins one event and comes
             // second in the other would total INT_MAX + 1, so the places need not match for a
             // file to be refused.
             s.events[0].points = {INT_MAX};
             s.events[1].points = {0, 1};
         }),
            false},
        {"meeting points that overflow a total", with([](series_outline& s) {
             // The plain sum, INT_MIN + 2, would fit. The file is refused because the sizes count:
             // INT_MAX + 1 is too much.
             s.events[0].meeting = {INT_MIN + 1};
             s.events[1].meeting = {1, 1};
         }),
            false},
    };
    series_outline good;
    good.title = "\"Good\"";
    for (const file_case& c : cases) {
        // Both files are written again for each row. The check below reads index 1, so it relies
        // on "aaa" being listed before "case".
        write_series("aaa", series_text(good));
        write_series("case", c.text());
        series* taken = load_titled("Good");
        ASSERT_NE(taken, nullptr) << c.what;
        EXPECT_EQ(series_count, c.taken ? 2 : 1) << c.what;
        // The count is tested again because EXPECT_EQ does not stop the loop, and index 1 holds
        // this row's series only when two were taken.
        if (c.taken && series_count == 2)
            c.check(series_list[1]);
    }
}

TEST_F(series_test, ATakenSeriesHoldsItsFileAndNoStandings)
{
    series_outline outline;
    outline.events[0].name = "\"Heat One\"";
    // Without meeting points the first event does not close a meeting; the second keeps its own
    // and does.
    outline.events[0].meeting = {};
    outline.events[1].track = "tracks/hills";
    outline.events[1].length = "10 2";
    outline.events[1].points = {30, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    write_series("cup", series_text(outline));
    // Set to a valid choice first, so the -1 expected below can only come from the load.
    current_series = current_series_event = 0;
    series* s = load_titled("Test Cup");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->standings_name, "@cup.series_standings");
    EXPECT_EQ(s->skill, 1);
    ASSERT_EQ(s->robot_count, 3);
    EXPECT_EQ(s->robot_numbers[2], 47);
    ASSERT_EQ(s->event_count, 2);
    EXPECT_EQ(s->events_done, 0);
    EXPECT_EQ(current_series, -1);
    EXPECT_EQ(current_series_event, -1);

    const series_event& heat = s->events[0];
    EXPECT_STREQ(heat.name, "Heat One");
    // Tracks are held as indexes into the track list: riverside is 1 and hills 0.
    EXPECT_EQ(heat.track, 1);
    EXPECT_EQ(closes_meeting(&heat), 0);
    const series_event& main = s->events[1];
    EXPECT_EQ(main.track, 0);
    EXPECT_EQ(main.minutes, 10);
    EXPECT_EQ(main.laps, 2);
    EXPECT_EQ(main.points[0], 30);
    EXPECT_EQ(main.points[39], 7);
    // The table is longer than what a file supplies, and the rest must be zero. The OR is nonzero
    // if either table has a leftover.
    for (int i = series_points_read; i < series_table_size; i++)
        ASSERT_EQ(main.points[i] | main.meeting_points[i], 0) << i;
    EXPECT_EQ(main.meeting_points[3], 18);
    EXPECT_EQ(closes_meeting(&main), 1);
}

TEST_F(series_test, DebugLogNamesTheSeriesAndEachEventTwice)
{
    write_series("cup", series_text(series_outline()));
    begin_log_capture();
    // Raised for the load alone, so other tests don't run with debug output.
    debug_level = 1;
    load_point_series();
    debug_level = 0;
    std::string log = captured_log();
    end_log_capture();
    // One unbroken match: the outline's two events give four lines, with nothing allowed between
    // them.
    EXPECT_NE(log.find("series cup.series (Test Cup)\n"
                       "  event tracks/riverside (Moto)\n"
                       "  event tracks/riverside (Moto)\n"
                       "  event tracks/riverside (Moto)\n"
                       "  event tracks/riverside (Moto)\n"),
        std::string::npos)
        << log;
}

TEST_F(series_test, TheGameDataHoldsAShortSeriesAndALongOne)
{
    folders = use_game_data_folders();
    const char* riverside[] = {"tracks/riverside", nullptr};
    // The only track known here is riverside, and a series naming an unknown track is refused, so
    // both series must run there alone. The list points at the local array, which must outlive the
    // loads.
    track_list = {riverside, riverside, 1};
    series* sprint = load_titled("Riverside Sprint");
    series* championship = titled("Riverside Championship");
    ASSERT_NE(sprint, nullptr);
    ASSERT_NE(championship, nullptr);
    EXPECT_EQ(series_count, 2);

    ASSERT_EQ(sprint->robot_count, 5);
    for (int k = 0; k < 5; k++) // rows of the robot rider table
        EXPECT_TRUE(sprint->robot_numbers[k] >= 20 && sprint->robot_numbers[k] <= 99);
    ASSERT_EQ(sprint->event_count, 3);
    EXPECT_EQ(closes_meeting(&sprint->events[0]), 0); // a heat counted into the main
    // The heat awards points of its own even though it closes no meeting.
    EXPECT_NE(sprint->events[0].points[0], 0);
    EXPECT_EQ(closes_meeting(&sprint->events[1]), 1);
    EXPECT_EQ(closes_meeting(&sprint->events[2]), 1);

    // closes_meeting gives 0 or 1, so the sum is the number of meetings closed.
    int scored = 0;
    for (int e = 0; e < championship->event_count; e++)
        scored += closes_meeting(&championship->events[e]);
    EXPECT_GE(scored, 9); // more than one block of 8 on the standings page
    EXPECT_EQ(sprint->events_done + championship->events_done, 0); // standings are the player's
}

} // namespace
