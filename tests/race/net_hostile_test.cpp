// A seeded hostile server: every kind at every length up to its fixed part and two more, random
// and oversized datagrams, absurd counts, sequence numbers, slots and ticks, rider info and track
// names that point outside the data folders, and a stranger sending too. The client must come
// through without a sanitizer report, with at most 64 held messages, without opening a file it
// was pointed at, moving between states only as the protocol allows, and then race cleanly.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include "bike/race_clock.h"
#include "race/net_client.h"
#include "race/net_reliable.h"
#include "race/race_order.h"
#include "resources/little_endian.h"
#include "support/file_fixture.h"
#include "support/log_capture.h"
#include "support/net_fixture.h"

namespace {

constexpr int fixed_parts[] = {1, 1, 13, 1, 37, 1, 9, 1, 9, 1, 13, 17, 1, 1, 5, 1, 1, 6, 5, 1};

class net_hostile_test : public net_client_test {
  protected:
    // Once past contacting the client never goes back to it or to sending its info while the
    // socket stays open, and leaving is never undone.
    void check_step(int before, int socket_before)
    {
        ASSERT_LE(held_reliable_count(), held_window);
        if (net_client.socket < 0 || net_client.socket != socket_before)
            return;
        int now = net_client.client_state;
        if (before == client_leaving) {
            ASSERT_EQ(now, client_leaving);
        }
        if (before != client_contacting) {
            ASSERT_NE(now, client_contacting);
        }
        if (before != client_contacting && before != client_sending_info) {
            ASSERT_NE(now, client_sending_info);
        }
        ASSERT_LE(net_client.client_slot, no_slot);
        ASSERT_LE(net_client.racing_slot, no_slot);
        ASSERT_LE(net_client.last_rider_slot, no_slot);
        ASSERT_GE(net_client.laps, 0);
        ASSERT_LE(net_client.laps, 1000000);
        ASSERT_GE(race_tick, 0);
    }
    void hostile_tick(int count)
    {
        if (!server->clients.empty()) {
            served_client& c = server->clients[0];
            server->send_hostile(c, count);
            datagram welcome = server_datagram(net_welcome, {1, 2, protocol_version});
            stranger->send(c, welcome);
            stranger->send(c, server->track_datagram());
        }
        int before = net_client.client_state, socket_before = net_client.socket;
        tick();
        check_step(before, socket_before);
    }
    // Every kind at every length up to its fixed part + 2, the rest of the bytes random.
    void send_every_length()
    {
        served_client& c = server->clients.at(0);
        for (int kind = 0; kind < 20; kind++) {
            for (int length = 1; length <= fixed_parts[kind] + 2; length++) {
                datagram d(static_cast<size_t>(length));
                d[0] = uint8_t(kind);
                for (int i = 1; i < length; i++)
                    d[size_t(i)] = uint8_t(next_short_random(&server->hostile_random));
                if (length >= 5 && kind != net_welcome)
                    store_u32_le(d.data() + 1, server->race_id);
                if (kind == net_leave || kind == net_text)
                    continue;
                server->send(c, d);
            }
        }
        int before = net_client.client_state, socket_before = net_client.socket;
        tick();
        check_step(before, socket_before);
    }

    std::unique_ptr<test_race_server> stranger;
};

TEST_F(net_hostile_test, a_seeded_hostile_server_neither_crashes_nor_misleads_the_client)
{
    std::string bait = temporary_path("bait");
    write_whole_file(bait, "never read");
    int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, bait.c_str(), IN_OPEN | IN_ACCESS), 0);
    stranger = std::make_unique<test_race_server>(test_server_options{});
    bool seen[16] = {};

    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Each handshake state, reached afresh, blasted with every kind at every length; then
        // a flood through whatever states it leads to.
        for (int state : {int(client_contacting), int(client_sending_info),
                 int(client_track_acknowledged), int(client_racing), -1}) {
            start_server();
            server->bait = bait;
            seed_short_random(&server->hostile_random, seed * 100 + uint32_t(state + 1));
            if (state < 0) {
                // Whenever it gives up, it joins again, so the flood meets every state.
                const char* address = net_client.server_address;
                for (int t = 0; t < 3 * 128; t++) {
                    if (net_client.socket < 0 || net_client.client_state == client_leaving) {
                        if (net_client.socket >= 0)
                            close_socket(net_client.socket);
                        reset_net_client();
                        net_client.server_address = address;
                    }
                    seen[net_client.client_state] = true;
                    hostile_tick(t % 64 == 63 ? 1000 : 40);
                }
            } else {
                ASSERT_TRUE(run_until_state(state, 300));
                if (state == client_contacting)
                    tick(); // the server knows the client
                send_every_length();
            }
            disconnect();
            free_slot_riders();
        }
    }

    // The flood reached every state the client can be led into.
    for (int state : {0, 3, 5, 7, 9, 11, 14})
        EXPECT_TRUE(seen[state]) << state;
    char events[4096];
    EXPECT_LE(read(watch, events, sizeof events), 0) << "the bait was opened";
    close(watch);

    // A clean session afterwards.
    start_server();
    ASSERT_TRUE(run_until_state(client_racing));
    EXPECT_EQ(net_client.server_track, std::string("tracks/riverside"));
}

} // namespace
