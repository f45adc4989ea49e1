// The tarnel program joining the tests' race server program, as a player runs it with
// --connect: the handshake and the race in its log, a port nobody listens on contacted once a
// second, and the password never written anywhere.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/program_run.h"

namespace {

constexpr double time_limit = 180; // seconds; sanitizer builds start slowly
const char password[] = "hunter2";

struct net_program_gl_test : testing::Test {
    own_x_server x{320, 240};
    std::string home = make_temporary_folder("home");
    std::vector<std::string> env;
    void SetUp() override
    {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        env = {"XDG_DATA_HOME=" + home, "ZR_HOME=" TARNEL_DATA_DIR, "DISPLAY=" + x.display,
            "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    }
    std::string log_path() { return home + "/Tarnel/lastlog.txt"; }
    // The server program's port from its first line.
    int start_server(program_process* server)
    {
        *server = start_executable(TARNEL_TEST_SERVER,
            {"--password", password, "--seconds", std::to_string(int(time_limit))},
            {"ZR_HOME=" TARNEL_DATA_DIR});
        std::string out;
        for (int i = 0; i < 600 && out.find('\n') == std::string::npos; i++) {
            pollfd waiting = {server->out, POLLIN, 0};
            if (poll(&waiting, 1, 100) == 1) {
                char buffer[256];
                ssize_t got = read(server->out, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                out.append(buffer, size_t(got));
            }
        }
        int port = 0;
        sscanf(out.c_str(), "port %d", &port);
        return port;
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
    ASSERT_TRUE(wait_for_text(log_path(), "MB texture memory used", time_limit))
        << read_whole_file(log_path());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(game.pid, SIGINT);
    program_result result = finish_program(&game, time_limit);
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

TEST_F(net_program_gl_test, a_port_nobody_listens_on_is_contacted_once_a_second)
{
    // A port that was free a moment ago.
    program_process server;
    int port = start_server(&server);
    ASSERT_GT(port, 0);
    kill(server.pid, SIGKILL);
    finish_program(&server, 10);
    program_process game =
        start_program({"--connect", "127.0.0.1:" + std::to_string(port), "--nosound"}, env);
    ASSERT_TRUE(wait_for_text(log_path(), "Contacting server", time_limit))
        << read_whole_file(log_path());
    // Wait for three more contacts rather than a fixed time: a loaded machine runs the game's
    // clock behind the wall clock, but never ahead of it.
    auto first = std::chrono::steady_clock::now();
    auto give_up = first + std::chrono::seconds(30);
    while (count(read_whole_file(log_path()), "Contacting server\n") < 4 &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto took = std::chrono::steady_clock::now() - first;
    kill(game.pid, SIGINT);
    program_result result = finish_program(&game, time_limit);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string log = read_whole_file(log_path());
    EXPECT_GE(count(log, "Contacting server\n"), 4u) << log;
    EXPECT_GE(took, std::chrono::milliseconds(2900)) << "contacted more often than once a second";
    EXPECT_EQ(log.find("sendto error"), std::string::npos);
    EXPECT_EQ(log.find("Sending client info"), std::string::npos);
}

} // namespace
