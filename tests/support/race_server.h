// A race server for tests: single-threaded on a loopback port of its own, stepped in turn with
// the client. It answers every client kind with rules of its own (slots in arrival order, the
// own slot as racing slot, states relayed between clients, gate times and chat passed on), keeps
// what it received for the test to read, and can send anything the test or its seeded hostile
// mode makes up. Also built as the program tarnel_test_server for black-box runs.
#pragma once
#include "platform/udp_socket.h"
#include "race/net_wire.h"
#include "resources/short_random.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using datagram = std::vector<unsigned char>;

struct test_server_options {
    uint32_t version = protocol_version;
    bool full = false;              // answer every contact with kind 1
    const char* password = nullptr; // when set, kind 3 must prove it
    std::string track = "tracks/riverside";
    unsigned char track_hash[20] = {};
    uint32_t race_ticks = 0; // time limit
    uint32_t laps = 3;
    uint32_t start_tick = 1792;
    bool racing = true;        // each client races in its own slot; else it spectates
    uint32_t first_slot = 1;   // the first client's slot
    bool answer_riders = true; // kinds 5 and 7 get the riders and the start
    bool allow_uploads = true;
    bool answer_leave = true; // kind 15 gets the bye
    bool answer = true;       // false: clients are noted on contact but nothing is answered
};

// One connected client as the server sees it.
struct served_client {
    socket_address address;
    uint32_t slot;
    uint32_t connection;
    std::string rider_info;
    bool has_state = false;
    uint32_t state_tick = 0; // the client's tick of its newest state
    unsigned char state[39] = {};
    uint32_t expected = 0; // next reliable number from the client
    uint32_t next_sequence = 0;
    std::deque<datagram> outbox; // reliables to it; the head is in flight
    double next_send = 0;
    std::vector<std::string> chats;     // in the order they were taken
    std::vector<uint32_t> gate_reports; // race id, gate, tick for each report
    std::string upload;                 // the parts' bytes
    std::string upload_name;
};

struct test_race_server {
    explicit test_race_server(const test_server_options& options);
    ~test_race_server();
    test_race_server(const test_race_server&) = delete;
    test_race_server& operator=(const test_race_server&) = delete;

    // Answers every waiting datagram and resends unacknowledged reliables at time now.
    void step(double now);
    // Sends bytes to a client, or to any address.
    void send(const served_client& client, const datagram& bytes);
    void send_to(const socket_address& to, const datagram& bytes);
    // Queues a reliable message; it leaves at the next step.
    void send_reliable(served_client& client, int type, const std::string& payload);
    // A new race for everyone: the race id grows and each client gets kind 14.
    void new_race();
    // The track datagram of the current race, as kind 3 and 14 get it.
    datagram track_datagram() const;
    // Hostile datagrams of every sort to the client, made from the seeded generator.
    void send_hostile(const served_client& client, int count);
    served_client* find_client(uint32_t slot);

    test_server_options options;
    int socket = -1;
    socket_address address = {};
    int port = 0;
    uint32_t race_id = 1;
    uint32_t server_tick = 0; // the test or the program moves it on
    std::vector<served_client> clients;
    std::vector<datagram> received; // every datagram, from any sender, in arrival order
    int deaf = 0;                   // this many datagrams are lost before they are read
    short_random hostile_random = {1};
    std::string bait; // a file's path the hostile texts name, which must never be opened

  private:
    void handle(const socket_address& from, const datagram& d);
    void handle_reliable(served_client& client, const datagram& d);
    void send_riders_and_start(served_client& client);
    void relay_states(served_client& client);
};

// The little-endian 32-bit field of d at offset.
uint32_t field_u32(const datagram& d, int at);
// A datagram of a kind followed by 32-bit fields.
datagram server_datagram(int kind, std::initializer_list<uint32_t> fields);
// Appends text bytes.
void append_text(datagram* d, const std::string& text);
// A track folder's hash as load_track computes it (the track is loaded and freed); 0 when it
// does not load.
int track_hash_of(const char* folder, unsigned char out[20]);
