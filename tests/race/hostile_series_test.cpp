// Series and standings files cut, flipped and filled with hostile numbers: each is refused or
// gives a series whose every count, index and place is in range, and the other series stay.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/log.h"
#include "race/point_series.h"
#include "race/series_standings.h"
#include "support/hostile_bytes.h"
#include "support/series_fixture.h"

namespace {

// Every variant goes through load_titled, and the series it leaves in series_list is then checked
// by expect_sane. One test damages the series file itself, the other keeps that file valid and
// damages the standings beside it. An undamaged series titled Good is loaded along with each
// variant and must be found every time.
const int variants_per_file = 400;

void expect_sane(const series& s, const std::string& bytes)
{
    ASSERT_GE(s.robot_count, 0) << bytes;
    ASSERT_LE(s.robot_count, max_series_robots) << bytes;
    ASSERT_TRUE(s.skill >= 0 && s.skill <= 2) << bytes;
    for (int k = 0; k < s.robot_count; k++)
        ASSERT_TRUE(s.robot_numbers[k] >= 0 && s.robot_numbers[k] <= max_robot_number) << bytes;
    ASSERT_GE(s.event_count, 0) << bytes;
    ASSERT_TRUE(s.events_done >= 0 && s.events_done <= s.event_count) << bytes;
    for (int e = 0; e < s.event_count; e++) {
        const series_event& event = s.events[e];
        ASSERT_TRUE(event.track >= 0 && event.track < 2) << bytes;
        ASSERT_TRUE(event.minutes >= 0 && event.minutes <= 279620) << bytes;
        ASSERT_GE(event.laps, 0) << bytes;
        // Places are checked just for events already done, while track, minutes and laps must hold
        // for the later ones too.
        if (e >= s.events_done)
            continue;
        // Starts empty for each event. The robot_count + 1 standings must all differ and lie in 0
        // to robot_count, so they form a full ranking: with 5 robots, six entries use each of 0 to
        // 5 once. The plain places are checked for range alone.
        bool meeting_place_taken[series_table_size] = {};
        for (int p = 0; p <= s.robot_count; p++) {
            ASSERT_TRUE(event.places[p] >= 0 && event.places[p] <= s.robot_count) << bytes;
            if (!closes_meeting(&event))
                continue;
            int m = event.meeting_standing[p];
            ASSERT_TRUE(m >= 0 && m <= s.robot_count && !meeting_place_taken[m]) << bytes;
            meeting_place_taken[m] = true;
        }
    }
}

class hostile_series_test : public series_test {
  protected:
    std::string sprint = read_test_file(TARNEL_DATA_DIR "/sprint.series");
    void SetUp() override
    {
        series_test::SetUp();
        log_printf(log_noflush_message); // thousands of refusals, not a disk commit for each
        series_outline good;
        good.title = "\"Good\"";
        // The tests rely on this series taking index 0, which leaves index 1 to sprint.
        write_series("aaa", series_text(good));
    }
    void TearDown() override
    {
        log_printf(log_flush_message);
        series_test::TearDown();
    }
};

TEST_F(hostile_series_test, DamagedSeriesFilesAreRefusedOrSane)
{
    ASSERT_FALSE(sprint.empty());
    int taken = 0;
    for (const std::string& bytes : hostile_variants(sprint, 21, variants_per_file, true)) {
        write_series("sprint", bytes);
        ASSERT_NE(load_titled("Good"), nullptr);
        // A count of 1 means the variant was refused and Good stands alone; 2 means it was
        // accepted.
        ASSERT_TRUE(series_count == 1 || series_count == 2);
        if (series_count == 2) {
            taken++;
            expect_sane(series_list[1], bytes);
        }
    }
    // Without this, a loader that refused every variant would pass, and expect_sane would never
    // run.
    EXPECT_GT(taken, 0); // not every variant breaks the file
}

TEST_F(hostile_series_test, DamagedStandingsGiveOnlyCompleteEvents)
{
    write_series("sprint", sprint);
    const std::string standings_path = folders.user + "sprint.series_standings";
    const std::string valid = "1 2 3 4 5 6 \n6 5 4 3 2 1 \n2 1 4 3 6 5 \n";
    for (const std::string& bytes : hostile_variants(valid, 22, variants_per_file, true)) {
        write_test_file(standings_path, bytes);
        ASSERT_NE(load_titled("Good"), nullptr);
        ASSERT_EQ(series_count, 2) << bytes;
        series& s = series_list[1];
        expect_sane(s, bytes);
        // What was kept is whole: written and read again, it is the same.
        int done = s.events_done;
        // The places are copied out because the reload below fills series_list again, and s refers
        // into that list. With no event kept the loops do nothing, but the count of 0 must still
        // survive the round trip.
        int places[3][6];
        for (int e = 0; e < done; e++)
            memcpy(places[e], s.events[e].places, sizeof places[e]);
        ASSERT_EQ(write_series_standings(&s), 1);
        ASSERT_EQ(load_titled("Riverside Sprint")->events_done, done) << bytes;
        for (int e = 0; e < done; e++)
            ASSERT_EQ(memcmp(places[e], series_list[1].events[e].places, sizeof places[e]), 0);
    }
}

} // namespace
