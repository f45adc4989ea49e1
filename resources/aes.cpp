// AES-256 decryption with the round keys computed on the fly, backwards from the last
// 32 bytes of the schedule, so a context holds 96 bytes.
#include "resources/aes.h"

#include <array>
#include <cstring>

// Decrypts single 16-byte blocks with AES-256, deriving its substitution tables from field
// arithmetic, which rests on this doubling step, instead of listing them. aes_init must come
// first: it runs the key schedule forward and stores its last 32 bytes. aes_decrypt_block copies
// that chunk into the context's key field and unwinds it while the rounds run, so two calls must
// not use one context at the same time. aes_clear wipes the whole context, which then needs
// aes_init again.
static constexpr unsigned char xtime(unsigned char x)
{
    return (unsigned char)((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Adds, by XOR, a doubled copy of a for each set bit of b. For a = 2 and b = 9 (binary 1001) that
// is 2 ^ 16 = 18.
static constexpr unsigned char gf_multiply(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

static constexpr std::array<unsigned char, 256> make_sbox()
{
    std::array<unsigned char, 256> box{};
    for (int i = 0; i < 256; i++) {
        // The multiplicative inverse is x^254 (0 maps to 0), then the affine transform.
        unsigned char inverse = 1;
        unsigned char power = (unsigned char)i;
        // Square and multiply: 254 has bits 1 to 7 set, so the squares i^2, i^4 up to i^128 are
        // multiplied together.
        for (int e = 254; e; e >>= 1) {
            if (e & 1)
                inverse = gf_multiply(inverse, power);
            power = gf_multiply(power, power);
        }
        if (i == 0)
            inverse = 0;
        unsigned char s = inverse;
        // XORs in the inverse rotated left by 1 to 4 bits. For i = 1 the inverse is 1, s becomes
        // 0x1f, and the entry is 0x1f ^ 0x63 = 0x7c.
        for (int r = 1; r <= 4; r++)
            s ^= (unsigned char)((inverse << r) | (inverse >> (8 - r)));
        box[i] = s ^ 0x63;
    }
    return box;
}

// A const at namespace scope is private to its file unless it is declared extern.
extern const std::array<unsigned char, 256> aes_sbox = make_sbox();

// The forward box is a permutation, so every entry gets filled: box[0x7c] becomes 1.
static constexpr std::array<unsigned char, 256> make_inverse_sbox()
{
    std::array<unsigned char, 256> forward = make_sbox();
    std::array<unsigned char, 256> box{};
    for (int i = 0; i < 256; i++)
        box[forward[i]] = (unsigned char)i;
    return box;
}

static constexpr std::array<unsigned char, 256> inverse_sbox = make_inverse_sbox();

// Advances two round keys in place. Each 4-byte word is XORed with the word before it, already
// updated, so the loops must run upwards. The first word takes the chunk's last word instead,
// rotated by a byte and substituted, plus the round constant.
void aes_next_key_chunk(unsigned char chunk[32], unsigned char* rcon)
{
    chunk[0] ^= aes_sbox[chunk[29]] ^ *rcon;
    chunk[1] ^= aes_sbox[chunk[30]];
    chunk[2] ^= aes_sbox[chunk[31]];
    chunk[3] ^= aes_sbox[chunk[28]];
    for (int i = 4; i < 16; i++)
        chunk[i] ^= chunk[i - 4];
    // With 256-bit keys the fifth word gets a substitution too, but no rotation or constant.
    for (int i = 16; i < 20; i++)
        chunk[i] ^= aes_sbox[chunk[i - 4]];
    for (int i = 20; i < 32; i++)
        chunk[i] ^= chunk[i - 4];
    *rcon = xtime(*rcon);
}

// The key step undone: from round keys 2k+2, 2k+3 back to 2k, 2k+1.
static void previous_key_chunk(unsigned char chunk[32], unsigned char rcon)
{
    // Runs from the end down, so the word before is still the value that the forward step XORed
    // in.
    for (int i = 31; i >= 20; i--)
        chunk[i] ^= chunk[i - 4];
    for (int i = 16; i < 20; i++)
        chunk[i] ^= aes_sbox[chunk[i - 4]];
    for (int i = 15; i >= 4; i--)
        chunk[i] ^= chunk[i - 4];
    // Bytes 28 to 31 are already restored here, and the forward step read them in that state.
    chunk[0] ^= aes_sbox[chunk[29]] ^ rcon;
    chunk[1] ^= aes_sbox[chunk[30]];
    chunk[2] ^= aes_sbox[chunk[31]];
    chunk[3] ^= aes_sbox[chunk[28]];
}

void aes_init(aes_context* context, const unsigned char key[32])
{
    memcpy(context->encryption_key, key, 32);
    memcpy(context->decryption_key, key, 32);
    unsigned char rcon = 1;
    // Seven steps lead from round keys 0 and 1 to 14 and 15. Decryption applies only 14 of that
    // pair, but needs both to step back.
    for (int step = 0; step < 7; step++)
        aes_next_key_chunk(context->decryption_key, &rcon);
    memcpy(context->key, key, 32);
}

static void add_round_key(unsigned char block[16], const unsigned char* round_key)
{
    for (int i = 0; i < 16; i++)
        block[i] ^= round_key[i];
}

// Bytes are column-major (block[4c + r]); row r was shifted left by r, so shift it right.
static void inverse_shift_and_substitute(unsigned char block[16])
{
    // Bytes cross columns, so a copy is needed: block[13], row 1 of column 3, lands in shifted[1].
    unsigned char shifted[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            shifted[4 * ((c + r) & 3) + r] = inverse_sbox[block[4 * c + r]];
    memcpy(block, shifted, 16);
}

static void inverse_mix_columns(unsigned char block[16])
{
    for (int c = 0; c < 4; c++) {
        unsigned char* a = block + 4 * c;
        // All four inputs are saved first, because each output needs the whole old column.
        unsigned char a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = gf_multiply(a0, 14) ^ gf_multiply(a1, 11) ^ gf_multiply(a2, 13) ^ gf_multiply(a3, 9);
        a[1] = gf_multiply(a0, 9) ^ gf_multiply(a1, 14) ^ gf_multiply(a2, 11) ^ gf_multiply(a3, 13);
        a[2] = gf_multiply(a0, 13) ^ gf_multiply(a1, 9) ^ gf_multiply(a2, 14) ^ gf_multiply(a3, 11);
        a[3] = gf_multiply(a0, 11) ^ gf_multiply(a1, 13) ^ gf_multiply(a2, 9) ^ gf_multiply(a3, 14);
    }
}

void aes_decrypt_block(aes_context* context, unsigned char block[16])
{
    unsigned char* key = context->key;
    // Starting from the stored end of the schedule leaves the context ready for the next block.
    memcpy(key, context->decryption_key, 32);
    unsigned char rcon = 0x40; // the last key step's constant, halved on the way back
    add_round_key(block, key);
    inverse_shift_and_substitute(block);
    for (int round = 13; round >= 1; round--) {
        // Each step back yields two round keys. Round 13 steps to keys 12 and 13 and uses the
        // upper half, then round 12 takes the lower half. After round 1 the lower half is key 0,
        // for the final XOR.
        if (round & 1) {
            previous_key_chunk(key, rcon);
            rcon >>= 1;
            add_round_key(block, key + 16);
        } else {
            add_round_key(block, key);
        }
        inverse_mix_columns(block);
        inverse_shift_and_substitute(block);
    }
    add_round_key(block, key);
}

void aes_clear(aes_context* context)
{
    // volatile so the clearing of key material is not dropped as a dead store
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(context);
    for (size_t i = 0; i < sizeof *context; i++)
        bytes[i] = 0;
}
