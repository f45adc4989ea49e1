// The tarnel program given a demo file, on an X server of its own: a race recorded here plays on
// its own track until Ctrl+C; a damaged file is refused and the game waits on the loading view;
// a missing file or a folder is refused with a line on screen; rider graphics that name files
// outside the game's folders are never opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "presentation/hud_texts.h"
#include "terrain/tick_length.h"
#include "support/canary_folder.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/program_run.h"
#include "support/program_test.h"
#include "support/program_screen.h"
#include "support/screen_text.h"

namespace {

struct demo_program_gl_test : program_test<demo_race_test> {
    demo_program_gl_test() : program_test(320, 240) {}
    std::string log_path() { return home + "/Tarnel/lastlog.txt"; }
};

TEST_F(demo_program_gl_test, a_recorded_race_plays_on_its_track_until_ctrl_c)
{
    std::string path = home + "/race.zrdemo";
    write_whole_file(path, record_race(400));
    program_process game = start_program({"--debug", "--nosound", path}, env);
    ASSERT_TRUE(wait_for_text(log_path(), "MB texture memory used", program_time_limit))
        << read_whole_file(log_path());
    // The frame loop plays it under the main menu the game opens on.
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log = read_whole_file(log_path());
    EXPECT_NE(log.find("Loading '@tracks/riverside'"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't play demo"), std::string::npos) << log;
}

TEST_F(demo_program_gl_test, a_damaged_demo_is_refused_and_the_loading_view_stays)
{
    std::string path = home + "/damaged.zrdemo";
    std::string bytes = record_race(40);
    bytes.replace(0, 4, "ZR09");
    write_whole_file(path, bytes);
    program_process game = start_program({"--nosound", "--", path}, env);
    ASSERT_TRUE(wait_for_text(log_path(), "Can't play demo", program_time_limit))
        << read_whole_file(log_path());
    // Start-up refused it: the frame loop then runs with the main menu open.
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log = read_whole_file(log_path());
    size_t refused = log.find("Can't play demo " + path + ": unknown version\n");
    EXPECT_NE(refused, std::string::npos) << log;
    EXPECT_EQ(log.find("Can't play demo", refused + 1), std::string::npos) << log;
    // No race: no track was loaded, the frame loop showed the loading view until the end.
    EXPECT_EQ(log.find("Loading '"), std::string::npos) << log;
    EXPECT_EQ(log.find("MB texture memory used"), std::string::npos) << log;
}

// On a screen of the overlay fixture's size, so its message overlay can be read.
struct demo_screen_gl_test : program_test<> {
    demo_screen_gl_test() : program_test(1024, 1024) {}
};

TEST_F(demo_screen_gl_test, a_missing_file_or_a_folder_is_refused_on_screen_and_in_the_log)
{
    std::string folder = make_temporary_folder("folder.zrdemo");
    const std::pair<std::string, std::string> cases[] = {
        {home + "/nowhere.zrdemo", "no such file"}, {folder, "Is a directory"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        program_process game = start_program({"--nosound", path}, env);
        const std::string line = "Can't play demo " + path + ": " + reason;
        bool shown = wait_for_overlay(x.display, {line}, program_time_limit);
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_TRUE(shown);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string log = read_whole_file(home + "/Tarnel/lastlog.txt");
        size_t refused = log.find(line + "\n");
        EXPECT_NE(refused, std::string::npos) << log;
        EXPECT_EQ(log.find("Can't play demo", refused + 1), std::string::npos) << log;
    }
}

// A race recorded past its start, played from the command line on a screen whose overlay can
// be read, with the race clock shown.
struct demo_end_gl_test : program_test<demo_race_test> {
    demo_end_gl_test() : program_test(1024, 1024) {}
};

// The demo reaches the end of its data: "End of demo" once, on screen and in the log, and the
// race clock stands at the time of the last data from then on.
TEST_F(demo_end_gl_test, the_end_of_a_demo_is_told_once_and_its_clock_stops_there)
{
    std::string path = home + "/race.zrdemo";
    std::string bytes = record_race(2200);
    write_whole_file(path, bytes);
    parsed_demo file = parse_demo(bytes);
    ASSERT_FALSE(file.blocks.empty());
    int start = 0;
    ASSERT_EQ(sscanf(file.header_lines[0].c_str(), "ZR06 %*d %*d %*d %d", &start), 1);
    ASSERT_GT(file.blocks.back().tick, uint32_t(start)) << "the race must have started";
    char time[32];
    format_tenths(
        time, sizeof time, double((long long)file.blocks.back().tick - start) * tick_length);
    const std::string clock = std::string("Time - ") + time;
    program_process game = start_program({"--nosound", "--draw-time", "1", path}, env);
    bool ended = wait_for_overlay(x.display, {clock, "End of demo"}, program_time_limit);
    // Ran on, the clock would leave that time within a tenth of a second.
    bool moved_on = ended &&
        wait_for_screen(
            x.display, [&](const screen_picture& s) { return !overlay_shows(s, clock); }, 3);
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_TRUE(ended) << clock;
    EXPECT_FALSE(moved_on) << clock;
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log = read_whole_file(home + "/Tarnel/lastlog.txt");
    size_t at = log.find("] End of demo\n");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("End of demo", at + 3), std::string::npos) << log;
}

TEST_F(demo_program_gl_test, hostile_rider_graphics_give_the_default_and_open_nothing_outside)
{
    canary_folder canary({"else.png", "else.braap", "else-x.braap", "else_norm.png"});
    ASSERT_GE(canary.watch, 0);
    // Enough ".." to reach the root from any working folder, then down to the canary.
    std::string up;
    for (int i = 0; i < 40; i++)
        up += "../";
    std::string relative = up + canary.path.substr(1) + "/else.png";
    std::string absolute = canary.path + "/else-x.png";
    parsed_demo file = parse_demo(record_race(400));
    ASSERT_EQ(file.header_lines.size(), 10u);
    std::vector<std::string> lines = file.header_lines;
    lines[2] = "kx125|" + relative + "|" + relative + "|" + relative + "|" + relative;
    lines[6] = "yz125|" + absolute + "|" + absolute + "|@" + absolute + "|" + up;
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    std::string recorded = read_whole_file(default_demo_path());
    bytes += recorded.substr(size_t(file.header_length));
    std::string path = home + "/hostile.zrdemo";
    write_whole_file(path, bytes);

    program_process game = start_program({"--debug", "--nosound", path}, env);
    ASSERT_TRUE(wait_for_text(log_path(), "MB texture memory used", program_time_limit))
        << read_whole_file(log_path());
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(canary.opened(), std::vector<std::string>{});
    std::string log = read_whole_file(log_path());
    EXPECT_NE(log.find("Loading '@tracks/riverside'"), std::string::npos) << log;
    EXPECT_NE(log.find("Demo rider 1's bike graphics '../../"), std::string::npos) << log;
    EXPECT_NE(log.find("Demo rider 2's helmet '../../"), std::string::npos) << log;
    EXPECT_NE(log.find("Demo rider 2's wheel graphics '@/"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't play demo"), std::string::npos) << log;
}

} // namespace
