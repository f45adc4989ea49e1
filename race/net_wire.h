// The race server protocol's datagrams: byte 0 is the kind, multi-byte integers are unsigned
// 32-bit little-endian, and a client datagram carries its slot at 1-4 and connection id at 5-8.
// Shared by the client and the tests' server, so both speak the same numbers.
#pragma once

constexpr int default_server_port = 19800;
constexpr int protocol_version = 6;

// Datagram kinds. Some numbers mean one thing from the client and another from the server.
enum {
    net_contact = 0,          // client: first contact
    net_server_full = 1,      // server
    net_welcome = 2,          // server: slot, connection id, version
    net_client_info = 3,      // client: password proof, rider info
    net_track = 4,            // server: race values, track hash and folder
    net_track_ack = 5,        // client
    net_rider = 6,            // server: one slot's rider info
    net_riders_ack = 7,       // client: the last rider slot received
    net_start = 8,            // server: the racing slot, the own rider info
    net_waiting = 9,          // client: waiting for the clock
    net_clock = 10,           // server: server tick, echoed client tick
    net_states = 11,          // client: its own state; server: everyone's states
    net_restart_request = 13, // client: asks the server for a new race
    net_restart = 14,         // client: restarting; server: a new race id
    net_leave = 15,           // client: leaving; server: bye
    net_text = 16,            // server: a text for the player
    net_reliable = 17,        // both
    net_ack = 18,             // both: acknowledges a reliable sequence number
};

// Reliable message types.
enum {
    reliable_rider_info = 3,
    reliable_chat = 19,
    reliable_gate_times = 21,
    reliable_command = 24,
};

// Client datagram sizes and field offsets.
constexpr int client_header_size = 9; // kind, slot, connection
constexpr int contact_size = 13;
constexpr int client_info_header_size = 41; // the rider info follows
constexpr int client_info_proof_at = 9;
constexpr int race_id_at = 9;
constexpr int race_datagram_size = 13; // kinds 5, 9, 14: header and race id
constexpr int riders_ack_size = 17;
constexpr int state_datagram_size = 60;
constexpr int state_server_tick_at = 13;
constexpr int state_client_tick_at = 17;
constexpr int state_packed_at = 21;
constexpr int reliable_header_size = 14; // header, sequence number, type
constexpr int reliable_type_at = 13;
constexpr int ack_size = 13;

// Reliable payloads: at most this many bytes; rider info at most one fewer characters.
constexpr int max_reliable_payload = 466;
constexpr int max_rider_info = 465;
constexpr int max_reliable_datagram = reliable_header_size + max_reliable_payload;

// Server datagrams: an entry of a states datagram, and the server's reliable header.
constexpr int state_entry_size = 47; // slot (2), ping (2), tick (4), packed state (39)
constexpr int states_header_size = 17;
constexpr int server_reliable_header_size = 6; // kind, sequence number, type
// Ticks and clock values from the wire above this are dropped: larger ones would turn
// negative (or meet the history's empty mark) as an int.
constexpr unsigned max_wire_tick = 1u << 30;
// Datagrams are received into this many bytes; a longer one is dropped whole.
constexpr int max_datagram = 1023;
