// Reading enciphered data files; see scram_stream.h for the layout and the key handling.
#include "resources/scram_stream.h"

#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "resources/hex_digits.h"
#include "resources/ripemd160.h"

const unsigned char scram_marker[6] = {'T', 'a', 'r', 'n', 'e', 'l'};

// The secret used when ZR_DATA_KEY is not set.
static const char default_secret_hex[] =
    "5a3c91e07b2d48f6a1c3e5079b2d4f61837a5c3e1f0b2d49c6e8a0b2d4f61735";

// Sizes the buffer in derive_scram_key and bounds what parse_secret writes, so both must keep
// using it.
const int max_secret_bytes = 64;
int scram_key_warned = 0;

// 0 when the text is not 1 to 64 bytes of hexadecimal.
static int parse_secret(const char* hex, unsigned char* secret, int* length)
{
    size_t digits = strlen(hex);
    // Two digits make a byte, so an odd count is refused, and 128 digits is the longest text that
    // fits.
    if (digits == 0 || digits % 2 || digits > 2 * (size_t)max_secret_bytes)
        return 0;
    for (size_t i = 0; i < digits; i += 2) {
        int high = hex_digit_value(hex[i]);
        int low = hex_digit_value(hex[i + 1]);
        if (high < 0 || low < 0)
            return 0;
        // A bad digit later in the text leaves these bytes written but length untouched;
        // load_secret then overwrites from the start with the default.
        secret[i / 2] = (unsigned char)(high << 4 | low);
    }
    *length = (int)(digits / 2);
    return 1;
}

// Reads the setting on every call, so a changed environment takes effect; never logs it.
static int load_secret(unsigned char* secret)
{
    int length = 0;
    const char* setting = getenv("ZR_DATA_KEY");
    if (setting && parse_secret(setting, secret, &length))
        return length;
    if (setting) {
        if (!scram_key_warned)
            log_printf(
                "ZR_DATA_KEY is not a hexadecimal key of 1 to 64 bytes; using the built-in key\n");
        scram_key_warned = 1;
    }
    // The 64 digits of the default give a 32-byte secret.
    parse_secret(default_secret_hex, secret, &length);
    return length;
}

// One digest has 20 bytes and the key needs 32, so two hashes that differ only in their last input
// byte supply 20 and 12. Any change to the order of the inputs makes existing files unreadable.
void derive_scram_key(const unsigned char salt[32], unsigned char key[32])
{
    unsigned char secret[max_secret_bytes];
    int secret_length = load_secret(secret);
    for (unsigned char part = 0; part < 2; part++) {
        ripemd160_state state;
        ripemd160_init(&state);
        ripemd160_update(&state, secret, secret_length);
        ripemd160_update(&state, salt, scram_salt_size);
        ripemd160_update(&state, &part, 1);
        ripemd160_final(&state);
        if (part == 0)
            memcpy(key, state.digest, 20);
        else
            memcpy(key + 20, state.digest, 12);
        memset(&state, 0, sizeof state);
    }
    memset(secret, 0, sizeof secret);
}

// The offset goes into the first four bytes, low byte first: 0x120 changes block[0] by 0x20 and
// block[1] by 0x01, and the other bytes stay as they are.
void xor_block_offset(unsigned char block[16], uint32_t offset)
{
    block[0] ^= (unsigned char)offset;
    block[1] ^= (unsigned char)(offset >> 8);
    block[2] ^= (unsigned char)(offset >> 16);
    block[3] ^= (unsigned char)(offset >> 24);
}

scram_stream* open_scram_stream(FILE* file)
{
    scram_stream* reader = (scram_stream*)calloc(1, sizeof(scram_stream));
    if (!reader)
        return nullptr;
    unsigned char header[scram_header_size];
    if (fread(header, 1, sizeof header, file) != sizeof header) {
        perror("fread error");
        free(reader);
        return nullptr;
    }
    unsigned char key[32];
    // The salt is the first 32 bytes of the header, so the header itself can be passed.
    derive_scram_key(header, key);
    aes_init(&reader->cipher, key);
    memset(key, 0, sizeof key);
    unsigned char* block = header + scram_header_block;
    // Deciphered in place within header. Unlike the data blocks, this one has no offset XOR.
    aes_decrypt_block(&reader->cipher, block);
    uint32_t length = (uint32_t)block[0] | (uint32_t)block[1] << 8 | (uint32_t)block[2] << 16 |
        (uint32_t)block[3] << 24;
    // A wrong key gives a wrong marker; a length past int32 cannot be delivered.
    if (memcmp(block + 8, scram_marker, sizeof scram_marker) != 0 || length > 0x7fffffff) {
        scram_free(reader);
        return nullptr;
    }
    // The file now stands just past the header, at the first data block. Reads are sequential and
    // never seek, so nothing else may move the file while the reader is in use.
    reader->file = file;
    reader->plaintext_length = (int32_t)length;
    reader->position = 0;
    return reader;
}

// position must be a multiple of 16 and not yet advanced for this block, since it is the offset
// being undone. Returns 0 when fewer than 16 bytes can be read.
static int decode_next_block(scram_stream* reader, unsigned char* block)
{
    if (fread(block, 1, 16, reader->file) != 16)
        return 0;
    aes_decrypt_block(&reader->cipher, block);
    xor_block_offset(block, (uint32_t)reader->position);
    return 1;
}

// Returns the bytes delivered, fewer than count only when the data ends. With 40 bytes of
// plaintext, position 10 and count 30, the three loops deliver 6, 16 and 8.
uint32_t scram_read(scram_stream* reader, void* buffer, uint32_t count)
{
    unsigned char* out = (unsigned char*)buffer;
    uint32_t delivered = 0;
    // Rest of the current block.
    while (delivered < count && reader->position < reader->plaintext_length &&
        reader->position % 16 != 0)
        out[delivered++] = reader->block[reader->position++ % 16];
    // Whole blocks straight into the caller's buffer.
    while (count - delivered >= 16 && reader->position < reader->plaintext_length) {
        if (!decode_next_block(reader, out + delivered)) {
            // Moving to the end makes later calls return 0 instead of trying the file again.
            reader->position = reader->plaintext_length;
            return delivered;
        }
        int32_t left = reader->plaintext_length - reader->position;
        // The last block may be partly padding. With 5 bytes left, all 16 are written to the
        // buffer, which the loop condition has room for, but only 5 are counted.
        reader->position = left < 16 ? reader->plaintext_length : reader->position + 16;
        delivered += left < 16 ? (uint32_t)left : 16;
    }
    // Tail through the record's block.
    while (delivered < count && reader->position < reader->plaintext_length) {
        // A block is decoded only on its boundary; what this call leaves unused stays in
        // reader->block for the first loop of the next call.
        if (reader->position % 16 == 0 && !decode_next_block(reader, reader->block)) {
            reader->position = reader->plaintext_length; // the file ends early: so does the data
            break;
        }
        out[delivered++] = reader->block[reader->position++ % 16];
    }
    return delivered;
}

// Accepts null. The FILE is left open, as it belongs to the caller.
void scram_free(scram_stream* reader)
{
    if (!reader)
        return;
    aes_clear(&reader->cipher);
    memset(reader->block, 0, sizeof reader->block);
    free(reader);
}
