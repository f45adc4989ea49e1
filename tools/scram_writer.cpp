// AES-256 encryption for the data tool: the game only ever decrypts.
#include "tools/scram_writer.h"

#include <cstdint>
#include <cstring>

#include "resources/aes.h"
#include "resources/ripemd160.h"
#include "resources/scram_stream.h"
#include "resources/stream.h"

// Turns a plaintext into a salted, AES-256 enciphered image and writes it to a file.
// write_scram_file hands its data to encipher_scram, which hashes the plaintext into a salt,
// derives the key from that, then puts one header block and the zero-padded body through
// encrypt_block, 16 bytes at a time. The salt must be in place before the key is derived.
static unsigned char xtime(unsigned char x)
{
    return (unsigned char)((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Enciphers block in place. chunk holds two round keys at a time: the lower half goes in before
// round 1 and the upper half in round 1, then each even round advances chunk and starts again at
// its lower half.
static void encrypt_block(const unsigned char key[32], unsigned char block[16])
{
    unsigned char chunk[32];
    memcpy(chunk, key, 32);
    unsigned char rcon = 1;
    for (int i = 0; i < 16; i++)
        block[i] ^= chunk[i];
    for (int round = 1; round <= 14; round++) {
        unsigned char shifted[16];
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++)
                shifted[4 * c + r] = aes_sbox[block[4 * ((c + r) & 3) + r]];
        memcpy(block, shifted, 16);
        if (round < 14) {
            for (int c = 0; c < 4; c++) {
                unsigned char* a = block + 4 * c;
                unsigned char all = a[0] ^ a[1] ^ a[2] ^ a[3];
                // The loop overwrites a[0] before a[3] needs its old value.
                unsigned char first = a[0];
                for (int r = 0; r < 4; r++)
                    a[r] ^= all ^ xtime(a[r] ^ (r < 3 ? a[r + 1] : first));
            }
        }
        if (round % 2 == 0)
            aes_next_key_chunk(chunk, &rcon);
        const unsigned char* round_key = chunk + (round % 2 ? 16 : 0);
        for (int i = 0; i < 16; i++)
            block[i] ^= round_key[i];
    }
    memset(chunk, 0, sizeof chunk);
}

// The part byte hashed after the data gives two different digests of one plaintext. length may be
// at most 20, the size of a digest.
static void hash_into(
    const void* data, size_t size, unsigned char part, unsigned char* out, int length)
{
    ripemd160_state state;
    ripemd160_init(&state);
    const unsigned char* bytes = (const unsigned char*)data;
    for (size_t done = 0; done < size;) {
        int piece = size - done > 1 << 30 ? 1 << 30 : (int)(size - done);
        ripemd160_update(&state, bytes + done, piece);
        done += (size_t)piece;
    }
    ripemd160_update(&state, &part, 1);
    ripemd160_final(&state);
    memcpy(out, state.digest, (size_t)length);
}

std::string encipher_scram(const void* data, size_t size)
{
    // For 20 bytes of data the body is 32 bytes long, and the zero fill leaves 12 bytes of padding
    // in its last block.
    std::string out(scram_header_size + (size + 15) / 16 * 16, '\0');
    unsigned char* bytes = (unsigned char*)out.data();
    hash_into(data, size, 0, bytes, 20);
    hash_into(data, size, 1, bytes + 20, 12);
    unsigned char key[32];
    derive_scram_key(bytes, key);
    unsigned char* header_block = bytes + scram_header_block;
    // Padding hides where the data ends, so the size is kept, low byte first: 300 becomes 2c 01 00
    // 00.
    for (int i = 0; i < 4; i++)
        header_block[i] = (unsigned char)(size >> (8 * i));
    memcpy(header_block + 8, scram_marker, sizeof scram_marker);
    encrypt_block(key, header_block);
    for (size_t offset = 0; offset < size; offset += 16) {
        unsigned char* block = bytes + scram_header_size + offset;
        memcpy(block, (const unsigned char*)data + offset, size - offset < 16 ? size - offset : 16);
        // Without the offset, equal plaintext blocks would encipher alike.
        xor_block_offset(block, (uint32_t)offset);
        encrypt_block(key, block);
    }
    memset(key, 0, sizeof key);
    return out;
}

int write_scram_file(const char* path, const void* data, size_t size)
{
    if (size > 0x7fffffff)
        return 0;
    std::string enciphered = encipher_scram(data, size);
    stream* s = stream_open(path, "wb");
    if (!s)
        return 0;
    int ok =
        stream_write(s, enciphered.data(), (uint32_t)enciphered.size()) == (int)enciphered.size();
    // Flushed before closing, so that a failure here still turns the result to 0.
    ok &= stream_flush(s) == 0;
    stream_close(s);
    return ok;
}
