// A whole online session on the sample track with the real restart: the client joins the tests'
// relaying server beside a second, scripted client A, races the server's lineup with A as its
// remote rider, swaps gate reports and states with it through the server, restarts on the
// server's word and is sent away with every start value back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "bike/packed_rider_state.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "race/demo_files.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/race_order.h"
#include "resources/game_clock.h"
#include "resources/little_endian.h"
#include "resources/data_folders.h"
#include "support/demo_fixture.h"
#include "support/file_fixture.h"
#include "support/net_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

namespace {

// The second client, driven datagram by datagram.
struct scripted_client {
    int socket = -1;
    socket_address server = {};
    uint32_t slot = 0, connection = 0, race = 0;
    uint32_t next_sequence = 0;

    ~scripted_client()
    {
        if (socket >= 0)
            close_socket(socket);
    }
    void send(datagram d) { socket_send_to(socket, d.data(), int(d.size()), &server); }
    // Kind, slot and connection, then the fields.
    datagram client_datagram(int kind, std::initializer_list<uint32_t> fields)
    {
        datagram d = server_datagram(kind, {slot, connection});
        for (uint32_t v : fields) {
            unsigned char b[4];
            store_u32_le(b, v);
            d.insert(d.end(), b, b + 4);
        }
        return d;
    }
    // Every datagram waiting for it.
    std::vector<datagram> receive()
    {
        std::vector<datagram> got;
        unsigned char buffer[2048];
        socket_address from;
        int n;
        while ((n = socket_receive_from(socket, buffer, sizeof buffer, &from)) >= 0)
            got.emplace_back(buffer, buffer + n);
        return got;
    }
    void send_state(uint32_t tick, const packed_rider_state& state)
    {
        datagram d = client_datagram(net_states, {race, 0, tick});
        d.insert(d.end(), state.bytes, state.bytes + packed_state_size);
        send(d);
    }
    void send_gate(uint32_t gate, uint32_t tick)
    {
        datagram d = client_datagram(net_reliable, {next_sequence++});
        d.push_back(reliable_gate_times);
        datagram payload = server_datagram(0, {race, gate, tick});
        d.insert(d.end(), payload.begin() + 1, payload.end());
        send(d);
    }
};

class net_session_test : public net_client_test {
  protected:
    // A joins first, with rider info naming files outside the game's texture variants.
    void join_a()
    {
        a.socket = open_udp_socket();
        ASSERT_GE(a.socket, 0);
        a.server = server->address;
        a.send({net_contact, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
        server->step(game_clock);
        for (const datagram& d : a.receive())
            if (d[0] == net_welcome) {
                a.slot = field_u32(d, 1);
                a.connection = field_u32(d, 5);
            }
        ASSERT_EQ(a.slot, 1u);
        datagram info = a.client_datagram(net_client_info, {});
        info.resize(client_info_header_size);
        append_text(
            &info, "rm125|../../etc/passwd|/dev/zero|@wheels-alt1.png|@nothing.png\n7\nAnn");
        a.send(info);
        server->step(game_clock);
        for (const datagram& d : a.receive())
            if (d[0] == net_track)
                a.race = field_u32(d, 1);
        ASSERT_EQ(a.race, server->race_id);
    }
    rider_state* own() { return rider_slots[net_client.client_slot]; }

    scripted_client a;
};

TEST_F(net_session_test, races_the_servers_lineup_and_follows_the_other_client)
{
    record_demo_choice.current = choice_yes;
    start_server();
    join_a();
    for (int i = 0; i < 4 * ticks_per_second && net_client.client_state != client_racing; i++)
        race_tick_once();
    ASSERT_EQ(net_client.client_state, client_racing);
    EXPECT_EQ(net_client.client_slot, 2);
    EXPECT_EQ(net_client.racing_slot, 2);
    EXPECT_STREQ(track_folder, "tracks/riverside");
    ASSERT_NE(own(), nullptr);
    EXPECT_EQ(slot_kind[2], slot_local_human);
    // A is a history-driven rider with the bike it named; of its texture names only the local
    // variant is worn, and the paths and the unknown variant give the defaults.
    rider_state* remote = rider_slots[1];
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(slot_kind[1], slot_history_driven);
    EXPECT_STREQ(rider_number(remote), "7");
    EXPECT_STREQ(remote_rider_tables[1].name, "Ann");
    rider_state* plain = create_rider_state("rm125", 9, "7", nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(riding_gear_texture_name(remote), riding_gear_texture_name(plain));
    EXPECT_STREQ(helmet_texture_name(remote), helmet_texture_name(plain));
    EXPECT_STREQ(bike_texture_name(remote), bike_texture_name(plain));
    EXPECT_STREQ(wheel_texture_name(remote), "@wheels-alt1.png");
    free_rider_state(plain);

    // A rides along x; its states every 4 ticks reach the history through the server, which
    // relays them to this client with each answer to its own state.
    packed_rider_state start;
    pack_rider_state(remote, &start);
    float w = active_terrain->world_size;
    float x0 = float(load_u32_le(start.bytes) & 0xffffff) / 16777215.0f * w;
    std::map<uint32_t, packed_rider_state> own_states;
    server->received.clear();
    float a_x = x0;
    for (int i = 0; i < 2 * ticks_per_second; i++) {
        if (race_tick % 4 == 0) {
            a_x = x0 + float(race_tick % 100000) * 0.05f;
            packed_rider_state moved = start;
            uint32_t v = uint32_t(a_x / w * 16777215.0f);
            moved.bytes[0] = uint8_t(v);
            moved.bytes[1] = uint8_t(v >> 8);
            moved.bytes[2] = uint8_t(v >> 16);
            a.send_state(uint32_t(race_tick), moved);
        }
        pack_rider_state(own(), &own_states[uint32_t(race_tick)]);
        race_tick_once();
        a.receive();
    }
    const dReal* p = dBodyGetPosition(rider_frame_body(remote));
    EXPECT_NEAR(float(p[0]), x0 + float(race_tick) * 0.05f, 0.5f);
    EXPECT_LE(race_tick - remote_rider_tables[1].newest_state_tick, 16);

    // Its own states left every 4th tick with pack_rider_state's bytes of that tick.
    server->step(game_clock);
    auto sent = sent_by_client(net_states);
    std::vector<datagram> mine;
    for (const datagram& d : sent)
        if (field_u32(d, 1) == 2)
            mine.push_back(d);
    ASSERT_GE(mine.size(), size_t(2 * ticks_per_second / 4 - 2));
    for (size_t i = 0; i < mine.size(); i++) {
        uint32_t t = field_u32(mine[i], state_client_tick_at);
        EXPECT_EQ(t % 4, 0u);
        if (i > 0) {
            EXPECT_EQ(t, field_u32(mine[i - 1], state_client_tick_at) + 4);
        }
        ASSERT_TRUE(own_states.count(t));
        EXPECT_EQ(
            memcmp(mine[i].data() + state_packed_at, own_states[t].bytes, packed_state_size), 0);
    }

    // Gate reports both ways: the own rider's first gate reaches the server, A's reaches the
    // remote rider here.
    record_gate_time(own(), 0, race_tick);
    truncate_gate_times(own(), 1);
    a.send_gate(0, uint32_t(race_tick - 3));
    for (int i = 0; i < 16; i++)
        race_tick_once();
    served_client* b = server->find_client(2);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->gate_reports.size(), 3u);
    EXPECT_EQ(b->gate_reports[1], 0u);
    EXPECT_EQ(gates_passed(remote), 1);
    EXPECT_GE(gate_time(remote, 0), 0);

    // Chat is shown and goes into the demo being recorded.
    ASSERT_NE(demo.recording, nullptr);
    server->send_reliable(*b, reliable_chat, "<Ann> hello");
    race_tick_once();
    race_tick_once();
    EXPECT_TRUE(posted("<Ann> hello"));
    close_demo_recording();
    parsed_demo file =
        parse_demo(read_whole_file(std::string(get_data_folder(0)) + "demos/default.zrdemo"));
    bool chat_block = false;
    for (const demo_block& block : file.blocks)
        chat_block |= block.type == 2 && block.payload == "<Ann> hello";
    EXPECT_TRUE(chat_block);
    record_demo_choice.current = choice_no;

    // A new race from the server: the client restarts through the handshake.
    uint32_t before = net_client.race_id;
    server->new_race();
    for (int i = 0; i < 4 * ticks_per_second &&
         !(net_client.client_state == client_racing && net_client.race_id > before);
         i++)
        race_tick_once();
    EXPECT_EQ(net_client.client_state, client_racing);
    EXPECT_EQ(net_client.race_id, before + 1);
    EXPECT_TRUE(posted("Sending restart\n"));
    ASSERT_NE(own(), nullptr);
    EXPECT_EQ(gates_passed(own()), 0);
    EXPECT_EQ(net_client.last_gate_count, 0);

    // The bye: disconnected with every start value, and the race goes on offline.
    server->send(*b, {net_leave});
    race_tick_once();
    EXPECT_TRUE(posted("Disconnected\n"));
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(net_client.client_slot, no_slot);
    EXPECT_EQ(net_client.racing_slot, no_slot);
    EXPECT_EQ(net_client.race_id, 0u);
    for (int i = 0; i < 8; i++)
        race_tick_once();
}

} // namespace
