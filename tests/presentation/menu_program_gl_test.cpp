// The menus in the running program on an X server of its own, driven by xdotool keys as a
// player drives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_screen.h"
#include "support/program_run.h"
#include "support/program_test.h"

namespace {

struct menu_program_gl_test : program_test<> {
    menu_program_gl_test() : program_test(320, 240) {}
    // Types keys and waits until the focused row shows what they did.
    bool keys(const std::string& keys)
    {
        return keys_then_change(x.display, keys, focus_view, program_time_limit);
    }
};

// The numbers of a standings file's lines, one list per event.
std::vector<std::vector<int>> standings_lines(const std::string& text)
{
    std::vector<std::vector<int>> lines(1);
    std::string number;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            number += c;
            continue;
        }
        if (!number.empty())
            lines.back().push_back(std::stoi(number));
        number.clear();
        if (c == '\n')
            lines.emplace_back();
    }
    lines.pop_back();
    return lines;
}

TEST_F(menu_program_gl_test, a_bare_start_opens_on_the_main_menu_and_quit_ends_the_game)
{
    program_process game = start_program({"--nosound"}, env);
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    // Quit is the last of the nine rows; down past it stays there.
    ASSERT_EQ(
        type_keys(x.display, "Up Down Down Down Down Down Down Down Down Down Down Return"), 0);
    // Had the Enter that opened the quit page also quit, the page would never be drawn.
    ASSERT_TRUE(wait_for_screen(x.display, quit_page_shown, program_time_limit));
    EXPECT_TRUE(still_running(game));
    ASSERT_EQ(type_keys(x.display, "x"), 0);
    program_result result = finish_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
}

// Points Series, the first series, Enter Next Event; once its race is set up, esc and New
// Race's Start abandon it: the player is placed last in the series' standings file.
TEST_F(menu_program_gl_test, an_abandoned_series_event_places_the_player_last)
{
    std::string user = home + "/Tarnel", log = user + "/lastlog.txt";
    std::string standings = user + "/championship.series_standings";
    for (const char* before : {"", "garbage\n\x01 999 -5\n1 2\n"}) {
        SCOPED_TRACE(before);
        if (*before)
            write_whole_file(standings, before);
        std::filesystem::remove(log);
        program_process game = start_program({"--nosound"}, env);
        ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
        // The third row, the first series below Back to Main Menu, then Enter Next Event below
        // Back to Points Series List: each page is waited for before its keys.
        ASSERT_TRUE(keys("Down Down Return"));
        ASSERT_TRUE(keys("Down Return"));
        ASSERT_TRUE(keys("Down Return"));
        ASSERT_TRUE(wait_for_text(log, "MB texture memory used", program_time_limit))
            << read_whole_file(log);
        // Over the race: the main menu, New Race's page, its Start below Back to Main Menu.
        ASSERT_EQ(type_keys(x.display, "Escape"), 0);
        ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
        ASSERT_TRUE(keys("Return"));
        ASSERT_EQ(type_keys(x.display, "Down Return"), 0);
        std::string text;
        wait_until(
            [&] {
                text = file_exists(standings) ? read_whole_file(standings) : "";
                return !text.empty() && text != before;
            },
            program_time_limit);
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_EQ(result.status, 0) << result.err;
        // A broken file counts no event: the one just abandoned is the only one.
        auto lines = standings_lines(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        ASSERT_EQ(lines[0].size(), 15u) << text; // 14 robots and the player
        EXPECT_EQ(lines[0].back(), 15) << text;
    }
}

// Each finisher's gate times after a results file's table, in its order: the number of gates
// passed, then that many times.
std::vector<std::vector<std::string>> gate_times_in(const std::string& text)
{
    size_t table_end = text.rfind(" | ");
    table_end = table_end == std::string::npos ? 0 : text.find("\r\n", table_end);
    std::istringstream rest(table_end == std::string::npos ? "" : text.substr(table_end));
    std::vector<std::vector<std::string>> riders;
    int passed;
    while (rest >> passed && passed >= 0) {
        riders.emplace_back();
        std::string t;
        for (int i = 0; i < passed && rest >> t; i++)
            riders.back().push_back(t);
    }
    return riders;
}

// With one lap, New Race's Start is a race of robots alone in real time: the default five with
// Gate 20 empty in the configuration, and eight from the first row with every other gate empty.
// Its end leaves the whole results file in the per-user folder: a line of every robot, and after
// them each robot's time at every gate of the lap.
TEST_F(menu_program_gl_test, a_robots_only_race_from_new_race_leaves_every_robots_results)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a whole race takes the sanitizer build too long";
#endif
    std::string eight_robots = "laps=1\n";
    for (int s = 0; s < 40; s++)
        eight_robots += "slot" + std::string(s < 10 ? "0" : "") + std::to_string(s) +
            (s < 8 ? "=Robot\n" : "=Empty\n");
    struct lineup_case {
        const char* config;
        int robots;
    } cases[] = {{"laps=1\nslot19=Empty\n", 5}, {eight_robots.c_str(), 8}};
    for (const lineup_case& c : cases) {
        SCOPED_TRACE(c.robots);
        std::string user = home + "/Tarnel", results = user + "/results.txt";
        std::filesystem::create_directories(user);
        std::filesystem::remove(results);
        write_whole_file(user + "/config", c.config);
        program_process game = start_program({"--nosound"}, env);
        ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
        ASSERT_TRUE(keys("Return"));
        ASSERT_EQ(type_keys(x.display, "Down Return"), 0);
        wait_until([&] { return file_exists(results); }, 240);
        program_result result = interrupt_program(&game, program_time_limit);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string text = read_whole_file(results);
        EXPECT_EQ(text.rfind("Time=0.00|Laps=1|Track=tracks/riverside|Date=", 0), 0u) << text;
        // The header, the column line, and a line of each robot with its gate times after it.
        int table_lines = 0;
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            table_lines += text.substr(at, end - at).find(" | ") != std::string::npos;
        EXPECT_EQ(table_lines, 1 + c.robots) << text;
        auto riders = gate_times_in(text);
        ASSERT_EQ(int(riders.size()), c.robots) << text;
        for (const auto& times : riders) {
            EXPECT_EQ(times.size(), riders[0].size()) << text;
            EXPECT_GT(times.size(), 1u) << text;
            for (const std::string& t : times)
                EXPECT_NE(t, "-1") << text; // a gate it missed
        }
        EXPECT_FALSE(file_exists(results + ".new"));
    }
}

// The log's count of race restarts so far.
int restarts_in(const std::string& log)
{
    std::string text = file_exists(log) ? read_whole_file(log) : "";
    int n = 0;
    for (size_t at = 0; (at = text.find("Deallocating bikes", at)) != std::string::npos; at++)
        n++;
    return n;
}

// The default lineup with its Human gate empty is five robots from the third row; with --warp
// and one lap each race ends and the next starts with the lineup a gate on, four times over.
// Each restart is waited for in turn.
TEST_F(menu_program_gl_test, a_warped_robots_only_race_ends_and_starts_again_four_times)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "warped races take the sanitizer build too long";
#endif
    std::string user = home + "/Tarnel", log = user + "/lastlog.txt";
    std::filesystem::create_directories(user);
    write_whole_file(user + "/config", "laps=1\nslot19=Empty\n");
    program_process game = start_program({"--nosound", "--warp"}, env);
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    int before = restarts_in(log);
    ASSERT_TRUE(keys("Return"));
    ASSERT_EQ(type_keys(x.display, "Down Return"), 0);
    ASSERT_TRUE(wait_until([&] { return restarts_in(log) > before; }, program_time_limit));
    int started = restarts_in(log), seen = 0;
    while (seen < 4 &&
        wait_until([&] { return restarts_in(log) > started + seen; }, program_time_limit))
        seen++;
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(seen, 4) << "a race never ended";
    EXPECT_EQ(result.status, 0) << result.err;
}

} // namespace
