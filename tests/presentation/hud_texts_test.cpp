// What the HUD and the statistics overlay say, worked out from hand-set race records: the pit
// board, the blue-flag strip, the start text, the results board and its penalty lines, the
// statistics lines with their render maxima, the console lines and the time formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bike/race_clock.h"
#include "presentation/billboard_drawing.h"
#include "presentation/hud_texts.h"
#include "race/net_client.h"
#include "race/point_series.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/bind_counts.h"
#include "resources/console.h"
#include "resources/model_draw.h"
#include "support/race_field.h"
#include "support/saved_value.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

namespace {

// Sets globals and hand-made gate records, calls the text builders and compares their strings
// exactly. The fixture supplies a course, a field of riders and a race clock. A test gives each
// slot its gate ticks, lists the slots in race order, then asks for the texts. Everything passes
// through shared globals, so the fixture resets the race clock, results and network state after
// each test, and the tests put back the display switches and pointers they change. Times are in
// ticks, 128 to the second. The console and time format tests at the end do without the fixture.
class hud_texts_test : public testing::Test {
  protected:
    small_course course;
    race_field field;
    void SetUp() override
    {
        // With the start at tick 0, a gate tick in a record is also the race time at that gate.
        race_start_tick = 0;
        // Later than every gate tick the tests hand in, so each recorded passage already lies in
        // the past.
        race_tick = 50000;
        race_laps = 3;
        time_trial_active = 0;
    }
    void TearDown() override
    {
        race_tick = race_laps = race_time_ticks = race_extra_laps = 0;
        time_trial_active = best_lap_ticks = last_lap_ticks = 0;
        results_written = 0;
        // Socket -1 and no slots mean not connected. The ping test leaves a socket number behind,
        // which must not reach the next test.
        net_client = {-1, no_slot, no_slot};
    }
    // Evenly spaced passages, the first one spacing after the start and not at tick 0: every(3,
    // 128) gives 128, 256, 384.
    static std::vector<int> every(int gates, int spacing)
    {
        std::vector<int> ticks;
        for (int i = 0; i < gates; i++)
            ticks.push_back((i + 1) * spacing);
        return ticks;
    }
    pit_board_texts board(int slot)
    {
        // Left uninitialised on purpose of the check: the empty number expected for an absent
        // rider has to be written by make_pit_board_texts itself.
        pit_board_texts t;
        make_pit_board_texts(slot, &t);
        return t;
    }
};

TEST_F(hud_texts_test, PitBoardGapIsTheLeadersLeadAndTheOthersDeficit)
{
    // The course's first lap ends at the third passage and each later lap takes four more, so five
    // passages put both riders in lap 2. At the fifth, slot 4 has 5 * 128 = 640 ticks and slot 9
    // has 5 * 160 = 800.
    field.ride(4, slot_robot, "7", every(5, 128));
    field.ride(9, slot_robot, "12", every(5, 160));
    field.order({4, 9});
    pit_board_texts leader = board(4), second = board(9);
    EXPECT_STREQ(leader.number, "7");
    EXPECT_STREQ(leader.place, "L2 P1");
    // 160 / 128 is 1.25 s, and the text cuts it to 1.2 instead of rounding it up.
    EXPECT_STREQ(leader.gap, "+1.2 "); // 160 ticks later at the fifth gate
    EXPECT_STREQ(second.place, "L2 P2");
    EXPECT_STREQ(second.gap, "-1.2 ");
    // With slot 9 taken out of the order the leader has nobody behind to measure against, and the
    // gap falls back to zero with a plus sign.
    field.order({4});
    EXPECT_STREQ(board(4).gap, "+0.0 ");
    // A rider the race order does not list yet is placed after everybody.
    EXPECT_STREQ(board(9).place, "L2 P2");
    // No rider, no board.
    EXPECT_STREQ(board(20).number, "");
}

TEST_F(hud_texts_test, LastAndBestFromTwoCompletedLapsOrTheTimeTrialsTimes)
{
    // A lap time is the difference between two lap-end passages, at indices 2, 6 and 10. In the
    // second case 1408 - 384 = 1024 ticks, 8.0 s. The third adds 2368 - 1408 = 960 ticks, 7.5 s,
    // which is both last and best. The fourth has the faster lap first, so last and best must
    // differ.
    struct {
        std::vector<int> ticks;
        const char* last;
        const char* best;
    } cases[] = {
        {{128, 256, 384}, "", ""}, // lap 1 alone is never shown
        {{128, 256, 384, 500, 600, 700, 1408}, "Last - 0:08.0 ", "Best - 0:08.0"},
        {{128, 256, 384, 500, 600, 700, 1408, 1500, 1600, 1700, 2368}, "Last - 0:07.5 ",
            "Best - 0:07.5"},
        {{128, 256, 384, 500, 600, 700, 1344, 1500, 1600, 1700, 2368}, "Last - 0:08.0 ",
            "Best - 0:07.5"},
    };
    for (auto& c : cases) {
        field.ride(0, slot_local_human, "1", c.ticks);
        field.order({0});
        pit_board_texts t = board(0);
        EXPECT_STREQ(t.last, c.last) << c.ticks.size();
        EXPECT_STREQ(t.best, c.best) << c.ticks.size();
    }
    // In a time trial the times come from last_lap_ticks and best_lap_ticks, not from the gate
    // record, which here has a single passage. 4000 / 128 = 31.25 and 3900 / 128 = 30.47, both cut
    // to tenths. The place loses its lap number.
    time_trial_active = 1;
    last_lap_ticks = 4000;
    best_lap_ticks = 3900;
    field.ride(0, slot_local_human, "1", {128});
    field.order({0});
    pit_board_texts t = board(0);
    EXPECT_STREQ(t.place, "P1");
    EXPECT_STREQ(t.last, "Last - 0:31.2 ");
    EXPECT_STREQ(t.best, "Best - 0:30.4");
}

TEST_F(hud_texts_test, BlueFlagsListRidersAboutToLapTheWatchedOne)
{
    // The watched rider passed gate 4 at tick 1000; riders a lap ahead pass that gate again.
    struct {
        // Tick of the leading rider's ninth passage, index 8. That is the gate the watched rider
        // passed at index 4, one lap of four gates earlier. 320 ticks later gives 320 / 128 = 2.5
        // s.
        int ahead_tick;
        const char* text;
    } cases[] = {
        {1000 + 320, " 7 (2.5) "}, {1000 + 448, ""}, // 3.5 s: not yet
        {1000, ""},                                  // level: nothing to warn of
    };
    for (auto& c : cases) {
        field.ride(3, slot_local_human, "1", {200, 400, 600, 800, 1000});
        std::vector<int> ahead = {100, 200, 300, 400, 500, 600, 700, 800, c.ahead_tick};
        field.ride(5, slot_robot, "7", ahead);
        field.order({5, 3});
        char text[blue_flag_text_size];
        make_blue_flag_text(3, text);
        EXPECT_STREQ(text, c.text) << c.ahead_tick;
    }
    // The watched rider's gate was more than 15 s ago: no warning.
    field.ride(3, slot_local_human, "1", {200, 400, 600, 800, 1000, 3000});
    // Both riders are one gate further on: index 9 against index 5, 3300 - 3000 = 300 ticks, or
    // 2.34 s, shown as 2.3.
    field.ride(5, slot_robot, "7", {100, 200, 300, 400, 500, 600, 700, 800, 900, 3300});
    field.order({5, 3});
    char text[blue_flag_text_size];
    make_blue_flag_text(3, text);
    EXPECT_STREQ(text, " 7 (2.3) ");
    field.ride(3, slot_local_human, "1", {200, 400, 600, 800, 1000, 3000 + 15 * 128});
    field.ride(5, slot_robot, "7", {100, 200, 300, 400, 500, 600, 700, 800, 900, 3300});
    field.order({5, 3});
    make_blue_flag_text(3, text);
    EXPECT_STREQ(text, "");
    // A course of gates without laps: nobody laps anybody, and nothing divides by the lap.
    normal_lap_entries = 0;
    make_blue_flag_text(3, text);
    EXPECT_STREQ(text, "");
}

TEST_F(hud_texts_test, StartTextInTheFirstThreeSeconds)
{
    track_display_name = "Riverside MX";
    struct {
        // With time_ticks at zero the second line gives the laps alone. Otherwise it gives
        // minutes, and adds the extra laps only when there are some. The fixture's race_laps of 3
        // does not appear in either form.
        int tick, time_ticks, extra_laps;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0, 5, {"Riverside MX", "5 laps"}}, {383, 600 * 128, 0, {"Riverside MX", "10 minutes"}},
        {100, 570 * 128, 2, {"Riverside MX", "10 minutes + 2 laps"}}, // 9.5 minutes round up
        {100, 569 * 128, 1, {"Riverside MX", "9 minutes + 1 laps"}}, {384, 0, 5, {}}, // 3 s: gone
        {38400, 0, 0, {}}, // time trials start at 300 s
    };
    for (auto& c : cases) {
        // The text lasts while the tick is below 3 * 128 = 384, so 383 is the last tick that shows
        // it and 384 the first that does not.
        race_tick = c.tick;
        race_time_ticks = c.time_ticks;
        race_extra_laps = c.extra_laps;
        char lines[2][hud_line_size];
        int n = make_start_texts(lines);
        ASSERT_EQ(n, int(c.lines.size())) << c.tick;
        for (int i = 0; i < n; i++)
            EXPECT_EQ(lines[i], c.lines[i]);
    }
    // A points series event shows its name alone.
    series_event event = {};
    // The track name is still set from the cases above, so a single line proves that the event's
    // name replaces both the track and the length.
    event.name = "Round 2";
    series s = {};
    s.event_count = 1;
    s.events = &event;
    series_list = &s;
    series_count = 1;
    current_series = 0;
    current_series_event = 0;
    race_tick = 0;
    char lines[2][hud_line_size];
    ASSERT_EQ(make_start_texts(lines), 1);
    EXPECT_STREQ(lines[0], "Round 2");
    // The series list points at locals of this test, so it has to be cleared before they go out of
    // scope.
    current_series = current_series_event = -1;
    series_list = nullptr;
    series_count = 0;
    track_display_name = nullptr;
}

TEST_F(hud_texts_test, UnofficialBoardListsOnlyFinishedRiders)
{
    // Two laps are 3 + 4 = 7 passages, so a record of seven is a finished ride and one of six
    // stops a gate short.
    race_laps = 2;
    field.ride(0, slot_robot, "7", every(7, 128)); // through the finish: lap 2 ends at 6
    field.ride(1, slot_robot, "12", every(6, 140));
    field.ride(2, slot_robot, "99", every(7, 150));
    field.order({0, 2, 1});
    // While results_written is 0, the board reads the live race order, and only once the leader
    // has finished.
    EXPECT_EQ(results_board_list(), race_order);
    board_row_texts row;
    ASSERT_EQ(make_board_row(race_order, 0, &row), 1);
    EXPECT_STREQ(row.position, "1");
    EXPECT_STREQ(row.number, "  7");
    EXPECT_STREQ(row.laps, "L2");
    EXPECT_STREQ(row.gap, "  0.000");
    // Index 6 is at 7 * 128 and index 2 at 3 * 128, so the lap took 512 ticks, exactly 4 s.
    EXPECT_STREQ(row.best_time, "0:04.000"); // lap 2: gates 2 to 6
    EXPECT_STREQ(row.best_lap, "(2)");
    ASSERT_EQ(make_board_row(race_order, 1, &row), 1);
    // 7 * 150 - 7 * 128 = 154 ticks, and 154 / 128 = 1.2031 s.
    EXPECT_STREQ(row.gap, "  1.203"); // 154 ticks behind at the seventh gate
    EXPECT_EQ(make_board_row(race_order, 2, &row), 0) << "not through the finish";
    // Before the leader is through nothing is shown.
    field.ride(0, slot_robot, "7", every(6, 128));
    field.ride(2, slot_robot, "99", every(6, 150));
    field.order({0, 1, 2});
    EXPECT_EQ(results_board_list(), nullptr);
}

TEST_F(hud_texts_test, FinalBoardPenaltyLines)
{
    // Three laps are 3 + 4 + 4 = 11 passages. All three riders really finished at 11 * 128, so any
    // difference in a result entry below is penalty.
    field.ride(0, slot_robot, "7", every(11, 128));
    field.ride(1, slot_robot, "12", every(11, 128));
    field.ride(2, slot_robot, "99", every(11, 128));
    results_written = 1;
    struct {
        // An entry holds the slot, the passages credited and the finish tick. The penalty line
        // compares it with the rider's own record. Seven passages instead of 11 is one lap of four
        // taken away, and three is two laps. The extra ticks are the seconds: 192 / 128 = 1.50.
        race_order_entry entry;
        const char* line;
    } cases[] = {
        {{0, 11, 11 * 128}, nullptr}, // clean
        {{1, 11, 11 * 128 + 192}, " 12 penalized 1.50 seconds for cutting track"},
        {{1, 7, 11 * 128 + 256}, " 12 penalized 1 lap 2.00 seconds for cutting track"},
        {{2, 3, 11 * 128 + 64}, " 99 penalized 2 laps 0.50 seconds for cutting track"},
    };
    for (auto& c : cases) {
        char line[hud_line_size];
        int shown = make_penalty_line(c.entry, line);
        ASSERT_EQ(shown, c.line != nullptr) << c.entry.slot;
        if (shown) {
            EXPECT_STREQ(line, c.line);
        }
    }
    // With the results written, every listed rider has its row.
    results_list[0] = {0, 11, 11 * 128};
    results_list[1] = {2, 3, 11 * 128 + 64};
    race_order_count = 2;
    field.riders[0]->rider->finished = 1;
    board_row_texts row;
    EXPECT_EQ(results_board_list(), results_list);
    ASSERT_EQ(make_board_row(results_list, 1, &row), 1);
    EXPECT_STREQ(row.laps, "L1");
}

TEST_F(hud_texts_test, StatisticsLines)
{
    char lines[max_statistics_lines][hud_line_size];
    // The argument is evaluated before the body runs, so make_statistics_lines has filled lines by
    // the time they are copied out.
    auto text = [&](int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; i++)
            out.push_back(lines[i]);
        return out;
    };
    draw_fps = 1;
    draw_time = 1;
    // The rate is one over the longest frame, so a zero has to give 0 and not a division by zero.
    frame_advance_max = 0; // the first frame: no rate yet
    race_start_tick = 1000;
    race_tick = 1000 + 1600;
    EXPECT_EQ(text(make_statistics_lines(lines)),
        (std::vector<std::string>{"FPS - 0", "Time - 0:12.5 "}));
    // Set again because each call to make_statistics_lines resets both extremes.
    frame_advance_max = 1.0 / 30;
    frame_advance_min = 0.01;
    race_tick = 900; // before the start
    EXPECT_EQ(text(make_statistics_lines(lines)),
        (std::vector<std::string>{"FPS - 30", "Time - 0:00.0 "}));
    // Reset whether shown or not.
    draw_fps = draw_time = 0;
    frame_advance_max = 0.5;
    frame_advance_min = 0.01;
    EXPECT_EQ(make_statistics_lines(lines), 0);
    // Zero for the longest frame and 1 for the shortest let the next measured frames replace them.
    EXPECT_EQ(frame_advance_max, 0);
    EXPECT_EQ(frame_advance_min, 1);

    // Ping: only while connected with a slot of its own.
    draw_ping = 1;
    net_client.socket = 5;
    net_client.client_slot = 3;
    // The offset is how far the server's tick is ahead of the local one: 64 / 128 is 500 ms. The
    // ping is also in ticks, and 32 / 128 is 250 ms.
    net_client.last_server_tick = race_tick + 64;
    remote_rider_tables[3].ping = 32;
    EXPECT_EQ(text(make_statistics_lines(lines)),
        (std::vector<std::string>{"Ping - 250ms (500ms offset)"}));
    net_client.client_slot = no_slot;
    EXPECT_EQ(make_statistics_lines(lines), 0);
    draw_ping = 0;
    remote_rider_tables[3] = {};
}

TEST_F(hud_texts_test, RenderMaximaRiseAndReset)
{
    char lines[max_statistics_lines][hud_line_size];
    draw_render_stats = 1;
    reset_render_maxima();
    terrain_data* saved = active_terrain;
    // Without a terrain the ground polygon and decal counts must read 0 instead of following the
    // pointer.
    active_terrain = nullptr;
    model_triangles_drawn = 500;
    billboards_drawn = 20;
    texture_switches = 7;
    program_switches = 3;
    ASSERT_EQ(make_statistics_lines(lines), 6);
    EXPECT_STREQ(lines[0], "Ground polygons - 0 max=0");
    EXPECT_STREQ(lines[1], "Model polygons - 500 max=500");
    EXPECT_STREQ(lines[2], "Billboards - 20 max=20");
    EXPECT_STREQ(lines[3], "Decals - 0 max=0");
    EXPECT_STREQ(lines[4], "Texture Changes - 7 max=7");
    EXPECT_STREQ(lines[5], "Shader Changes - 3 max=3");
    model_triangles_drawn = 200;
    make_statistics_lines(lines);
    EXPECT_STREQ(lines[1], "Model polygons - 200 max=500");
    // The reset forgets the 500, and the next call raises the maximum again from the current count
    // of 200.
    reset_render_maxima();
    make_statistics_lines(lines);
    EXPECT_STREQ(lines[1], "Model polygons - 200 max=200");
    draw_render_stats = 0;
    active_terrain = saved;
    model_triangles_drawn = billboards_drawn = texture_switches = program_switches = 0;
}

TEST(console_overlay_test, TheNewestLinesOldestFirstAcrossTheRingsEnd)
{
    saved_value<console_ring_state> ring(console_ring);
    saved_value<int> lines(message_lines);
    clear_console_ring();
    console_ring.visible_count = 0;
    // Five lines are printed but at most three may show, so index 0 is the oldest of the newest
    // three.
    message_lines = 3;
    for (const char* text : {"one", "two", "three", "four", "five"})
        console_print(text);
    ASSERT_EQ(visible_console_count(), 3);
    EXPECT_STREQ(visible_console_line(0), "three");
    EXPECT_STREQ(visible_console_line(2), "five");
    // The ring's end: the newest lines sit at 998, 999, 0.
    clear_console_ring();
    // Starting two places before the end makes the third line wrap to index 0, leaving the next
    // free place at 1.
    console_ring.next_line = 998;
    for (const char* text : {"a", "b", "c"})
        console_print(text);
    EXPECT_EQ(console_ring.next_line, 1);
    EXPECT_STREQ(visible_console_line(0), "a");
    EXPECT_STREQ(visible_console_line(2), "c");
    console_ring.visible_count = 0;
    EXPECT_EQ(visible_console_count(), 0);
}

TEST(time_format_test, TenthsAndThousandths)
{
    // Fractions are cut, never rounded: 59.99 stays 0:59.9 and does not become 1:00.0. Minutes run
    // on past the hour: 3725.05 is 62 * 60 + 5.05, so 62:05.0.
    struct {
        double seconds;
        const char* tenths;
        const char* thousandths;
    } cases[] = {
        {0, "0:00.0", "0:00.000"},
        {83.4567, "1:23.4", "1:23.456"},
        {59.99, "0:59.9", "0:59.990"},
        {600, "10:00.0", "10:00.000"},
        {3725.05, "62:05.0", "62:05.050"},
    };
    for (auto& c : cases) {
        char out[32];
        format_tenths(out, sizeof out, c.seconds);
        EXPECT_STREQ(out, c.tenths);
        format_thousandths(out, sizeof out, c.seconds);
        EXPECT_STREQ(out, c.thousandths);
    }
}

} // namespace
