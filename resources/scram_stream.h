// Enciphered data files (".scram"): a 64-byte header, then AES-256 blocks, each decoded on
// its own and XORed with its plaintext offset. The stream layer reads them through here.
//
// Header: bytes 0-31 a salt; bytes 32-47 one block enciphered with the file's key, holding
// the plaintext length (32-35, little-endian) and the marker (40-45); bytes 48-63 unused.
// The file's key is H(secret|salt|0) followed by the first 12 bytes of H(secret|salt|1),
// H being RIPEMD-160 and the secret the setting ZR_DATA_KEY (hex) or the built-in default.
#pragma once

#include <cstdint>
#include <cstdio>

#include "resources/aes.h"

const int scram_header_size = 64;
const int scram_salt_size = 32;
const int scram_header_block = 32; // offset of the enciphered header block
extern const unsigned char scram_marker[6];
// Set once a malformed ZR_DATA_KEY has been logged: it is logged once a run.
extern int scram_key_warned;

struct scram_stream {
    FILE* file; // positioned at the next ciphertext block
    aes_context cipher;
    unsigned char block[16]; // the current decoded block
    int32_t position;        // plaintext bytes delivered
    int32_t plaintext_length;
};

// Reads the header at the file's position; null when it is short (reported by perror),
// the marker does not match (silently) or the length is out of range. The caller keeps
// the file.
scram_stream* open_scram_stream(FILE* file);
uint32_t scram_read(scram_stream* reader, void* buffer, uint32_t count);
void scram_free(scram_stream* reader);

// The file key for a salt, from the current secret.
void derive_scram_key(const unsigned char salt[32], unsigned char key[32]);
// Undoes the per-block offset XOR (and applies it: the step is its own inverse).
void xor_block_offset(unsigned char block[16], uint32_t offset);
