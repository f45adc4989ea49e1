// The tarnel program joining the tests' race server program, as a player runs it with
// --connect: the handshake and the race in its log, a server that never answers contacted once
// a second and told of once, the password never written anywhere; and on screen, a refused
// track's reason and a server that stops mid-race.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/deadline.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "race/net_wire.h"
#include "support/program_run.h"
#include "support/program_test.h"
#include "support/race_server.h"
#include "support/screen_text.h"

namespace {

const char password[] = "hunter2";

double seconds_since_boot()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The "[h:mm:ss.cc] " stamp of the log line that holds the text at `at`, in seconds.
double stamp_of_line_at(const std::string& log, size_t at)
{
    size_t start = log.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    int h = 0, m = 0, s = 0, c = 0;
    if (sscanf(log.c_str() + start, "[%d:%d:%d.%d]", &h, &m, &s, &c) != 4)
        return -1;
    return h * 3600.0 + m * 60 + s + c / 100.0;
}

struct net_program_gl_test : program_test<> {
    net_program_gl_test() : program_test(320, 240) {}
    std::string log_path() { return home + "/Tarnel/lastlog.txt"; }
    // The server program's port from its first line.
    int start_server(program_process* server)
    {
        return start_race_server(server, {"--password", password}, 3 * program_time_limit);
    }
    size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }
};

TEST_F(net_program_gl_test, connect_proves_the_password_loads_the_servers_track_and_races)
{
    program_process server;
    int port = start_server(&server);
    ASSERT_GT(port, 0);
    program_process game = start_program(
        {"--connect", "127.0.0.1:" + std::to_string(port), "--password", password, "--nosound"},
        env);
    ASSERT_TRUE(wait_for_text(log_path(), "MB texture memory used", program_time_limit))
        << read_whole_file(log_path());
    // The client races (and has said so in its log) once the server has its rider's state.
    std::string said;
    EXPECT_TRUE(read_output_until(
        &server, &said,
        [](const std::string& s) { return s.find("states from slot") != std::string::npos; },
        program_time_limit))
        << said;
    program_result result = interrupt_program(&game, program_time_limit);
    kill(server.pid, SIGTERM);
    finish_program(&server, 10);
    EXPECT_EQ(result.status, 0) << result.err;

    std::string log = read_whole_file(log_path());
    size_t at = 0;
    for (const char* line :
        {"Contacting server\n", "Sending client info\n", "Sending track acknowledgment\n",
            "MB texture memory used\n", "3 laps\n", "Disconnecting\n"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << log;
    }
    EXPECT_EQ(log.find("Wrong password"), std::string::npos);
    for (const std::string& text : {log, result.out, result.err})
        EXPECT_EQ(text.find(password), std::string::npos);
}

// A server that never answers: the game contacts it each second and says so once, then after
// 10 s once more that nothing answers.
TEST_F(net_program_gl_test, a_server_that_never_answers_is_contacted_on_and_told_of_once)
{
    test_server_options o;
    o.answer = false; // it listens and counts, nothing more
    test_race_server silent(o);
    ASSERT_GT(silent.port, 0);
    std::string address = "127.0.0.1:" + std::to_string(silent.port);
    program_process game = start_program({"--connect", address, "--nosound"}, env);
    const std::string told = "No answer from " + address + "\n";
    bool shown = wait_until(
        [&] {
            silent.step(seconds_since_boot());
            return read_whole_file(log_path()).find(told) != std::string::npos;
        },
        program_time_limit + 15);
    size_t contacts = 0;
    for (const datagram& d : silent.received)
        contacts += !d.empty() && d[0] == net_contact;
    program_result result = interrupt_program(&game, program_time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log = read_whole_file(log_path());
    ASSERT_TRUE(shown) << log;
    EXPECT_EQ(count(log, "Contacting server\n"), 1u) << log;
    EXPECT_EQ(count(log, told), 1u) << log;
    double waited = stamp_of_line_at(log, log.find(told)) -
        stamp_of_line_at(log, log.find("Contacting server"));
    EXPECT_GE(waited, 9.9) << log;
    // Contacted on, and never more often than once a second.
    EXPECT_GE(contacts, 3u);
    EXPECT_LE(double(contacts), waited + 2);
    EXPECT_EQ(log.find("sendto error"), std::string::npos);
    EXPECT_EQ(log.find("Sending client info"), std::string::npos);
    EXPECT_EQ(log.find("Connection to server lost"), std::string::npos);
}

// On a screen of the overlay fixture's size, so its message overlay can be read.
struct net_screen_gl_test : program_test<> {
    net_screen_gl_test() : program_test(1024, 1024) {}
    program_process server;
    program_process game;
    std::string address;
    // The server run from the player's shell: the same per-user folder.
    void serve()
    {
        int port =
            start_race_server(&server, {}, 3 * program_time_limit, {"XDG_DATA_HOME=" + home});
        ASSERT_GT(port, 0);
        address = "127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override
    {
        if (server.pid > 0) {
            kill(server.pid, SIGTERM);
            finish_program(&server, 10);
        }
    }
    program_result quit() { return interrupt_program(&game, program_time_limit); }
};

// A track that differs from the server's is refused, and the player reads why: the reason is
// on screen together with the lines that follow it. The server, started from the same shell,
// serves the game data's track, not the player's edit.
TEST_F(net_screen_gl_test, a_refused_track_shows_its_reason_on_screen)
{
    // The per-user folder's statues stand in for the track's own: a blank line more changes the
    // track's digest and nothing that loads.
    std::string folder = home + "/Tarnel/tracks/riverside";
    std::filesystem::create_directories(folder);
    write_whole_file(
        folder + "/statues", read_whole_file(TARNEL_DATA_DIR "/tracks/riverside/statues") + "\n");
    serve();
    game = start_program({"--connect", address, "--nosound"}, env);
    const std::string reason =
        "Client track modified - does not match server's track (tracks/riverside)";
    bool shown = wait_for_overlay(x.display, {reason, "Disconnected"}, program_time_limit);
    program_result result = quit();
    EXPECT_TRUE(shown) << "the reason never showed beside Disconnected";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_whole_file(home + "/Tarnel/lastlog.txt").find(reason), std::string::npos);
}

// Racing on the server when it stops: 10 s after the game last heard it, it says the connection
// is lost, the ping line goes and the race rides on offline.
TEST_F(net_screen_gl_test, a_server_stopped_mid_race_is_reported_lost_within_15_s)
{
    serve();
    game = start_program({"--connect", address, "--nosound"}, env);
    // The race's length is posted once the server's clock has come, and the ping line stands.
    ASSERT_TRUE(wait_for_overlay(x.display, {"3 laps", "Ping - "}, program_time_limit));
    // The server's last datagram is a chat line, which the game logs as it hears it: the game's
    // own stamps of that line and of the loss measure the silence it waited for, however late
    // the test or the screen comes.
    kill(server.pid, SIGUSR1);
    EXPECT_EQ(finish_program(&server, 10).status, 0);
    server.pid = -1;
    screen_picture lost;
    bool shown = wait_for_overlay(x.display, {"Connection to server lost"}, 60, &lost);
    program_result result = quit();
    ASSERT_TRUE(shown) << "no loss shown";
    EXPECT_FALSE(overlay_shows(lost, "Ping - "));
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log = read_whole_file(home + "/Tarnel/lastlog.txt");
    size_t heard = log.find("Server stopping\n");
    ASSERT_NE(heard, std::string::npos) << log;
    size_t at = log.find("Connection to server lost\n", heard);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected\n", at), std::string::npos);
    double silent = stamp_of_line_at(log, at) - stamp_of_line_at(log, heard);
    EXPECT_LE(silent, 15) << log;
    EXPECT_GE(silent, 9.99) << "lost before 10 s of silence (stamps in hundredths)\n" << log;
}

} // namespace
