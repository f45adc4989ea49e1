// RIPEMD-160, the program's one hash: data-folder and track fingerprints, height-field and
// shape digests, and the proofs sent to a race server.
#pragma once
#include <cstdint>

struct ripemd160_state {
    uint32_t chain[5];
    unsigned char digest[20]; // filled by ripemd160_final
    uint32_t count_low;       // bytes fed, low and high 32 bits
    uint32_t count_high;
    unsigned char block[64];
    int fill; // bytes already in block
};

void ripemd160_init(ripemd160_state* state);
void ripemd160_update(ripemd160_state* state, const void* data, int length);
// Writes the digest; the state must be initialised again before further use.
void ripemd160_final(ripemd160_state* state);
// 1 when hex holds the 40 hexadecimal digits (either case) of the 20-byte digest, else 0.
int digest_matches_hex(const char* hex, const unsigned char* digest);
