// The Points Series list and a series' standings page: the list's hidden rows, entering and
// practising the next event, a series run to its end, Reset Points, and the standings cells.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "race/point_series.h"
#include "race/race_restart.h"
#include "race/series_standings.h"
#include "race/settings.h"
#include "support/file_fixture.h"
#include "support/menu_fixture.h"
#include "support/series_fixture.h"

namespace {

// Works the series pages by handing key codes to menu_tick and reading back the shared menu
// globals. The fixture points start_menu_race at record_start, so an event that is entered or
// practised adds its arguments to starts instead of starting a race. Each test writes its series
// with make_series, which loads them into series_list, then opens a page and steps to a row before
// pressing enter. Scoring is imitated by setting events_done and places directly.
struct series_start {
    std::array<int, rider_slot_count> lineup;
    int race_ticks, laps, skill;
};
std::vector<series_start> starts;

void record_start(const int* lineup, int, int, int race_ticks, int laps, int skill)
{
    series_start s{{}, race_ticks, laps, skill};
    // Copied element by element, because lineup is only a pointer and its array may be gone when a
    // test looks at starts.
    for (int i = 0; i < rider_slot_count; i++)
        s.lineup[i] = lineup[i];
    starts.push_back(s);
}

class series_menus_test : public series_test {
  protected:
    // Read when the fixture is constructed, before SetUp swaps in the recorder, so TearDown can
    // put back the real value.
    menu_race_start kept = start_menu_race;
    // Entering an event sets the current track, so the whole widget is kept and put back.
    choice_widget kept_track = track_choice;
    void SetUp() override
    {
        series_test::SetUp();
        open_menu_driver();
        start_menu_race = record_start;
        starts.clear();
        series_page = 0;
        chosen_series = 0;
    }
    void TearDown() override
    {
        start_menu_race = kept;
        track_choice = kept_track;
        close_menu_driver();
        series_test::TearDown();
    }
    // Writes series titled "S0", "S1", ... with the outline's events and loads them.
    void make_series(int count, const series_outline& outline = series_outline())
    {
        for (int i = 0; i < count; i++) {
            series_outline s = outline;
            s.title = "\"S" + std::to_string(i) + "\"";
            char name[16];
            snprintf(name, sizeof name, "s%03d", i);
            write_series(name, series_text(s));
        }
        load_point_series();
        ASSERT_EQ(series_count, count);
    }
    void down(int n)
    {
        for (int i = 0; i < n; i++)
            menu_tick({menu_code(menu_down)});
    }
    void up(int n)
    {
        for (int i = 0; i < n; i++)
            menu_tick({menu_code(menu_up)});
    }
    void enter() { menu_tick({menu_code(menu_enter)}); }
};

TEST_F(series_menus_test, the_list_passes_over_its_hidden_page_buttons_and_empty_rows)
{
    make_series(23);
    open_menu_page(page_points_series);
    down(1);
    EXPECT_EQ(menu_focus, 2); // no Prev Page on the first page
    up(1);
    EXPECT_EQ(menu_focus, 0);
    // Row 2 takes the first press and each later one moves a row, so 21 presses end on 2 + 20 =
    // 22, Next Page.
    down(21);
    EXPECT_EQ(menu_focus, 22);
    enter(); // Next Page: three series on the last page
    EXPECT_EQ(series_page, 1);
    EXPECT_EQ(menu_focus, 22);
    // Series 20 to 22 fill rows 2 to 4, so one step up passes over the empty rows 21 to 5.
    up(1);
    EXPECT_EQ(menu_focus, 4);
    down(1); // no Next Page on the last page: back to the last series
    EXPECT_EQ(menu_focus, 4);
    up(3);
    EXPECT_EQ(menu_focus, 1);
    enter();
    EXPECT_EQ(series_page, 0);
    open_menu_page(page_points_series);
    series_page = 1;
    down(4);
    enter();
    EXPECT_EQ(menu_screen, page_series_standings);
    // Row 4 on page 1 is series 1 * 20 + (4 - 2) = 22.
    EXPECT_EQ(chosen_series, 22);
    EXPECT_EQ(menu_focus, 0);
}

TEST_F(series_menus_test, enter_next_event_starts_it_once_until_it_is_scored)
{
    series_outline outline;
    // The length is minutes, then laps, and is given to the second event only, so the first shows
    // the defaults.
    outline.events[1].length = "2 4";
    make_series(1, outline);
    series* s = &series_list[0];
    open_menu_page(page_points_series);
    down(1);
    enter();
    ASSERT_EQ(menu_screen, page_series_standings);
    down(1);
    enter(); // Enter Next Event
    EXPECT_EQ(menu_screen, -1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(current_series, 0);
    EXPECT_EQ(current_series_event, 0);
    EXPECT_EQ(starts[0].laps, 3);
    EXPECT_EQ(starts[0].skill, 1);
    EXPECT_EQ(track_choice.current, 1); // tracks/riverside
    int robots = 0, humans = 0;
    for (int code : starts[0].lineup) {
        robots += code >= 1000;
        humans += code == lineup_human;
    }
    EXPECT_EQ(robots, 3);
    EXPECT_EQ(humans, 1);
    // Entered and not scored yet: not entered again.
    open_menu_page(page_series_standings);
    down(1);
    enter();
    EXPECT_EQ(menu_screen, page_series_standings);
    EXPECT_EQ(starts.size(), 1u);
    // Practice starts it and leaves the entered event alone.
    down(1);
    enter();
    EXPECT_EQ(menu_screen, -1);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(current_series_event, 0);
    // Once scored, the next event: 2 minutes, 4 laps.
    current_series = current_series_event = -1;
    s->events_done = 1;
    open_menu_page(page_series_standings);
    down(1);
    enter();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2].race_ticks, 2 * 60 * 128);
    EXPECT_EQ(starts[2].laps, 4);
    EXPECT_EQ(current_series_event, 1);
}

TEST_F(series_menus_test, a_series_run_to_its_end_starts_nothing_and_reset_points_forgets_it)
{
    make_series(1);
    series* s = &series_list[0];
    s->events_done = s->event_count;
    // Row 1 enters the next event and row 2 practises it; both leave the menu, so only
    // current_series and starts show that nothing began.
    for (int row : {1, 2}) {
        open_menu_page(page_series_standings);
        down(row);
        enter();
        EXPECT_EQ(menu_screen, -1);
        EXPECT_EQ(current_series, -1);
    }
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(start_series_event(), 0);
    open_menu_page(page_series_standings);
    down(3);
    enter();
    EXPECT_EQ(menu_screen, page_series_standings);
    EXPECT_EQ(s->events_done, 0);
    EXPECT_EQ(read_test_file(folders.user + "s000.series_standings"), "");
}

TEST_F(series_menus_test, standings_cells_show_points_and_the_places_of_heats_and_event)
{
    series_outline outline;
    event_outline heat;
    heat.meeting = {0};
    // Events 0 and 1 form one meeting and 2 to 4 another: the heats come first and the closing
    // event carries the points.
    outline.events = {heat, event_outline(), heat, heat, event_outline()};
    make_series(1, outline);
    series* s = &series_list[0];
    // Places count from 0 and turn by one each event. With three robots, participant 3 is at (3 +
    // 0) % 4 = 3 in event 0 and (3 + 1) % 4 = 0 in event 1, shown as 4-1.
    for (int e = 0; e < 5; e++)
        for (int p = 0; p <= s->robot_count; p++)
            s->events[e].places[p] = (p + e) % (s->robot_count + 1);
    char cell[64];
    struct Case {
        int done, event, participant;
        const char* text;
    };
    // A trailing dash marks a place still to come, and points wait for the meeting's last event:
    // with 4 events done, participant 1 has 4-1- and no points yet.
    for (Case c : {Case{0, 1, 0, "-"}, Case{1, 1, 0, "- (1-)"}, Case{2, 1, 0, "25 (1-2)"},
             Case{2, 1, 3, "22 (4-1)"}, Case{4, 4, 1, "- (4-1-)"}, Case{5, 4, 0, "20 (3-4-1)"}}) {
        SCOPED_TRACE(c.text);
        s->events_done = c.done;
        compute_meeting_standings(s);
        format_standings_cell(s, c.event, c.participant, cell, sizeof cell);
        EXPECT_STREQ(cell, c.text);
    }
}

} // namespace
