// The console on the sample race: chat and an upload reach the tests' server, and the track
// information file names the loaded track with its hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "race/console_commands.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "support/data_folders_fixture.h"
#include "support/net_fixture.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"

namespace {

// Runs console commands against a live client and compares what comes out the other end. One test
// joins the fixture's server, sends a chat line and a file, then reads the server's record of that
// client. The other loads a track and compares the saved text file with the loader's own globals.
class console_race_test : public net_client_test {};

TEST_F(console_race_test, chat_and_an_upload_reach_the_server)
{
    test_folders folders = use_game_data_folders();
    std::string bytes = test_bytes(300, 5);
    write_test_file(folders.user + "outgoing/lap.txt", bytes);
    start_server();
    ASSERT_TRUE(run_until_state(client_racing));
    EXPECT_EQ(run_console_command("hello there"), 1);
    EXPECT_EQ(run_console_command("/sendfile lap.txt"), 1);
    EXPECT_TRUE(posted("Sending file"));
    // The server's copies are compared only after this run of 384 steps, since the transfer needs
    // the client and server to keep exchanging data.
    run(3 * 128);
    ASSERT_EQ(server->clients.size(), 1u);
    EXPECT_EQ(server->clients[0].chats, std::vector<std::string>{"hello there"});
    EXPECT_EQ(server->clients[0].upload, bytes);
    EXPECT_EQ(server->clients[0].upload_name, "lap.txt");
}

TEST_F(console_race_test, savetrackinfo_writes_the_track_and_its_hash)
{
    EXPECT_EQ(run_console_command("/savetrackinfo"), 1); // no track: nothing
    EXPECT_TRUE(new_console_lines().empty());
    test_folders folders = use_game_data_folders();
    restart({{0, lineup_human}});
    ASSERT_TRUE(track_folder);
    EXPECT_EQ(run_console_command("/savetrackinfo"), 1);
    std::string folder = track_folder;
    EXPECT_TRUE(posted("Track info saved to " + folder + ".trackinfo"));
    std::string expected = "dir=" + folder +
        "\nlongname=Riverside MX\nfirstlap=" + std::to_string(first_lap_entries) +
        "\nnormallap=" + std::to_string(normal_lap_entries) +
        "\ngatecount=" + std::to_string(start_position_count) + "\nhash=";
    // Two digits a byte keep leading zeros, so 10 becomes "0a"; hex has room for those and the
    // terminating null.
    for (unsigned char byte : hash) { // as the loader computes it
        char hex[3];
        snprintf(hex, sizeof hex, "%02x", byte);
        expected += hex;
    }
    EXPECT_EQ(read_test_file(folders.user + folder + ".trackinfo"), expected + "\n");
    // The expected text uses these same globals, so zeros on both sides would match; these checks
    // rule that out.
    EXPECT_GT(first_lap_entries, 0);
    EXPECT_GT(start_position_count, 0);
}

} // namespace
