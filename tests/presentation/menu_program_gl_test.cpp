// The menus in the running program on an X server of its own, driven by xdotool keys as a
// player drives them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"

namespace {

constexpr double time_limit = 180; // seconds; sanitizer builds start slowly

struct menu_program_gl_test : testing::Test {
    own_x_server x{320, 240};
    std::string home = make_temporary_folder("home");
    std::vector<std::string> env;

    void SetUp() override
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        env = window_run_env(home, x.display);
    }
    // Waits for the game's window, then types the keys (xdotool key arguments) into it.
    int keys(const std::string& keys)
    {
        return run_x_command(x.display,
            {"sh", "-c",
                "w=$(xdotool search --sync --name Tarnel | head -1) && xdotool windowfocus "
                "--sync $w && xdotool key --delay 300 " +
                    keys});
    }
    // Keys typed before the frame loop runs would all fall into its first tick, where a page
    // change drops the rest: wait until the main menu shows New Race in focus (light grey at
    // the first row's left end).
    int wait_for_main_menu()
    {
        const char* script = R"sh(
            focus() { xwd -root -silent | xwdtopnm 2>/dev/null |
                pnmcut -left 10 -top 30 -width 1 -height 1 | pnmtoplainpnm | tail -1 |
                awk '{ exit !($1 > 170 && $2 > 170 && $3 > 170) }'; }
            n=0; until focus; do n=$((n + 1)); [ $n -lt 900 ] || exit 2; sleep 0.2; done
        )sh";
        return run_x_command(x.display, {"sh", "-c", script});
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

bool still_running(const program_process& p)
{
    int status;
    return waitpid(p.pid, &status, WNOHANG) == 0;
}

TEST_F(menu_program_gl_test, a_bare_start_opens_on_the_main_menu_and_quit_ends_the_game)
{
    program_process game = start_program({"--nosound"}, env);
    ASSERT_EQ(wait_for_main_menu(), 0);
    // Quit is the last of the nine rows; down past it stays there.
    ASSERT_EQ(keys("Up Down Down Down Down Down Down Down Down Down Down Return"), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(still_running(game)) << "the Enter that opened the quit page also quit";
    ASSERT_EQ(keys("x"), 0);
    program_result result = finish_program(&game, time_limit);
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
        ASSERT_EQ(wait_for_main_menu(), 0);
        ASSERT_EQ(keys("Down Down Return Down Return Down Return"), 0);
        ASSERT_TRUE(wait_for_text(log, "MB texture memory used", time_limit))
            << read_whole_file(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(keys("Escape Return Down Return"), 0);
        std::string text;
        for (int i = 0; i < time_limit * 10; i++) {
            text = file_exists(standings) ? read_whole_file(standings) : "";
            if (!text.empty() && text != before)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(game.pid, SIGINT);
        program_result result = finish_program(&game, time_limit);
        EXPECT_EQ(result.status, 0) << result.err;
        // A broken file counts no event: the one just abandoned is the only one.
        auto lines = standings_lines(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        ASSERT_EQ(lines[0].size(), 15u) << text; // 14 robots and the player
        EXPECT_EQ(lines[0].back(), 15) << text;
    }
}

// With one lap and Gate 20 empty in the configuration, New Race's Start is a race of the five
// default robots; its end leaves the whole results file in the per-user folder.
TEST_F(menu_program_gl_test, a_robots_only_race_from_new_race_leaves_its_results)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a whole race takes the sanitizer build too long";
#endif
    std::string user = home + "/Tarnel", results = user + "/results.txt";
    std::filesystem::create_directories(user);
    write_whole_file(user + "/config", "laps=1\nslot19=Empty\n");
    program_process game = start_program({"--nosound"}, env);
    ASSERT_EQ(wait_for_main_menu(), 0);
    ASSERT_EQ(keys("Return Down Return"), 0);
    for (int i = 0; i < 2400 && !file_exists(results); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(game.pid, SIGINT);
    program_result result = finish_program(&game, time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string text = read_whole_file(results);
    EXPECT_EQ(text.rfind("Time=0.00|Laps=1|Track=tracks/riverside|Date=", 0), 0u) << text;
    // The header, the column line, and a line of each robot with its gate times after it.
    int table_lines = 0;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        table_lines += text.substr(at, end - at).find(" | ") != std::string::npos;
    EXPECT_EQ(table_lines, 1 + 5) << text;
    EXPECT_FALSE(file_exists(results + ".new"));
}

} // namespace
