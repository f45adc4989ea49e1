// The setup, graphics, console and multiplayer pages in the running program on an X server of
// its own, driven by xdotool keys from the bare start's main menu; each run leaves through the
// quit page, and what it changed is in the configuration it wrote.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "race/bike_setup.h"
#include "race/setting_values.h"

#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"

namespace {

constexpr double time_limit = 180; // seconds; sanitizer builds start slowly
// Keys that change the page go in steps of their own with a pause after them: a key that
// arrives in the same tick as a page change is dropped, and a slow frame can fold two keys into
// one tick.
using steps = std::vector<std::string>;
// From the game with no menu open: Escape opens the main menu on its first row, Quit is the ninth.
const steps quit_from_game = {"Escape", "Down Down Down Down Down Down Down Down Return"};

// Asked without reaping the process, which finish_program does.
bool still_running(const program_process& p)
{
    siginfo_t info = {};
    return waitid(P_PID, id_t(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

struct setup_program_gl_test : testing::Test {
    own_x_server x{800, 600};
    std::string home = make_temporary_folder("home");
    std::vector<std::string> env;

    void SetUp() override
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        env = window_run_env(home, x.display);
    }
    std::string user(const std::string& name) { return home + "/Tarnel/" + name; }
    int keys(const std::string& keys)
    {
        return run_x_command(x.display,
            {"sh", "-c",
                "w=$(timeout 20 xdotool search --sync --name Tarnel | head -1) && xdotool windowfocus "
                "--sync $w && xdotool key --delay 150 " +
                    keys});
    }
    void press(const steps& all)
    {
        for (const std::string& step : all) {
            EXPECT_EQ(keys(step), 0) << step;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
    }
    // Through the quit page: any key there ends the game, so one goes until it does (the game
    // may end between the look and the key, so the window is waited for only so long).
    program_result quit(program_process* game)
    {
        press(quit_from_game);
        for (int i = 0; i < 30 && still_running(*game); i++) {
            keys("x");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return finish_program(game, time_limit);
    }
    // Runs the game from the bare start's main menu through the steps and the quit page; the
    // configuration it wrote.
    std::string run_steps(const steps& all)
    {
        program_process game = start_program({"--nosound"}, env);
        press(all);
        press({"Escape"}); // the page the steps end on closes
        program_result result = quit(&game);
        EXPECT_EQ(result.status, 0) << result.err;
        return read_whole_file(user("config"));
    }
    static std::string value_of(const std::string& config, const std::string& key)
    {
        size_t at = config.find("\n" + key + "=");
        if (at == std::string::npos)
            return "(missing)";
        at += key.size() + 2;
        return config.substr(at, config.find('\n', at) - at);
    }
};

std::string repeat(const char* key, int n)
{
    std::string keys;
    for (int i = 0; i < n; i++)
        keys += std::string(key) + " ";
    return keys;
}

TEST_F(setup_program_gl_test, a_key_pressed_for_throttle_is_its_binding_at_the_next_start)
{
    // Customize Controls is the eighth row; Enter on Throttle, then q. The key keeps the name
    // the keyboard layout gives it, "Q", which reads back as q.
    std::string config = run_steps({repeat("Down", 7) + "Return", "Down Return", "q"});
    EXPECT_EQ(value_of(config, "throttle_key"), "(k)Q");
}

TEST_F(setup_program_gl_test, the_bike_and_the_front_brake_set_on_bike_setup_are_saved)
{
    std::string config = run_steps({repeat("Down", 5) + "Return",
        repeat("Down", 3) + "Right " + repeat("Down", 13) + "Right"});
    EXPECT_NE(value_of(config, "bike"), "450sxf(2013)");
    EXPECT_NE(value_of(config, "bike"), "(missing)");
    EXPECT_EQ(value_of(config, "front_brake"), "Normal");
}

TEST_F(setup_program_gl_test, high_fps_settings_leave_the_twelve_at_their_column)
{
    std::string config = run_steps({repeat("Down", 6) + "Return", repeat("Down", 3) + "Return"});
    struct Expect {
        const char* key;
        const char* value;
    };
    const Expect numbers[] = {{"ground_detail", "50"}, {"ground_texture_detail", "7"},
        {"model_detail", "25"}, {"model_texture_detail", "7"}, {"roost_density", "0"}};
    for (const Expect& e : numbers)
        EXPECT_EQ(atof(value_of(config, e.key).c_str()), atof(e.value)) << e.key;
    const Expect names[] = {{"ground_texture_dim", "64x64"}, {"ground_mipmaps", "Yes"},
        {"texture_compress", "Yes"}, {"render_texture", "Hardware/Direct"}, {"use_shader", "No"},
        {"lens_flare", "No"}, {"reflections", "No"}};
    for (const Expect& e : names)
        EXPECT_EQ(value_of(config, e.key), e.value) << e.key;
}

TEST_F(setup_program_gl_test, the_console_writes_a_setup_file)
{
    run_steps({"Escape", "t", "slash w r i t e s e t u p space m i n e Return"});
    std::string setup = read_whole_file(user("setups/mine"));
    // One line for every setup key, in the table's order.
    size_t at = 0;
    int lines = 0;
    for (const setting_key* key = setup_keys; key->key; key++, lines++) {
        ASSERT_EQ(setup.compare(at, strlen(key->key) + 1, std::string(key->key) + "="), 0)
            << key->key << "\n"
            << setup;
        at = setup.find('\n', at) + 1;
    }
    EXPECT_EQ(at, setup.size());
    EXPECT_EQ(lines, 53);
}

TEST_F(setup_program_gl_test, connect_on_the_multiplayer_page_reaches_the_server_and_is_kept)
{
    program_process server = start_executable(TARNEL_TEST_SERVER,
        {"--seconds", std::to_string(int(time_limit))}, {"ZR_HOME=" TARNEL_DATA_DIR});
    std::string out;
    for (int i = 0; i < 600 && out.find('\n') == std::string::npos; i++) {
        pollfd waiting = {server.out, POLLIN, 0};
        if (poll(&waiting, 1, 100) == 1) {
            char buffer[256];
            ssize_t got = read(server.out, buffer, sizeof buffer);
            if (got <= 0)
                break;
            out.append(buffer, size_t(got));
        }
    }
    int port = 0;
    ASSERT_EQ(sscanf(out.c_str(), "port %d", &port), 1);
    std::string address = "127.0.0.1:" + std::to_string(port);
    std::filesystem::create_directories(home + "/Tarnel");
    write_whole_file(user("config"), "server_name=" + address + "\n");

    program_process game = start_program({"--nosound"}, env);
    // Multiplayer is the fifth row; Connect its second.
    press({repeat("Down", 4) + "Return", "Down Return"});
    EXPECT_TRUE(wait_for_text(user("lastlog.txt"), "Sending client info", time_limit))
        << read_whole_file(user("lastlog.txt"));
    program_result result = quit(&game);
    kill(server.pid, SIGTERM);
    finish_program(&server, 10);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string config = read_whole_file(user("config"));
    EXPECT_EQ(value_of(config, "server_name_hist00"), address);
}

} // namespace
