// The race server client: contacting the server, proving the password, announcing the rider,
// learning the track and the other riders, racing the server's lineup with the own state sent
// every 4th tick and everyone else's taken into the state history, and a small reliable channel
// for gate times, chat and text commands. The frame loop runs net_client_tick every tick; the
// world step, race timing and the restart read the record in place.
#pragma once
#include "platform/udp_socket.h"
#include "race/game_state.h"
#include "race/net_wire.h"
#include "terrain/track_loader.h"

#include <cstdint>

struct stream;

// client_state: what the client sends once a second, and which server datagrams it takes.
enum {
    client_contacting = 0,
    client_sending_info = 3,
    client_track_acknowledged = 5,
    client_riders_acknowledged = 7,
    client_waiting_for_clock = 9,
    client_racing = 11,
    client_restarting = 14,
    client_leaving = 15,
};

// Start kinds of the online lineup.
enum { start_kind_empty = 0, start_kind_own = 1, start_kind_remote = 5 };

constexpr int upload_part_size = 256;
constexpr int max_upload_name = 1024;

// One queued reliable datagram; only the queue's head is in flight.
struct reliable_message {
    double next_send; // game_clock time; 0 when queued, so it leaves at the next tick
    reliable_message* next;
    uint32_t sequence;
    int length;
    unsigned char datagram[max_reliable_datagram];
};

struct net_client_state {
    int socket;                           // -1 = none
    int client_slot;                      // no_slot until the server gives one
    int racing_slot;                      // no_slot: the client spectates
    const char* server_address = nullptr; // interned; null when no server is set
    const char* password = nullptr;       // interned; never logged
    int last_server_tick = 0;             // 0 = none received yet
    int server_tick_estimate = 0;         // the last server tick, moved on every client tick
    int last_rider_slot = no_slot;        // highest slot whose rider info arrived
    int last_gate_count = 0;              // own gates passed at the last gate report
    int server_start_tick = 0;            // of the race the server started
    const char* server_track = nullptr;   // interned folder name of the server's track
    float off_course_scale = 1.5f;
    float off_course_bias = 10.0f; // seconds
    float fake_lag = 0.0f;         // seconds of delay given to incoming datagrams
    int fake_loss = 0;             // percentage of incoming datagrams dropped
    int no_arcade = 0;             // the server forbids arcade physics
    int client_state = client_contacting;
    socket_address server = {};
    uint32_t connection_id = 0;
    uint32_t race_id = 0; // 0 = none yet
    int race_ticks = 0;   // time limit of the server's race; 0 = none
    int laps = 0;
    unsigned char server_track_hash[track_hash_size] = {};
    double last_handshake_send = 0; // game_clock time
    int64_t last_heard = -1;        // millisecond_clock when the server last sent; -1 = never
    int64_t contact_start = -1;     // millisecond_clock when contacting began
    char handshake_line[64] = "";   // the last handshake line posted: its resends say nothing
    int full_told = 0;              // "Server is full" was posted
    int contact_told = 0;           // the player was told the contact goes on unanswered
    int too_long_told = 0;          // a datagram too long from the server was posted
    uint32_t send_sequence = 0;     // next reliable number to send
    uint32_t expected_sequence = 0; // next reliable number to take from the server
    reliable_message* send_queue = nullptr;
    int rider_info_changed = 0; // the menus and readsetup ask for the rider info to go again
    int rider_info_held = 0;    // it waits while the player edits the setup (the frame loop)
    stream* upload = nullptr;   // the file being sent; null = none
    int upload_allowed = 0;     // the server said "sendready"
    char upload_name[max_upload_name] = ""; // "namefile " + the file's name
    double next_part_time = 0;
};

// One slot's rider as the server announced it (interned texts, null = none). Offline the name
// column also names the local and robot riders and the riders of a played demo.
struct remote_rider_row {
    const char* bike;
    char number[4];
    const char* name;
    const char* rider_texture;
    const char* head_texture;
    const char* bike_texture;
    const char* wheel_texture;
    int start_kind;        // start_kind_*: the online lineup
    int newest_state_tick; // tick of the newest state received
    int ping;              // ticks, 0..65535
};

extern net_client_state net_client;
extern remote_rider_row remote_rider_tables[rider_slot_count];
// The generic shape files are the shipped ones (start-up's check_shape_digests); the client
// refuses to contact a server otherwise.
extern int shape_files_ok;

// The per-tick step: connects when a server is set and no socket is open, takes every waiting
// datagram, moves the upload and the reliable queue on, and sends what the state asks for.
void net_client_tick();
// Queues a reliable message of that type (the payload cut at 466 bytes); without a socket posts
// "Not connected to server" instead.
void queue_reliable_message(int type, const void* payload, int length);
// Sends the leave datagram when a socket is open, then resets to disconnected.
void leave_server();
// The Multiplayer page's request for a new race, sent while racing.
void request_server_restart();
// Disconnected with every start value: no server, no socket (the caller closes it), no slots,
// no queued or held messages, no upload, the server's rules at their defaults. The command
// line's password and simulated lag and loss stay.
void reset_net_client();
// What one race knew of the other riders: the remote rows, the racing slot, the server's tick
// estimates, the gate count and the state history, all emptied.
void forget_remote_riders();
// Sends one datagram to the server; posts "sendto error (...)" when that fails. 1 when sent.
int send_to_server(const unsigned char* datagram, int length);
// As the server's bye: "Disconnected", the socket closed and the client reset.
void disconnect_from_server();
