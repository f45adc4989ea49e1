// Standings files and meeting standings: the bytes read and written, the events a damaged file
// still gives, the meeting ranks with their tie-breaks, Reset Points, and saves that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <string>

#include "race/point_series.h"
#include "race/race_order.h"
#include "race/race_results.h"
#include "race/series_standings.h"
#include "resources/console.h"
#include "support/file_fixture.h"
#include "support/series_fixture.h"
#include "support/texture_fixture.h"

namespace {

class standings_test : public series_test {
  protected:
    // Loads cup.series (three robots and the player, three events) with these standings.
    series* load_cup(const char* standings, series_outline outline = three_events())
    {
        write_series("cup", series_text(outline));
        if (standings)
            write_test_file(standings_path(), standings);
        return load_titled("Test Cup");
    }
    static series_outline three_events()
    {
        series_outline outline;
        outline.events.push_back(event_outline());
        return outline;
    }
    std::string standings_path() const { return folders.user + "cup.series_standings"; }
};

TEST_F(standings_test, StandingsBytesRoundTrip)
{
    const char* bytes = "2 1 4 3 \n1 2 3 4 \n";
    series* s = load_cup(bytes);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->events_done, 2);
    const int first[] = {1, 0, 3, 2};
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(s->events[0].places[p], first[p]) << p;
    std::filesystem::remove(standings_path());
    ASSERT_EQ(write_series_standings(s), 1);
    EXPECT_EQ(read_test_file(standings_path()), bytes);
}

TEST_F(standings_test, OnlyCompleteEventsWithPlacesInRangeCount)
{
    struct standings_case {
        const char* bytes; // null: no file
        int events_done;
    };
    const standings_case cases[] = {
        {nullptr, 0}, {"", 0}, {"4 4 4 4 \n", 1}, // all last: what a race nobody finished gives
        {"1 2 3 4 \n2 1", 1}, {"1 2 3 4 \n0 1 2 3 \n", 1}, {"1 2 3 5 \n", 0},
        {"1 2 3 4 \n2 -1 3 4 \n", 1}, {"1 2 x 4 \n", 0}, {"1 2 3 4 \n1 2 3 99999999999 \n", 1},
        {"1 2 3 4\n4 3 2 1\n1 2 3 4\n4 3 2 1\n", 3}, // more events than the series has
    };
    for (const standings_case& c : cases) {
        std::filesystem::remove(standings_path());
        series* s = load_cup(c.bytes);
        ASSERT_NE(s, nullptr) << (c.bytes ? c.bytes : "no file");
        EXPECT_EQ(s->events_done, c.events_done) << (c.bytes ? c.bytes : "no file");
    }
}

// Two robots and the player; a heat counted into a closing event, then a closing event alone.
series_outline heat_and_two_meetings(std::vector<int> points)
{
    series_outline outline;
    outline.robots = {21, 34};
    event_outline heat;
    heat.points = points;
    heat.meeting = {};
    event_outline closing;
    closing.points = points;
    outline.events = {heat, closing, closing};
    return outline;
}

TEST_F(standings_test, MeetingsRankByTotalThenClosingPlaceThenNumber)
{
    struct meeting_case {
        const char* what;
        std::vector<int> points;
        const char* standings;
        int first_meeting[3];  // robot 21, robot 34, player
        int second_meeting[3]; // only the last event's points count
    };
    const meeting_case cases[] = {
        {"totals", {25, 22, 20}, "2 1 3 \n1 3 2 \n2 3 1 \n", {0, 1, 2}, {1, 2, 0}},
        {"a tie goes to the better place in the closing event", {25, 22, 20},
            "1 3 2 \n2 3 1 \n3 2 1 \n", {1, 2, 0}, {2, 1, 0}},
        {"a full tie goes to the lower number", {10, 10, 10}, "1 2 3 \n3 3 3 \n2 2 3 \n", {0, 1, 2},
            {0, 1, 2}},
        {"totals far below zero", {-500000, -600000, -700000}, "1 2 3 \n3 1 2 \n1 2 3 \n",
            {1, 0, 2}, {0, 1, 2}},
    };
    for (const meeting_case& c : cases) {
        series* s = load_cup(c.standings, heat_and_two_meetings(c.points));
        ASSERT_NE(s, nullptr) << c.what;
        ASSERT_EQ(s->events_done, 3) << c.what;
        for (int p = 0; p < 3; p++) {
            EXPECT_EQ(s->events[1].meeting_standing[p], c.first_meeting[p]) << c.what << " " << p;
            EXPECT_EQ(s->events[2].meeting_standing[p], c.second_meeting[p]) << c.what << " " << p;
        }
    }
}

// No file is no event done: Reset Points leaves none, in any search folder (a copy the data
// folder holds would be read next), and makes none where there was none; a standings file is
// never empty.
TEST_F(standings_test, ResetPointsLeavesNoStandingsFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> held; // the standings files before, by real path
    } cases[] = {
        {"none", {}},
        {"the per-user folder's", {standings_path()}},
        {"both folders'", {standings_path(), folders.data + "cup.series_standings"}},
        {"the data folder's, in another letter case", {folders.data + "Cup.Series_Standings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : c.held)
            write_test_file(path, "1 2 3 4 \n4 3 2 1 \n");
        series* s = load_cup(nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->events_done, c.held.empty() ? 0 : 2);
        EXPECT_EQ(reset_series_points(-1), 0);
        EXPECT_EQ(reset_series_points(series_count), 0);
        int mark = console_ring.next_line;
        ASSERT_EQ(reset_series_points(0), 1);
        EXPECT_EQ(console_text_since(mark), "");
        EXPECT_EQ(s->events_done, 0);
        for (const std::string& folder : {folders.user, folders.data})
            for (const std::string& name : names_in(folder))
                EXPECT_EQ(name.find("tandings"), std::string::npos) << folder << name;
        EXPECT_EQ(load_titled("Test Cup")->events_done, 0);
    }
}

TEST_F(standings_test, AFailedSaveLeavesTheOldStandings)
{
    struct failure_case {
        const char* what;
        bool full_disk; // else no search folder takes the file
        const char* reason;
    };
    const char* blocked_reason = "cup.series_standings.new is in the way";
    const failure_case cases[] = {
        {"scoring, no folder takes the file", false, blocked_reason},
        {"scoring on a full disk", true, "File too large"},
    };
    const char* old = "1 2 3 4 \n";
    for (const failure_case& c : cases) {
        series* s = load_cup(old);
        ASSERT_NE(s, nullptr);
        const std::string blocked = "cup.series_standings.new/x";
        if (!c.full_disk)
            for (const std::string& folder : {folders.user, folders.data})
                std::filesystem::create_directories(folder + blocked);
        auto save = [&] {
            current_series = 0;
            current_series_event = 1;
            race_order_count = 0;
            update_series_standings();
            EXPECT_EQ(s->events_done, 2) << c.what << ": the standings in memory stand";
        };
        int mark = console_ring.next_line;
        if (c.full_disk)
            with_file_size_limit(4, save);
        else
            save();
        EXPECT_EQ(read_test_file(standings_path()), old) << c.what;
        // The player is told which file was not written and why.
        EXPECT_EQ(console_text_since(mark),
            std::string("Points not saved: cup.series_standings: ") + c.reason + " (in " +
                folders.user + ")")
            << c.what;
        for (const std::string& folder : {folders.user, folders.data})
            std::filesystem::remove_all(folder + "cup.series_standings.new");
        EXPECT_EQ(names_in(folders.user).count("cup.series_standings.new"), 0u) << c.what;
    }
}

// A per-user folder that takes no file (read-only) holding the standings: Reset Points leaves
// them as they were, in the file and in memory, and says why.
TEST_F(standings_test, ResetPointsThatCannotRemoveTheFileLeavesTheStandings)
{
    series* s = load_cup("1 2 3 4 \n");
    ASSERT_NE(s, nullptr);
    write_test_file(folders.data + "cup.series_standings", "4 3 2 1 \n");
    chmod(folders.user.c_str(), 0555);
    int mark = console_ring.next_line;
    with_permissions_enforced([] { EXPECT_EQ(reset_series_points(0), 0); });
    chmod(folders.user.c_str(), 0755);
    EXPECT_EQ(console_text_since(mark),
        "Points not reset: cup.series_standings: Permission denied (in " + folders.user + ")");
    EXPECT_EQ(s->events_done, 1);
    EXPECT_EQ(read_test_file(standings_path()), "1 2 3 4 \n");
    EXPECT_EQ(load_titled("Test Cup")->events_done, 1);
}

// The per-user folder takes no file (read-only): a scored event's standings land in the data
// folder, whole, and the player is told where and why; the next start reads them.
TEST_F(standings_test, StandingsSavedPastThePerUserFolderSayWhere)
{
    series* s = load_cup(nullptr);
    ASSERT_NE(s, nullptr);
    chmod(folders.user.c_str(), 0555);
    int mark = console_ring.next_line;
    with_permissions_enforced([&] {
        EXPECT_EQ(reset_series_points(0), 1); // nothing to reset: no file is made
        current_series = 0;
        current_series_event = 0;
        race_order_count = 0;
        update_series_standings();
    });
    chmod(folders.user.c_str(), 0755);
    EXPECT_EQ(console_text_since(mark),
        "Saved \"cup.series_standings\" in " + folders.data +
            ", not in the per-user folder: Permission denied (in " + folders.user + ")");
    EXPECT_EQ(read_test_file(folders.data + "cup.series_standings"), "4 4 4 4 \n");
    EXPECT_EQ(names_in(folders.user).count("cup.series_standings"), 0u);
    EXPECT_EQ(load_titled("Test Cup")->events_done, 1);
}

} // namespace
