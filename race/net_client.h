// The race server connection as race timing reads it: whether a socket is open, the slot the
// server gave this client, the slot it races in, and the newest state tick of every rider.
#pragma once
#include "race/game_state.h"

struct net_client_state {
    int socket;      // -1 = none
    int client_slot; // no_slot until the server gives one
    int racing_slot; // no_slot: the client spectates
};

struct remote_rider_row {
    int newest_state_tick; // tick of the newest state received
};

extern net_client_state net_client;
extern remote_rider_row remote_rider_tables[rider_slot_count];
