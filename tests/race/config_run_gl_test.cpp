// The configuration across runs of the tarnel program: the first run writes it, a hand-edited
// one opens the window it names and is written back with its values in range, and a binding to
// a key nobody knows leaves the default key, which rides at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_fixture.h"
#include "support/key_ride.h"
#include "support/program_run.h"

namespace {

// Replaces the line of key with key=value.
void set_line(std::string* text, const std::string& key, const std::string& value)
{
    size_t at = text->rfind(key + "=", 0) == 0 ? 0 : text->find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    if (at > 0)
        at++;
    size_t end = text->find('\n', at);
    text->replace(at, end - at, key + "=" + value);
}

TEST(config_run_gl_test, settings_survive_a_run_and_an_edited_window_size_is_used)
{
    // A screen larger than the window asked for, so the frames show the window's own size.
    own_x_server x{640, 480};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    std::string config = home + "/Tarnel/config", log = home + "/Tarnel/lastlog.txt";
    std::vector<std::string> env = window_run_env(home, x.display);

    program_process first = start_program({"--track", "tracks/riverside", "--nosound"}, env);
    ASSERT_TRUE(wait_for_text(log, "MB texture memory used", program_time_limit))
        << read_whole_file(log);
    program_result result = interrupt_program(&first, program_time_limit);
    ASSERT_EQ(result.status, 0) << result.err;
    std::string text = read_whole_file(config);
    ASSERT_EQ(text.rfind("xres=640\nyres=480\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nvideo_mode=Default Fullscreen\n"), std::string::npos);
    EXPECT_NE(text.find("\nthrottle_key=(k)x\n"), std::string::npos);

    set_line(&text, "video_mode", "Windowed");
    set_line(&text, "xres", "320");
    set_line(&text, "yres", "240");
    set_line(&text, "laps", "80");
    write_whole_file(config, text);
    program_process second =
        start_program({"--track", "tracks/riverside", "--lock-fps", "32", "--record-video"}, env);
    const std::string header = "P6\n320 240\n255\n";
    std::string frames;
    ASSERT_TRUE(read_output_until(
        &second, &frames,
        [&](const std::string& s) {
            return s.size() >= header.size() + 320 * 240 * 3 + header.size();
        },
        program_time_limit))
        << "standard output ended early";
    EXPECT_EQ(frames.compare(0, header.size(), header), 0);
    EXPECT_EQ(frames.compare(header.size() + 320 * 240 * 3, header.size(), header), 0);
    result = interrupt_program(&second, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log_text = read_whole_file(log);
    EXPECT_EQ(log_text.find("Can't open font"), std::string::npos) << log_text;
    text = read_whole_file(config);
    EXPECT_NE(text.find("\nlaps=50.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvideo_mode=Windowed\n"), std::string::npos);
    EXPECT_EQ(text.rfind("xres=320\nyres=240\n", 0), 0u);
}

// Reads standard output up to the end of the first frame's header.
std::string first_frame_header(program_process* game)
{
    std::string text;
    read_output_until(
        game, &text, [](const std::string& s) { return std::count(s.begin(), s.end(), '\n') >= 3; },
        program_time_limit);
    size_t end = 0;
    for (int lines = 0; lines < 3 && end < text.size(); end++)
        lines += text[end] == '\n';
    return text.substr(0, end);
}

TEST(config_run_gl_test, default_fullscreen_takes_the_desktop_and_a_window_without_a_size_640_x_480)
{
    own_x_server x{1024, 768};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    std::string config = home + "/Tarnel/config";
    std::vector<std::string> env = window_run_env(home, x.display);
    const std::vector<std::string> args = {
        "--track", "tracks/riverside", "--nosound", "--lock-fps", "32", "--record-video"};

    program_process first = start_program(args, env);
    EXPECT_EQ(first_frame_header(&first), "P6\n1024 768\n255\n");
    program_result result = interrupt_program(&first, program_time_limit);
    ASSERT_EQ(result.status, 0) << result.err;
    std::string text = read_whole_file(config);
    ASSERT_NE(text.find("\nvideo_mode=Default Fullscreen\n"), std::string::npos) << text;

    set_line(&text, "video_mode", "Windowed");
    text.erase(0, text.find("\n", text.find("yres=")) + 1); // no size of its own
    ASSERT_EQ(text.find("xres="), std::string::npos);
    write_whole_file(config, text);
    program_process second = start_program(args, env);
    EXPECT_EQ(first_frame_header(&second), "P6\n640 480\n255\n");
    result = interrupt_program(&second, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST(config_run_gl_test, a_binding_to_an_unknown_key_keeps_its_default_which_rides_next_start)
{
    own_x_server x{320, 240};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    std::string config = home + "/Tarnel/config", log = home + "/Tarnel/lastlog.txt";
    std::vector<std::string> env = window_run_env(home, x.display);
    std::filesystem::create_directories(home + "/Tarnel");
    write_whole_file(config, "throttle_key=(k)nosuchkey\n");

    program_process first = start_program({"--track", "tracks/riverside", "--nosound"}, env);
    ASSERT_TRUE(wait_for_text(log, "MB texture memory used", program_time_limit))
        << read_whole_file(log);
    program_result result = interrupt_program(&first, program_time_limit);
    ASSERT_EQ(result.status, 0) << result.err;
    std::string text = read_whole_file(config);
    EXPECT_NE(text.find("\nthrottle_key=(k)x\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("nosuchkey"), std::string::npos) << text;
    EXPECT_NE(read_whole_file(log).find("Unknown key 'nosuchkey' for Throttle"), std::string::npos);

    // The second start rides the test server's race with the default throttle key held: once
    // the start gate drops the bike leaves it.
    double reached = ride_holding_key(x.display, env, "x", program_time_limit, &result.status);
    EXPECT_GE(reached, 40) << "the throttle key moved the bike " << reached << " ft";
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(read_whole_file(config).find("\nthrottle_key=(k)x\n"), std::string::npos);
}

// A per-user folder that takes no file (a full disk: nothing the program writes may grow): the
// player is told at start-up on the console, the log going to standard output here, and the
// settings that cannot be saved at the end are named on standard error with the reason.
TEST(config_run_gl_test, a_per_user_folder_that_takes_no_file_is_told_at_start_and_at_the_end)
{
    own_x_server x{320, 240};
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string home = make_temporary_folder("home");
    // As the program writes it: its folder paths collapse runs of '/'.
    std::string user = (std::filesystem::path(home) / "Tarnel/").lexically_normal().string();
    std::vector<std::string> env = window_run_env(home, x.display);
    env.push_back("ZEPL_LOGFILE=/dev/stdout");
    program_process game;
    with_file_size_limit(0, [&] {
        game = start_program({"--track", "tracks/riverside", "--nosound"}, env);
    });
    std::string out;
    ASSERT_TRUE(read_output_until(
        &game, &out,
        [](const std::string& s) { return s.find("MB texture memory used") != std::string::npos; },
        program_time_limit))
        << out;
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(
        out.find("Per-user folder not writable: File too large (" + user + ")"), std::string::npos)
        << out;
    EXPECT_NE(result.err.find("Settings not saved: config: File too large (in " + user + ")\n"),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(file_exists(user + "config"));
}

} // namespace
