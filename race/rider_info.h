// The rider info text a client announces and the server relays for every slot:
// "bike|rider texture|bike texture|wheel texture|head texture\nnumber\nname". Also the password
// proof the client sends with its own.
#pragma once
#include <cstdint>

// Writes the own rider's info from the settings, the full form when it fits size with its
// terminator, else the short form "bike\nnumber\nname" (cut to fit). Returns its length.
int format_rider_info(char* buffer, int size);
// Takes the parts present in text into the slot's row of remote_rider_tables; absent parts keep
// the row's values. Slots outside 0..159 are ignored.
void parse_rider_info(int slot, const char* text);
// The four bytes that prove the password for this connection: RIPEMD-160 over the password and
// the connection id (little-endian), its first four bytes reversed; zeros without a password.
void password_proof(const char* password, uint32_t connection_id, unsigned char out[4]);
