// The network client against the tests' race server on the sample race: the client pointed at
// the server, game_clock from 1 s, and the two stepped in turn, one client tick at a time.
#pragma once
#include "race/console_commands.h"
#include "race/net_client.h"
#include "resources/game_clock.h"
#include "support/race_server.h"
#include "support/sample_race.h"
#include "support/saved_value.h"

#include <memory>
#include <string>
#include <vector>

class net_client_test : public sample_race_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh server with these options (the sample track's hash filled in), the client set
    // to connect to it.
    void start_server(test_server_options options = {});
    // The server answers what arrived, then one client tick of 1/128 s.
    void tick();
    // As the frame loop does: the client's tick, then the world step once the server's clock
    // has come (or with no socket).
    void race_tick_once();
    void run(int ticks);
    // Closes the client's socket, resets the client to its start values and empties the remote
    // rider rows.
    void disconnect();
    // Ticks until the client is in that state, at most ticks of them; 1 when it got there.
    int run_until_state(int state, int ticks = 1024);
    // Console lines posted since the last call (or the set-up).
    std::vector<std::string> new_console_lines();
    // 1 when one of the new console lines equals text (the lines are consumed).
    bool posted(const std::string& text);
    // The datagrams of that kind the server took (tests empty server->received to start over).
    std::vector<datagram> sent_by_client(int kind);

    std::unique_ptr<test_race_server> server;
    unsigned char hash[20] = {};
    int console_mark = 0;
    // What the fixture and a session change besides the client, put back after each test.
    saved_value<double> clock{game_clock};
    saved_value<double> chat_time{last_chat_time};
    saved_value<int> shapes_ok{shape_files_ok};
};
