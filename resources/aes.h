// AES-256 (FIPS-197) for the enciphered data files: the game only decrypts; the data tool
// builds its encryption from the S-box and the key step below.
#pragma once

#include <array>

struct aes_context {
    unsigned char key[32];            // working key, walked during a block
    unsigned char encryption_key[32]; // the key as given
    unsigned char decryption_key[32]; // the last 32 bytes of the key schedule
};

extern const std::array<unsigned char, 256> aes_sbox;

void aes_init(aes_context* context, const unsigned char key[32]);
void aes_decrypt_block(aes_context* context, unsigned char block[16]);
void aes_clear(aes_context* context);
// One step of the AES-256 key schedule: 32 bytes of round keys to the next 32; rcon starts
// at 1 and is advanced here.
void aes_next_key_chunk(unsigned char chunk[32], unsigned char* rcon);
