// The network client against the tests' race server: the protocol's edge cases as one scripted
// table, then the datagrams a hostile or broken server may send, refused or clamped one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/net_client.h"
#include "race/net_receive.h"
#include "race/net_reliable.h"
#include "race/race_order.h"
#include "race/state_history.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "resources/intern.h"
#include "resources/little_endian.h"
#include "resources/stream.h"
#include "support/data_folders_fixture.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/net_fixture.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

namespace {

class net_protocol_test : public net_client_test {
  protected:
    served_client& peer() { return server->clients.at(0); }
    void send(const datagram& d) { server->send(peer(), d); }
    void send_chat_numbered(uint32_t sequence, const std::string& text)
    {
        datagram d = server_datagram(net_reliable, {sequence});
        d.push_back(reliable_chat);
        append_text(&d, text);
        send(d);
    }
    void send_command(const std::string& text)
    {
        server->send_reliable(peer(), reliable_command, text);
        run(2);
    }
    // Racing with two history-driven riders beside the own one, in slots 2 and 3.
    void race_with_remote_riders()
    {
        start_server();
        ASSERT_TRUE(run_until_state(client_racing));
        for (int s : {2, 3}) {
            rider_slots[s] =
                create_rider_state("rm125", s, "9", nullptr, nullptr, nullptr, nullptr);
            slot_kind[s] = slot_history_driven;
        }
    }
    datagram states_datagram(uint32_t tick, uint32_t count, int entries, uint32_t entry_tick)
    {
        datagram d = server_datagram(net_states, {server->race_id, tick, 0, count});
        for (int i = 0; i < entries; i++) {
            unsigned char e[state_entry_size] = {};
            store_u16_le(e, uint16_t(2 + i));
            store_u32_le(e + 4, entry_tick);
            e[8] = uint8_t(0x40 + i);
            d.insert(d.end(), e, e + state_entry_size);
        }
        return d;
    }
    std::vector<uint32_t> acknowledged()
    {
        server->step(game_clock);
        std::vector<uint32_t> numbers;
        for (const datagram& d : sent_by_client(net_ack))
            numbers.push_back(field_u32(d, 9));
        return numbers;
    }
};

TEST_F(net_protocol_test, scripted_edge_cases)
{
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"a welcome of version 5 leaves with kind 15 each second until the bye",
            [this] {
                test_server_options o;
                o.version = 5;
                o.answer_leave = false;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_leaving, 16));
                EXPECT_TRUE(posted("Server version does not match client version\n"));
                tick(); // the server takes the first at once
                server->received.clear();
                new_console_lines();
                run(5 * ticks_per_second / 2);
                EXPECT_EQ(sent_by_client(net_leave).size(), 2u);
                EXPECT_TRUE(new_console_lines().empty()) << "a resend posts its line again";
                server->options.answer_leave = true;
                run(ticks_per_second + 1);
                EXPECT_EQ(net_client.socket, -1);
                EXPECT_EQ(net_client.server_address, nullptr);
                EXPECT_TRUE(posted("Disconnected\n"));
            }},
        {"a track that is not installed",
            [this] {
                test_server_options o;
                o.track = "tracks/nowhere";
                o.answer_leave = false;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_leaving, 300));
                EXPECT_TRUE(posted("Can't find track 'tracks/nowhere'\n"));
            }},
        {"riders 3, 7, 7 and 5: 3 and 7 are taken, the next kind 7 says 7",
            [this] {
                test_server_options o;
                o.answer_riders = false;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_track_acknowledged, 300));
                for (auto [slot, info] :
                    {std::pair{3u, "kx125\n33\nThree"}, {7u, "yz125\n77\nSeven"},
                        {7u, "cr125\n78\nAgain"}, {5u, "rm125\n55\nFive"}}) {
                    datagram d = server_datagram(net_rider, {server->race_id, slot});
                    append_text(&d, info);
                    send(d);
                }
                tick();
                EXPECT_EQ(net_client.client_state, client_riders_acknowledged);
                EXPECT_EQ(net_client.last_rider_slot, 7);
                EXPECT_STREQ(remote_rider_tables[3].name, "Three");
                EXPECT_STREQ(remote_rider_tables[7].bike, "yz125");
                EXPECT_STREQ(remote_rider_tables[7].number, "77");
                EXPECT_EQ(remote_rider_tables[5].bike, nullptr);
                for (int s : {3, 7})
                    EXPECT_EQ(remote_rider_tables[s].start_kind, start_kind_remote);
                EXPECT_EQ(remote_rider_tables[5].start_kind, start_kind_empty);
                server->received.clear();
                run(ticks_per_second);
                auto acks = sent_by_client(net_riders_ack);
                ASSERT_FALSE(acks.empty());
                EXPECT_EQ(field_u32(acks[0], 13), 7u);
                EXPECT_TRUE(posted("Sending bike acknowledgment 7\n"));
            }},
        {"a states datagram counting 3 that holds 2",
            [this] {
                race_with_remote_riders();
                uint32_t server_tick = uint32_t(net_client.last_server_tick) + 1000;
                send(states_datagram(server_tick, 3, 2, 500));
                tick();
                EXPECT_TRUE(posted("State packet too small"));
                for (int s : {2, 3}) {
                    EXPECT_EQ(remote_rider_tables[s].newest_state_tick, 500);
                    int head = state_history.head[s];
                    EXPECT_EQ(state_history.tick[s][head], 500);
                    EXPECT_EQ(state_history.state[s][head].bytes[0], 0x40 + s - 2);
                }
                EXPECT_LT(uint32_t(net_client.last_server_tick), server_tick);
            }},
        {"reliable datagrams 0, 2, 1 and a second 1",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                new_console_lines();
                server->received.clear();
                send_chat_numbered(0, "zero");
                send_chat_numbered(2, "two");
                tick();
                EXPECT_EQ(held_reliable_count(), 1);
                send_chat_numbered(1, "one");
                send_chat_numbered(1, "one again");
                tick();
                EXPECT_EQ(new_console_lines(), (std::vector<std::string>{"zero", "one", "two"}));
                EXPECT_EQ(acknowledged(), (std::vector<uint32_t>{0, 2, 1, 1}));
                EXPECT_EQ(held_reliable_count(), 0);
                EXPECT_EQ(net_client.expected_sequence, 3u);
            }},
        {"a chat line longer than a console line arrives as lines split at blanks",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                std::string text;
                for (int i = 0; text.size() < 300; i++)
                    text += (i ? " word" : "word") + std::to_string(i);
                new_console_lines();
                send_chat_numbered(0, text);
                tick();
                std::vector<std::string> lines = new_console_lines();
                ASSERT_EQ(lines.size(), 3u);
                std::string joined;
                for (const std::string& line : lines) {
                    EXPECT_LE(line.size(), 127u);
                    joined += (joined.empty() ? "" : " ") + line;
                }
                EXPECT_EQ(joined, text);
            }},
        {"chat, a gate report and rider info leave one by one; a lost one goes again after 0.5 s",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                ASSERT_NE(net_client.racing_slot, no_slot);
                rider_state* own = rider_slots[net_client.client_slot];
                ASSERT_NE(own, nullptr);
                server->received.clear();
                queue_reliable_message(reliable_chat, "hello", 5);
                record_gate_time(own, 0, race_tick);
                truncate_gate_times(own, 1);
                net_client.rider_info_changed = 1;
                server->deaf = 1; // the chat's first datagram is lost
                tick();
                double first = game_clock;
                while (sent_by_client(net_reliable).empty() && game_clock < first + 2)
                    tick();
                EXPECT_NEAR(game_clock - first, 0.5, 2 * tick_length);
                run(8);
                auto sent = sent_by_client(net_reliable);
                ASSERT_EQ(sent.size(), 3u);
                EXPECT_EQ(sent[0][reliable_type_at], reliable_chat);
                EXPECT_EQ(sent[1][reliable_type_at], reliable_gate_times);
                EXPECT_EQ(field_u32(sent[1], 9), 1u);
                EXPECT_EQ(field_u32(sent[1], 18), 0u); // gate index: gates passed - 1
                EXPECT_EQ(sent[2][reliable_type_at], reliable_rider_info);
                EXPECT_EQ(net_client.send_queue, nullptr);
                EXPECT_EQ(peer().chats, std::vector<std::string>{"hello"});
            }},
        {"knockout 600 700, then knockout alone",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                send_command("knockout 600 700");
                EXPECT_EQ(knockout_ticks[0], 600);
                for (int i = 1; i < knockout_table_size; i++)
                    EXPECT_EQ(knockout_ticks[i], 700);
                send_command("knockout");
                for (int k : knockout_ticks)
                    EXPECT_EQ(k, 0);
            }},
        {"the password proof, against digests made by openssl",
            [this] {
                struct Proof {
                    const char* password;
                    unsigned char proof[4];
                };
                // openssl dgst -ripemd160 of the password and the id 5a000001 little-endian:
                // 04475e6e... for "secret", ea988850... for "" (the id's four bytes alone).
                for (Proof p : {Proof{"secret", {0x6e, 0x5e, 0x47, 0x04}},
                         Proof{"", {0x50, 0x88, 0x98, 0xea}}}) {
                    SCOPED_TRACE(p.password);
                    test_server_options o;
                    o.password = p.password;
                    start_server(o);
                    net_client.password = intern_name(p.password);
                    ASSERT_TRUE(run_until_state(client_track_acknowledged, 300));
                    auto info = sent_by_client(net_client_info);
                    ASSERT_FALSE(info.empty());
                    EXPECT_EQ(memcmp(info[0].data() + client_info_proof_at, p.proof, 4), 0);
                    EXPECT_EQ(sent_by_client(net_contact).at(0)[1], 1);
                    leave_server();
                    net_client.password = nullptr;
                }
                test_server_options o;
                o.password = "secret";
                o.answer_leave = false;
                start_server(o);
                net_client.password = intern_name("wrong");
                ASSERT_TRUE(run_until_state(client_leaving, 300));
                EXPECT_TRUE(posted("Wrong password"));
            }},
        {"sendfile through sendready, 256-byte parts and namefile; senddenied",
            [this] {
                test_folders folders = use_game_data_folders();
                std::string bytes = test_bytes(600, 3);
                write_test_file(folders.user + "outgoing/lap.txt", bytes);
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                net_client.upload = stream_open("@outgoing/lap.txt", "rb");
                ASSERT_NE(net_client.upload, nullptr);
                strcpy(net_client.upload_name, "namefile lap.txt");
                queue_reliable_message(reliable_command, "sendfile", 8);
                run(2 * ticks_per_second);
                EXPECT_EQ(peer().upload, bytes);
                EXPECT_EQ(peer().upload_name, "lap.txt");
                EXPECT_EQ(net_client.upload, nullptr);
                auto parts = sent_by_client(net_reliable);
                ASSERT_EQ(parts.size(), 5u); // sendfile, three parts, namefile
                EXPECT_EQ(parts[1].size(), size_t(reliable_header_size + 10 + 256));
                EXPECT_EQ(parts[3].size(), size_t(reliable_header_size + 10 + 88));

                server->options.allow_uploads = false;
                net_client.upload = stream_open("@outgoing/lap.txt", "rb");
                queue_reliable_message(reliable_command, "sendfile", 8);
                run(ticks_per_second);
                EXPECT_TRUE(posted("Send file denied"));
                EXPECT_EQ(net_client.upload, nullptr);
                EXPECT_STREQ(net_client.upload_name, "");
                EXPECT_EQ(net_client.upload_allowed, 0);
            }},
        {"--fake-loss 100 delivers nothing",
            [this] {
                net_client.fake_loss = 100;
                start_server();
                run(3 * ticks_per_second);
                EXPECT_GE(sent_by_client(net_contact).size(), 3u);
                EXPECT_EQ(net_client.client_state, client_contacting);
                EXPECT_EQ(net_client.client_slot, no_slot);
                EXPECT_EQ(lagged_datagram_count(), 0);
                net_client.fake_loss = 0;
            }},
        {"--fake-lag 1000 handles each datagram a second after it arrived",
            [this] {
                net_client.fake_lag = 1.0f;
                start_server();
                tick(); // contact
                tick(); // the welcome arrives
                double arrived = game_clock;
                EXPECT_EQ(lagged_datagram_count(), 1);
                while (net_client.client_state == client_contacting && game_clock < arrived + 2)
                    tick();
                EXPECT_EQ(net_client.client_state, client_sending_info);
                EXPECT_GT(game_clock, arrived + 1.0);
                EXPECT_LE(game_clock, arrived + 1.0 + 2 * tick_length);
                net_client.fake_lag = 0;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        disconnect();
        free_slot_riders();
        new_console_lines();
    }
}

// What the client's state shows of a datagram's effect.
struct client_view {
    int state, slot, racing_slot, last_rider_slot, last_server_tick, race_ticks, laps;
    uint32_t race_id, expected;
    const reliable_message* queue_head;
    bool operator==(const client_view&) const = default;
};

client_view view_client()
{
    return {net_client.client_state, net_client.client_slot, net_client.racing_slot,
        net_client.last_rider_slot, net_client.last_server_tick, net_client.race_ticks,
        net_client.laps, net_client.race_id, net_client.expected_sequence, net_client.send_queue};
}

TEST_F(net_protocol_test, datagrams_shorter_than_their_fixed_part_are_dropped)
{
    test_server_options o;
    o.answer = false;
    start_server(o);
    run(2);
    ASSERT_EQ(server->clients.size(), 1u);
    uint32_t race = 9;
    datagram track = server_datagram(net_track, {race, 0, 3, 1792});
    datagram reliable = server_datagram(net_reliable, {0});
    reliable.push_back(99); // a type nobody knows
    track.insert(track.end(), hash, hash + 20);
    append_text(&track, "tracks/riverside");
    // In the order that walks the client from contacting to racing and on to a restart; each
    // is first sent one byte short of its fixed part, which must change nothing.
    const struct {
        datagram full;
        int fixed;
        int state_after;
    } steps[] = {
        {server_datagram(net_welcome, {1, 77, protocol_version}), 13, client_sending_info},
        {track, 37, client_track_acknowledged},
        {server_datagram(net_rider, {race, 4}), 9, client_riders_acknowledged},
        {server_datagram(net_start, {race, 1}), 9, client_waiting_for_clock},
        {server_datagram(net_clock, {race, 500, 0}), 13, client_racing},
        {server_datagram(net_states, {race, 600, 0, 0}), 17, client_racing},
        {server_datagram(net_restart, {race + 1}), 5, client_restarting},
        {reliable, 6, client_restarting},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.full[0]));
        client_view before = view_client();
        datagram cut(step.full.begin(), step.full.begin() + step.fixed - 1);
        send(cut);
        tick();
        EXPECT_EQ(view_client(), before);
        send(step.full);
        tick();
        EXPECT_FALSE(view_client() == before);
        EXPECT_EQ(net_client.client_state, step.state_after);
    }
    EXPECT_EQ(net_client.last_server_tick, 600);
    EXPECT_EQ(net_client.expected_sequence, 1u);

    // An acknowledgement one byte short leaves the queue's head in flight.
    queue_reliable_message(reliable_chat, "hi", 2);
    tick();
    uint32_t head = net_client.send_queue->sequence;
    send(datagram{net_ack, uint8_t(head), 0, 0});
    tick();
    EXPECT_NE(net_client.send_queue, nullptr);
    send(server_datagram(net_ack, {head}));
    tick();
    EXPECT_EQ(net_client.send_queue, nullptr);
}

TEST_F(net_protocol_test, refuses_or_clamps_what_a_hostile_server_sends)
{
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"a welcome for slot 160 or more is dropped and contacting goes on",
            [this] {
                for (uint32_t slot : {160u, 1000u, 0xffffffffu}) {
                    test_server_options o;
                    o.first_slot = slot;
                    start_server(o);
                    run(2 * ticks_per_second + 2);
                    EXPECT_EQ(net_client.client_state, client_contacting);
                    EXPECT_EQ(net_client.client_slot, no_slot);
                    EXPECT_GE(sent_by_client(net_contact).size(), 3u);
                    leave_server();
                }
            }},
        {"a rider datagram for slot 160 or more is dropped",
            [this] {
                test_server_options o;
                o.answer_riders = false;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_track_acknowledged, 300));
                for (uint32_t slot : {160u, 0xffffffffu}) {
                    datagram d = server_datagram(net_rider, {server->race_id, slot});
                    append_text(&d, "rm125\n1\nX");
                    send(d);
                }
                tick();
                EXPECT_EQ(net_client.client_state, client_track_acknowledged);
                EXPECT_EQ(net_client.last_rider_slot, no_slot);
            }},
        {"a racing slot above 160 is read as 160",
            [this] {
                test_server_options o;
                o.answer_riders = false;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_track_acknowledged, 300));
                send(server_datagram(net_start, {server->race_id, 0xfffffff0u}));
                tick();
                EXPECT_EQ(net_client.client_state, client_waiting_for_clock);
                EXPECT_EQ(net_client.racing_slot, no_slot);
            }},
        {"track values are clamped so laps and ticks stay well inside an int",
            [this] {
                test_server_options o;
                o.laps = 0x80000000u;
                o.race_ticks = 0xffffffffu;
                o.start_tick = 0xfffffff0u;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_track_acknowledged, 300));
                EXPECT_EQ(net_client.laps, 1000000);
                EXPECT_EQ(net_client.race_ticks, 1 << 30);
                EXPECT_EQ(net_client.server_start_tick, 1 << 30);
            }},
        {"gate times: whole entries only, other riders only, gates below 65536, sane ticks",
            [this] {
                race_with_remote_riders();
                auto gates = [this](uint32_t race, uint32_t n,
                                 std::vector<std::array<uint32_t, 3>> entries, int extra) {
                    datagram p;
                    unsigned char b[4];
                    auto put = [&](uint32_t v) {
                        store_u32_le(b, v);
                        p.insert(p.end(), b, b + 4);
                    };
                    put(race);
                    put(n);
                    for (auto& e : entries)
                        for (uint32_t v : e)
                            put(v);
                    p.resize(size_t(long(p.size()) + extra), 0xee);
                    server->send_reliable(
                        peer(), reliable_gate_times, std::string(p.begin(), p.end()));
                    run(2);
                };
                uint32_t race = server->race_id;
                gates(race, 3, {{2, 4, 900}, {3, 2, 800}}, 5);
                EXPECT_EQ(gates_passed(rider_slots[2]), 5);
                EXPECT_EQ(gate_time(rider_slots[2], 4), 900);
                EXPECT_EQ(gates_passed(rider_slots[3]), 3);
                gates(0xffffffffu, 1, {{2, 9, 950}}, 0); // another race
                gates(race, 0xffffffffu,
                    {{2, 65536, 990}, {2, 0xffffffffu, 990}, {3, 7, (1u << 30) + 1},
                        {uint32_t(net_client.client_slot), 3, 990}, {160, 3, 990}, {4, 3, 990}},
                    0);
                EXPECT_EQ(gates_passed(rider_slots[2]), 5);
                EXPECT_EQ(gates_passed(rider_slots[3]), 3);
                EXPECT_EQ(gates_passed(rider_slots[net_client.client_slot]), 0);
                gates(race, 1, {{3, 5, 1000}}, 0);
                EXPECT_EQ(gates_passed(rider_slots[3]), 6);
                gates(race, 0, {}, -1); // a payload of 7 bytes
                EXPECT_EQ(gates_passed(rider_slots[3]), 6);
            }},
        {"held reliables stay within 64 ahead; beyond them nothing is acknowledged",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                uint32_t e = net_client.expected_sequence;
                server->received.clear();
                for (uint32_t s : {e + 65, e + 0x80000000u, e + 64, e + 64, e + 1})
                    send_chat_numbered(s, "early");
                tick();
                EXPECT_EQ(held_reliable_count(), 2);
                EXPECT_EQ(acknowledged(), (std::vector<uint32_t>{e + 64, e + 64, e + 1}));
            }},
        {"state entries and clock values above 2^30 are dropped",
            [this] {
                race_with_remote_riders();
                int last = net_client.last_server_tick;
                int tick_before = race_tick;
                for (uint32_t t : {(1u << 30) + 1, 0x80000000u, 0xffffffffu}) {
                    send(states_datagram(t, 1, 1, t));
                    send(server_datagram(net_clock, {server->race_id, t, 0}));
                }
                server->options.answer = false; // no relays with good ticks meanwhile
                tick();
                EXPECT_EQ(state_history.tick[2][state_history.head[2]], history_empty_tick);
                EXPECT_EQ(net_client.last_server_tick, last);
                EXPECT_EQ(race_tick, tick_before);
            }},
        {"the ping stays within 0..65535 ticks",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                server->options.answer = false;
                int own = net_client.client_slot;
                send(server_datagram(net_clock, {server->race_id, 0, uint32_t(race_tick) + 5000}));
                tick();
                EXPECT_EQ(remote_rider_tables[own].ping, 0);
                race_tick = 1 << 29;
                send(server_datagram(net_clock, {server->race_id, 0, 1}));
                tick();
                EXPECT_EQ(remote_rider_tables[own].ping, 65535);
                send(server_datagram(net_clock, {server->race_id, 0, uint32_t(race_tick) - 9}));
                tick();
                EXPECT_EQ(remote_rider_tables[own].ping, 9);
            }},
        {"off-course values that are not finite are ignored",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                for (const char* c : {"off_course_bias nan", "off_course_scale inf",
                         "off_course_bias -inf", "off_course_scale x"})
                    send_command(c);
                EXPECT_EQ(net_client.off_course_bias, 10.0f);
                EXPECT_EQ(net_client.off_course_scale, 1.5f);
                send_command("off_course_bias 12");
                send_command("off_course_scale 2.5");
                EXPECT_EQ(net_client.off_course_bias, 12.0f);
                EXPECT_EQ(net_client.off_course_scale, 2.5f);
            }},
        {"a datagram from another sender is dropped",
            [this] {
                test_server_options o;
                o.answer = false;
                start_server(o);
                run(2);
                test_race_server stranger(o);
                datagram welcome = server_datagram(net_welcome, {1, 77, protocol_version});
                stranger.send(peer(), welcome);
                tick();
                EXPECT_EQ(net_client.client_state, client_contacting);
                send(welcome);
                tick();
                EXPECT_EQ(net_client.client_state, client_sending_info);
            }},
        {"texts are cut at a NUL: a track name with one after a known folder still matches",
            [this] {
                test_server_options o;
                o.track = std::string("tracks/riverside\0/../../etc", 27);
                start_server(o);
                ASSERT_TRUE(run_until_state(client_track_acknowledged, 300));
                EXPECT_STREQ(net_client.server_track, "tracks/riverside");
                leave_server();
                o.track = "tracks/../tracks/riverside";
                o.answer_leave = false;
                start_server(o);
                ASSERT_TRUE(run_until_state(client_leaving, 300));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        disconnect();
        free_slot_riders();
        clear_state_history();
        race_tick = 0;
    }
}

TEST_F(net_protocol_test, connection_failures_restarts_and_endings)
{
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"changed shape files refuse to connect",
            [this] {
                shape_files_ok = 0;
                net_client.server_address = "127.0.0.1";
                tick();
                EXPECT_TRUE(posted("Fixed file mismatch\n"));
                EXPECT_EQ(net_client.server_address, nullptr);
                EXPECT_EQ(net_client.socket, -1);
                shape_files_ok = 1;
            }},
        {"an address that does not resolve",
            [this] {
                net_client.server_address = "localhost:abc";
                tick();
                EXPECT_TRUE(posted("Can't resolve address\n"));
                EXPECT_EQ(net_client.server_address, nullptr);
            }},
        {"a port nobody listens on costs a contact each second",
            [this] {
                start_server();
                std::string address = net_client.server_address;
                server.reset();
                run(3 * ticks_per_second);
                auto lines = new_console_lines();
                EXPECT_EQ(lines, std::vector<std::string>{"Contacting server\n"});
                EXPECT_EQ(net_client.client_state, client_contacting);
            }},
        {"a track whose hash differs from the server's",
            [this] {
                test_server_options o;
                o.answer_leave = false;
                start_server(o);
                server->options.track_hash[7] ^= 1;
                ASSERT_TRUE(run_until_state(client_leaving, 300));
                EXPECT_TRUE(posted("Client track modified - does not match server's track "
                                   "(tracks/riverside)\n"));
                EXPECT_STREQ(track_folder, "tracks/riverside");
            }},
        {"a full server",
            [this] {
                test_server_options o;
                o.full = true;
                start_server(o);
                run(3);
                EXPECT_TRUE(posted("Server is full\n"));
            }},
        {"a text from the server is shown and the client leaves",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                server->options.answer_leave = false;
                datagram text = {net_text};
                append_text(&text, "Server shutting down");
                send(text);
                tick();
                EXPECT_TRUE(posted("Server shutting down"));
                EXPECT_EQ(net_client.client_state, client_leaving);
            }},
        {"the Multiplayer page's restart request",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                uint32_t race = net_client.race_id;
                request_server_restart();
                EXPECT_TRUE(posted("Requesting restart\n"));
                ASSERT_TRUE(run_until_state(client_restarting, 4));
                EXPECT_EQ(net_client.race_id, race + 1);
                ASSERT_TRUE(run_until_state(client_racing, 4 * ticks_per_second));
                EXPECT_TRUE(posted("Sending restart\n"));
                auto requests = sent_by_client(net_restart_request);
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_EQ(requests[0].size(), 13u);
                EXPECT_EQ(requests[0][9], 1);
            }},
        {"the server's bye restores every start value",
            [this] {
                start_server();
                ASSERT_TRUE(run_until_state(client_racing));
                queue_reliable_message(reliable_chat, "bye", 3);
                send_chat_numbered(5, "held");
                send_command("off_course_bias 20");
                tick();
                ASSERT_EQ(held_reliable_count(), 1);
                send(datagram{net_leave});
                tick();
                EXPECT_TRUE(posted("Disconnected\n"));
                const net_client_state& c = net_client;
                EXPECT_EQ(c.socket, -1);
                EXPECT_EQ(c.server_address, nullptr);
                for (int slot : {c.client_slot, c.racing_slot, c.last_rider_slot})
                    EXPECT_EQ(slot, no_slot);
                for (int v : {c.last_server_tick, c.server_tick_estimate, c.last_gate_count,
                         c.server_start_tick, c.no_arcade, c.client_state, c.race_ticks, c.laps,
                         c.rider_info_changed, c.upload_allowed})
                    EXPECT_EQ(v, 0);
                for (uint32_t v :
                    {c.connection_id, c.race_id, c.send_sequence, c.expected_sequence})
                    EXPECT_EQ(v, 0u);
                EXPECT_EQ(c.off_course_scale, 1.5f);
                EXPECT_EQ(c.off_course_bias, 10.0f);
                EXPECT_EQ(c.last_handshake_send, 0.0);
                EXPECT_EQ(c.send_queue, nullptr);
                EXPECT_EQ(c.upload, nullptr);
                EXPECT_EQ(c.server_track, nullptr);
                EXPECT_EQ(held_reliable_count(), 0);
                EXPECT_EQ(lagged_datagram_count(), 0);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        disconnect();
        free_slot_riders();
        new_console_lines();
    }
}

} // namespace

namespace {

// A server that floods the client with datagrams too long to take: the player reads of it once a
// connection, in plain words, and the reason that follows is still in view; the log has the rest.
TEST_F(net_protocol_test, datagrams_too_long_are_told_once_a_connection_and_the_rest_logged)
{
    saved_value<int> lines{message_lines};
    message_lines = 5;
    begin_log_capture();
    for (int connection = 0; connection < 2; connection++) {
        SCOPED_TRACE(connection);
        test_server_options o;
        o.answer_leave = false;
        start_server(o);
        ASSERT_TRUE(run_until_state(client_sending_info, 300));
        new_console_lines();
        // In small batches, so that the socket's buffer drops none.
        for (int k = 0; k < 300; k++) {
            server->send(peer(), datagram(max_datagram + 1 + k, net_text));
            if (k % 20 == 19)
                tick();
        }
        datagram text = {net_text};
        append_text(&text, "Server shutting down");
        send(text);
        tick();
        std::vector<std::string> posted_lines = new_console_lines();
        EXPECT_EQ(std::count(posted_lines.begin(), posted_lines.end(),
                      "Datagram too long from the server"),
            1);
        EXPECT_EQ(net_client.client_state, client_leaving);
        std::vector<std::string> shown;
        for (int k = console_ring.visible_count; k > 0; k--)
            shown.push_back(
                console_ring
                    .lines[(console_ring.next_line - k + console_line_count) % console_line_count]);
        EXPECT_NE(std::find(shown.begin(), shown.end(), "Server shutting down"), shown.end());
        disconnect();
        new_console_lines();
    }
    std::string log = captured_log();
    end_log_capture();
    size_t told = 0;
    for (size_t at = log.find("Datagram too long from the server\n"); at != std::string::npos;
         at = log.find("Datagram too long from the server\n", at + 1))
        told++;
    EXPECT_EQ(told, 600u);
    EXPECT_EQ(log.find("WSAEMSGSIZE"), std::string::npos);
}

TEST_F(net_protocol_test, leaving_sends_the_9_byte_leave_and_resets_the_client)
{
    start_server();
    ASSERT_TRUE(run_until_state(client_racing));
    uint32_t slot = uint32_t(net_client.client_slot), id = net_client.connection_id;
    server->received.clear();
    new_console_lines();
    leave_server();
    server->step(game_clock);
    auto leaves = sent_by_client(net_leave);
    ASSERT_EQ(leaves.size(), 1u);
    datagram expected = {uint8_t(net_leave)};
    for (uint32_t v : {slot, id})
        for (int b = 0; b < 4; b++)
            expected.push_back(uint8_t(v >> (8 * b)));
    EXPECT_EQ(leaves[0], expected);
    EXPECT_TRUE(posted("Disconnecting\n"));
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(net_client.client_slot, no_slot);
    EXPECT_EQ(net_client.send_queue, nullptr);
    // With the socket closed nothing is sent or posted; the client is reset all the same.
    server->received.clear();
    net_client.client_state = client_racing;
    leave_server();
    server->step(game_clock);
    EXPECT_TRUE(sent_by_client(net_leave).empty());
    EXPECT_TRUE(new_console_lines().empty());
    EXPECT_EQ(net_client.client_state, client_contacting);
}

} // namespace

namespace {

// The wall clock the silence is measured on; ride moves it on with every tick.
struct silence_test : net_protocol_test {
    void SetUp() override
    {
        net_protocol_test::SetUp();
        install_fake_clock(5000);
    }
    void TearDown() override
    {
        restore_system_clock();
        net_protocol_test::TearDown();
    }
    void ride(int ticks)
    {
        for (int i = 0; i < ticks; i++) {
            fake_time_us += 1000000 / ticks_per_second;
            race_tick_once();
        }
    }
};

TEST_F(silence_test, a_server_stopped_mid_race_is_lost_after_10_s_and_the_race_goes_on_offline)
{
    start_server();
    ASSERT_TRUE(run_until_state(client_racing));
    int own = net_client.client_slot;
    ride(12 * ticks_per_second); // a server that talks is never lost
    ASSERT_GE(net_client.socket, 0);
    new_console_lines();

    server.reset();
    int64_t heard = net_client.last_heard;
    while (fake_time_us / 1000 + 8 < heard + 10000)
        ride(1);
    EXPECT_GE(net_client.socket, 0) << "lost before 10 s of silence";
    EXPECT_TRUE(new_console_lines().empty());
    ride(2);
    EXPECT_EQ(new_console_lines(),
        (std::vector<std::string>{"Connection to server lost", "Disconnected\n"}));
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(net_client.server_address, nullptr);
    EXPECT_EQ(net_client.last_server_tick, 0); // no ping line, no server clock to follow
    int before = race_tick;
    ride(8);
    EXPECT_EQ(race_tick, before + 8); // the world steps on without a server
    EXPECT_NE(rider_slots[own], nullptr);
}

// A server that never answers, or answers every contact that it is full, is contacted once a
// second for good; the player reads the contact once and, 10 s on, why nothing happens.
TEST_F(silence_test, a_server_that_never_lets_the_client_in_is_contacted_on_and_told_of_once)
{
    struct Case {
        const char* name;
        bool answer, full;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"silent", false, false, {"Contacting server\n", "No answer from 127.0.0.1:PORT"}},
        {"full", true, true,
            {"Contacting server\n", "Server is full\n", "Server is full, still trying"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_server_options o;
        o.answer = c.answer;
        o.full = c.full;
        start_server(o);
        std::vector<std::string> wanted = c.lines;
        for (std::string& line : wanted)
            if (line.find("PORT") != std::string::npos)
                line.replace(line.find("PORT"), 4, std::to_string(server->port));
        ride(ticks_per_second / 2);
        EXPECT_EQ(new_console_lines(), std::vector<std::string>(wanted.begin(), wanted.end() - 1))
            << "before 10 s";
        ride(9 * ticks_per_second);
        EXPECT_TRUE(new_console_lines().empty()) << "told before 10 s";
        ride(ticks_per_second);
        EXPECT_EQ(new_console_lines(), std::vector<std::string>{wanted.back()});
        ride(20 * ticks_per_second);
        EXPECT_TRUE(new_console_lines().empty()) << "told again";
        EXPECT_GE(net_client.socket, 0);
        EXPECT_EQ(net_client.client_state, client_contacting);
        // A contact at the start and one each second after.
        size_t contacts = sent_by_client(net_contact).size();
        EXPECT_GE(contacts, 30u);
        EXPECT_LE(contacts, 31u);
        disconnect();
    }
}

// A refusal whose server never answers the bye: the reason and "Disconnecting" stay the last
// lines while the leave goes again each second, and 10 s of silence end the connection without
// calling it lost.
TEST_F(silence_test, a_refusal_stays_in_view_while_the_bye_does_not_come)
{
    test_server_options o;
    o.version = 5;
    o.answer_leave = false;
    start_server(o);
    ride(15 * ticks_per_second);
    EXPECT_EQ(new_console_lines(),
        (std::vector<std::string>{"Contacting server\n",
            "Server version does not match client version\n", "Disconnecting\n",
            "Disconnected\n"}));
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(net_client.server_address, nullptr);
    size_t leaves = sent_by_client(net_leave).size();
    EXPECT_GE(leaves, 10u);
    EXPECT_LE(leaves, 11u);
}

} // namespace
