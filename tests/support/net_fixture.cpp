// The client and the tests' server stepped in turn on the sample race.
#include "support/net_fixture.h"

#include "race/net_client.h"
#include "race/net_receive.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "resources/intern.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

#include <cstring>

void net_client_test::SetUp()
{
    sample_race_test::SetUp();
    ASSERT_TRUE(track_hash_of("tracks/riverside", hash));
    reset_net_client();
    net_client.password = nullptr;
    net_client.fake_lag = 0;
    net_client.fake_loss = 0;
    shape_files_ok = 1;
    game_clock = 1.0;
    // Lines posted before this point are not reported by new_console_lines.
    console_mark = console_ring.next_line;
}

void net_client_test::disconnect()
{
    // The socket is closed while the record still holds it, before the reset.
    if (net_client.socket >= 0)
        close_socket(net_client.socket);
    reset_net_client();
    for (remote_rider_row& row : remote_rider_tables)
        row = {};
}

void net_client_test::TearDown()
{
    // The client leaves before the server is destroyed, and both before the race beneath them is
    // torn down.
    disconnect();
    server.reset();
    sample_race_test::TearDown();
}

void net_client_test::start_server(test_server_options options)
{
    // The server gets the hash computed in SetUp, so it offers the same sample track that the
    // client has; a hash set by the caller is overwritten.
    memcpy(options.track_hash, hash, sizeof hash);
    server = std::make_unique<test_race_server>(options);
    ASSERT_GT(server->port, 0);
    server->server_tick = 100;
    std::string address = "127.0.0.1:" + std::to_string(server->port);
    net_client.server_address = intern_name(address.c_str());
}

// The server steps first, at the old clock time, so what it sends is on its way before the clock
// moves on and the client runs.
void net_client_test::tick()
{
    if (server) {
        server->server_tick++;
        server->step(game_clock);
    }
    game_clock += tick_length;
    net_client_tick();
}

void net_client_test::race_tick_once()
{
    if (server) {
        server->server_tick++;
        server->step(game_clock);
    }
    game_clock += tick_length;
    net_client_tick();
    // A connected client's world waits for the first server tick; without a connection it steps at
    // once, as long as a track is loaded.
    if (track_folder && (net_client.socket < 0 || net_client.last_server_tick > 0))
        step_world();
}

void net_client_test::run(int ticks)
{
    for (int i = 0; i < ticks; i++)
        tick();
}

// The state is tested before each tick and once after the last, so 0 ticks just asks about the
// present state. A closed socket never counts as reaching it.
int net_client_test::run_until_state(int state, int ticks)
{
    for (int i = 0; i < ticks; i++) {
        if (net_client.socket >= 0 && net_client.client_state == state)
            return 1;
        tick();
    }
    return net_client.socket >= 0 && net_client.client_state == state;
}

std::vector<std::string> net_client_test::new_console_lines()
{
    std::vector<std::string> lines;
    // Walks the ring from the mark to the next free line, wrapping at its end, and leaves the mark
    // there, so each line is handed out once. Call it before a whole ring's worth of lines is
    // posted, or the mark no longer tells how many are new.
    for (; console_mark != console_ring.next_line;
         console_mark = (console_mark + 1) % console_line_count)
        lines.push_back(console_ring.lines[console_mark]);
    return lines;
}

bool net_client_test::posted(const std::string& text)
{
    // Uses up all the new lines, also those after the match, so a second call sees only what was
    // posted since.
    for (const std::string& line : new_console_lines())
        if (line == text)
            return true;
    return false;
}

// Needs a started server. The first byte of a datagram is its kind; empty ones are passed over,
// and the server's list is left as it is.
std::vector<datagram> net_client_test::sent_by_client(int kind)
{
    std::vector<datagram> found;
    for (const datagram& d : server->received)
        if (!d.empty() && d[0] == kind)
            found.push_back(d);
    return found;
}
