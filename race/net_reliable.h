// The reliable channel's receiving side: every reliable datagram is acknowledged at once, taken
// in sequence order, and those that arrive early are held, at most 64 ahead, until the gap is
// filled. In-order messages carry chat, other riders' gate times and the server's commands.
#pragma once

// Datagrams held this far ahead of the expected number at most; further ones are dropped
// unacknowledged, so a server resends them.
constexpr int held_window = 64;

// A server kind-17 datagram of length bytes (at least its 6-byte head).
void take_reliable_datagram(const unsigned char* datagram, int length);
// Acts on one in-order reliable message (the whole datagram).
void handle_reliable_message(const unsigned char* datagram, int length);
// Held datagrams, and emptying them.
int held_reliable_count();
void clear_held_reliables();
