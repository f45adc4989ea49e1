// The race server connection as the world step, the frame loop and the race restart read it:
// the server set on the command line, whether a socket is open, the slot the server gave this
// client, the slot it races in, the server's clock and rules, and the newest state tick of every
// rider. Until the client is built it stays disconnected.
#pragma once
#include "race/game_state.h"

struct net_client_state {
    int socket;                 // -1 = none
    int client_slot;            // no_slot until the server gives one
    int racing_slot;            // no_slot: the client spectates
    const char* server_address = nullptr; // interned; null when no server is set
    const char* password = nullptr;       // interned; never logged
    int last_server_tick = 0;
    float off_course_scale = 1.5f;
    float off_course_bias = 10.0f; // seconds
    float fake_lag = 0.0f;         // seconds of delay given to incoming datagrams
    int fake_loss = 0;             // percentage of incoming datagrams dropped
    int no_arcade = 0;             // the server forbids arcade physics
};

struct remote_rider_row {
    int newest_state_tick; // tick of the newest state received
};

extern net_client_state net_client;
extern remote_rider_row remote_rider_tables[rider_slot_count];

// Disconnected: no server, no socket, no slots, the server's rules at their defaults.
void reset_net_client();
