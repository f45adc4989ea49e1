// Taking the server's datagrams: each waiting datagram, through the lag ring while --fake-lag or
// --fake-loss is set, is checked against the server's address and its kind's fixed length and
// handled by its kind as the client's state allows. Every datagram is treated as hostile input.
#pragma once
#include "resources/short_random.h"

constexpr int lag_ring_size = 1024;

// The draws that decide which datagrams the simulated loss drops.
extern short_random packet_loss_random;

// Reads and handles every waiting datagram (called by net_client_tick).
void net_receive();
// Datagrams waiting in the lag ring.
int lagged_datagram_count();
// Empties the lag ring and the held reliable messages (a reset of the client).
void clear_net_receive();
