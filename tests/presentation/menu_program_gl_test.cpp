// The menus in the running program on an X server of its own, driven by xdotool keys as a
// player drives them.
#include <gtest/gtest.h>

#include <chrono>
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
                "--sync $w && xdotool key --delay 150 " +
                    keys});
    }
};

bool still_running(const program_process& p)
{
    int status;
    return waitpid(p.pid, &status, WNOHANG) == 0;
}

TEST_F(menu_program_gl_test, a_bare_start_opens_on_the_main_menu_and_quit_ends_the_game)
{
    program_process game = start_program({"--nosound"}, env);
    // Quit is the last of the nine rows; down past it stays there.
    ASSERT_EQ(keys("Up Down Down Down Down Down Down Down Down Down Down Return"), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(still_running(game)) << "the Enter that opened the quit page also quit";
    ASSERT_EQ(keys("x"), 0);
    program_result result = finish_program(&game, time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
}

} // namespace
