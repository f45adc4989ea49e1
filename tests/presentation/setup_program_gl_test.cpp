// The setup, graphics, console and multiplayer pages in the running program on an X server of
// its own, driven by xdotool keys from the bare start's main menu; each run leaves through the
// quit page, and what it changed is in the configuration it wrote.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "race/bike_setup.h"
#include "race/setting_values.h"

#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/key_ride.h"
#include "support/log_capture.h"
#include "support/program_screen.h"
#include "support/program_run.h"
#include "support/program_test.h"

namespace {

// Keys typed at once and what shows that the program took them. Keys that change the page end
// a step: the page change drops any key after it in the same tick.
struct step {
    std::string keys;
    screen_view view = focus_view;
};
using steps = std::vector<step>;

struct setup_program_gl_test : program_test<> {
    setup_program_gl_test() : program_test(800, 600) {}
    std::string user(const std::string& name) { return home + "/Tarnel/" + name; }
    void press(const steps& all)
    {
        for (const step& s : all)
            ASSERT_TRUE(keys_then_change(x.display, s.keys, s.view, program_time_limit)) << s.keys;
    }
    // From the main menu through the quit page, where any key ends the game.
    program_result quit(program_process* game)
    {
        EXPECT_TRUE(wait_for_main_menu(x.display, program_time_limit));
        // Quit is the ninth row.
        EXPECT_EQ(type_keys(x.display, "Down Down Down Down Down Down Down Down Return"), 0);
        EXPECT_TRUE(wait_for_screen(x.display, quit_page_shown, program_time_limit));
        EXPECT_EQ(type_keys(x.display, "x"), 0);
        return finish_program(game, program_time_limit);
    }
    // Runs the game from the bare start's main menu through the steps, which end on a page of
    // rows; esc closes it and opens the main menu again for the quit page. The configuration
    // the game wrote.
    std::string run_steps(const steps& all)
    {
        program_process game = start_program({"--nosound"}, env);
        EXPECT_TRUE(wait_for_main_menu(x.display, program_time_limit));
        press(all);
        press({{"Escape"}});
        EXPECT_EQ(type_keys(x.display, "Escape"), 0);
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
    std::string config = run_steps({{repeat("Down", 7) + "Return"}, {"Down Return"}, {"q"}});
    EXPECT_EQ(value_of(config, "throttle_key"), "(k)Q");
    // The next start rides on it: q held takes the bike out of the start gate.
    int status = -1;
    double reached = ride_holding_key(x.display, env, "q", program_time_limit, &status);
    EXPECT_GE(reached, 40) << "q moved the bike " << reached << " ft";
    EXPECT_EQ(status, 0);
}

TEST_F(setup_program_gl_test, the_bike_and_the_front_brake_set_on_bike_setup_are_saved)
{
    std::string config = run_steps({{repeat("Down", 5) + "Return"},
        {repeat("Down", 3) + "Right " + repeat("Down", 13) + "Right"}});
    EXPECT_NE(value_of(config, "bike"), "450sxf(2013)");
    EXPECT_NE(value_of(config, "bike"), "(missing)");
    EXPECT_EQ(value_of(config, "front_brake"), "Normal");
}

TEST_F(setup_program_gl_test, high_fps_settings_leave_the_twelve_at_their_column)
{
    // The preset's name on the page changes with its values.
    std::string config =
        run_steps({{repeat("Down", 6) + "Return"}, {repeat("Down", 3) + "Return", title_view}});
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
    program_process game = start_program({"--nosound"}, env);
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    // Esc closes the main menu; t opens the console page over the title.
    press({{"Escape"}, {"t", title_view}});
    ASSERT_EQ(type_keys(x.display, "slash w r i t e s e t u p space m i n e Return"), 0);
    EXPECT_TRUE(wait_until([&] { return file_exists(user("setups/mine")); }, program_time_limit));
    press({{"Escape", title_view}});
    EXPECT_EQ(type_keys(x.display, "Escape"), 0);
    program_result result = quit(&game);
    EXPECT_EQ(result.status, 0) << result.err;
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

// The focused slider's track: the longest run of the focus colours on the screen, the pixel
// rows it spans and its middle row.
struct track_on_screen {
    int x0 = 0, x1 = -1, y = 0;
};
track_on_screen focused_track(const screen_picture& picture)
{
    track_on_screen track;
    int top = -1, bottom = -1;
    std::istringstream runs(focus_view(picture));
    for (std::string run; runs >> run;) {
        int y, x0, x1;
        char kind;
        if (sscanf(run.c_str(), "%d%c%d-%d", &y, &kind, &x0, &x1) != 4)
            continue;
        if (x1 - x0 > track.x1 - track.x0) {
            track.x0 = x0;
            track.x1 = x1;
            top = bottom = y;
        } else if (x0 == track.x0 && x1 == track.x1) {
            bottom = y;
        }
    }
    track.y = (top + bottom) / 2;
    return track;
}

// Held down at the left end of Braking Torque's track, the select button sets the least value;
// the pointer moved with it held drags the value along to three quarters of the track, where
// the release leaves it.
TEST_F(setup_program_gl_test, a_slider_follows_the_pointer_dragged_with_the_select_button_held)
{
    program_process game = start_program({"--nosound"}, env);
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    // Bike Setup is the sixth row; Braking Torque (Front) its thirteenth.
    press({{repeat("Down", 5) + "Return"}, {repeat("Down", 12)}});
    screen_picture picture;
    ASSERT_TRUE(capture_screen(x.display, &picture));
    track_on_screen track = focused_track(picture);
    ASSERT_GT(track.x1 - track.x0, 100);
    auto pointer = [&](const std::vector<std::string>& command) {
        std::string before;
        EXPECT_TRUE(wait_for_still_screen(x.display, title_view, program_time_limit, &before));
        std::vector<std::string> args = {"xdotool"};
        args.insert(args.end(), command.begin(), command.end());
        EXPECT_EQ(run_x_command(x.display, args), 0);
        EXPECT_TRUE(wait_for_change(x.display, title_view, before, program_time_limit));
    };
    std::string left = std::to_string(track.x0 + 1), y = std::to_string(track.y);
    std::string three_quarters = std::to_string(track.x0 + (track.x1 - track.x0) * 3 / 4);
    // Each step waits for the page to show it: the pointer over the track, the value at the
    // track's start, the value dragged along.
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mousemove", left, y}), 0);
    pointer({"mousedown", "1"});
    pointer({"mousemove", three_quarters, y});
    ASSERT_EQ(run_x_command(x.display, {"xdotool", "mouseup", "1"}), 0);
    ASSERT_EQ(type_keys(x.display, "Escape"), 0);
    ASSERT_TRUE(wait_for_screen(x.display, no_focus_shown, program_time_limit));
    ASSERT_EQ(type_keys(x.display, "Escape"), 0);
    program_result result = quit(&game);
    EXPECT_EQ(result.status, 0) << result.err;
    // 0 to 500 over the track, on the grid of 10.
    double torque = atof(value_of(read_whole_file(user("config")), "brake_torque").c_str());
    EXPECT_NEAR(torque, 375, 15);
}

TEST_F(setup_program_gl_test, connect_on_the_multiplayer_page_reaches_the_server_and_is_kept)
{
    program_process server;
    int port = start_race_server(&server, {}, 3 * program_time_limit);
    ASSERT_GT(port, 0);
    std::string address = "127.0.0.1:" + std::to_string(port);
    std::filesystem::create_directories(home + "/Tarnel");
    write_whole_file(user("config"), "server_name=" + address + "\n");

    program_process game = start_program({"--nosound"}, env);
    ASSERT_TRUE(wait_for_main_menu(x.display, program_time_limit));
    // Multiplayer is the fifth row; Connect its second.
    press({{repeat("Down", 4) + "Return"}});
    EXPECT_EQ(type_keys(x.display, "Down Return"), 0);
    EXPECT_TRUE(wait_for_text(user("lastlog.txt"), "Sending client info", program_time_limit))
        << read_whole_file(user("lastlog.txt"));
    // The server's race begins with no menu open.
    EXPECT_TRUE(wait_for_text(user("lastlog.txt"), "MB texture memory used", program_time_limit))
        << read_whole_file(user("lastlog.txt"));
    EXPECT_EQ(type_keys(x.display, "Escape"), 0);
    program_result result = quit(&game);
    kill(server.pid, SIGTERM);
    finish_program(&server, 10);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string config = read_whole_file(user("config"));
    EXPECT_EQ(value_of(config, "server_name_hist00"), address);
}

} // namespace
