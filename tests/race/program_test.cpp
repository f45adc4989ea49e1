// The tarnel program run as a player runs it, without a window: what it says and the status it
// ends with for bad command lines, a missing data folder, no tracks, no display and --open-home.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"

namespace {

// Runs the built program with a chosen argument list and environment, then checks its exit status,
// its error text and the files it leaves in the user folder. The fixture gives every test its own
// home folder and a base environment. Tests adjust that environment before the run, then read the
// log or config from the user folder afterwards.
constexpr double time_limit = 120; // seconds; sanitizer builds start slowly

struct program_test : testing::Test {
    std::string home = make_temporary_folder("home");
    std::string user = home + "/Tarnel";
    // Built from home, so it has to stay declared after it. Tests append a second entry for a name
    // already listed here, such as ZR_HOME, and count on the later one winning.
    std::vector<std::string> env = {
        "XDG_DATA_HOME=" + home, "ZR_HOME=" TARNEL_DATA_DIR, "SDL_VIDEODRIVER=dummy", "DISPLAY"};
    std::string log() { return read_whole_file(user + "/lastlog.txt"); }
};

TEST_F(program_test, bad_command_lines_end_with_their_message_before_any_window)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "bad option '--bogus'\n"},
        {{"a.zrdemo", "b.zrdemo"}, "Too many files!\n"},
        {{"--nosound=1"}, "bad option '--nosound=1'\n"},
        {{"--erode"}, "Bad arg for --erode\n"},
        {{"--lock-fps", "nan"}, "Bad arg for --lock-fps\n"},
    };
    std::filesystem::create_directories(user);
    write_whole_file(user + "/config", "laps=7\n");
    for (const auto& c : cases) {
        program_result result = run_program(c.args, env, time_limit);
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(log().find("Creating window"), std::string::npos) << c.message;
        // The settings written before the loop must survive each refused command line byte for
        // byte.
        EXPECT_EQ(read_whole_file(user + "/config"), "laps=7\n");
    }
}

TEST_F(program_test, open_home_shows_the_user_folder_and_ends)
{
    std::string bin = make_temporary_folder("bin");
    std::string seen = bin + "/seen";
    write_whole_file(bin + "/xdg-open",
        "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen + ".part'\nmv '" + seen + ".part' '" + seen +
            "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    env.push_back("PATH=" + bin + ":" + getenv("PATH"));
    program_result result = run_program({"--open-home"}, env, time_limit);
    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(wait_for_text(seen, "/", 10));
    // Compares the folders themselves, not their spelling. The fixture only names the user folder,
    // so the program must have created it.
    EXPECT_TRUE(std::filesystem::equivalent(read_whole_file(seen), user)) << read_whole_file(seen);
}

// A failure to start: status 1, and the message says where the game looked and how to point it
// at its data.
TEST_F(program_test, a_missing_data_folder_is_reported_with_the_folders_searched_and_fails)
{
    // The game spells folders with runs of '/' collapsed.
    auto collapsed = [](std::string path) {
        // Searches again from the start after each erased slash, so a///b becomes a//b and then
        // a/b.
        for (size_t at; (at = path.find("//")) != std::string::npos;)
            path.erase(at, 1);
        return path;
    };
    std::string empty = make_temporary_folder("empty");
    for (const char* home : {"", "empty"}) {
        // A fresh copy for each run keeps one run's ZR_HOME out of the next.
        std::vector<std::string> run_env = env;
        run_env.push_back(std::string("ZR_HOME=") + (home[0] ? empty : ""));
        program_result result = run_program({}, run_env, time_limit);
        EXPECT_EQ(result.status, 1) << home;
        EXPECT_NE(result.err.find("Problem starting Tarnel: Can't find game data\nLooked in: " +
                      collapsed(user) + "/, "),
            std::string::npos)
            << result.err;
        std::string data = home[0] ? empty + "/" : std::string(TARNEL_PROGRAM);
        // Keeps the final slash: /x/bin/prog gives /x/bin/.
        if (!home[0])
            data = data.substr(0, data.rfind('/') + 1); // the program's own folder
        // The leading comma and the closing newline pin this folder as the last one listed.
        EXPECT_NE(result.err.find(", " + collapsed(data) + "\n"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Set ZR_HOME to the folder that holds the game data"),
            std::string::npos)
            << result.err;
    }
}

TEST_F(program_test, game_data_without_tracks_is_refused)
{
    std::string data = make_temporary_folder("data");
    // With this file present the run gets past the missing-data error and fails on the tracks
    // instead.
    std::filesystem::copy_file(TARNEL_DATA_DIR "/zzzz.saf", data + "/zzzz.saf");
    env.push_back("ZR_HOME=" + data);
    program_result result = run_program({}, env, time_limit);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "No tracks found\n");
}

TEST_F(program_test, no_display_ends_with_status_1_and_the_cause_logged)
{
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("DISPLAY=:65000");
    program_result result = run_program({"--nosound"}, env, time_limit);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(log().find("Can't start video"), std::string::npos) << log();
}

} // namespace
