// RIPEMD-160 as published: two parallel lines of five rounds of 16 steps per 64-byte block.
#include "resources/ripemd160.h"

#include "resources/hex_digits.h"

#include <cstring>

namespace {

// n must stay within 1 to 31, since n = 0 would shift right by 32, which is undefined. The callers
// pass 10 or a table value from 5 to 15.
inline uint32_t rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The function number is a template argument, so the choice is settled at compile time and the
// steps carry no branch for it.
template <int function>
inline uint32_t round_function(uint32_t x, uint32_t y, uint32_t z)
{
    if constexpr (function == 0)
        return x ^ y ^ z;
    else if constexpr (function == 1)
        return (x & y) | (~x & z);
    else if constexpr (function == 2)
        return (x | ~y) ^ z;
    else if constexpr (function == 3)
        return (x & z) | (y & ~z);
    else
        return x ^ (y | ~z);
}

// Message word taken by each step. Every run of 16 entries is a permutation of 0 to 15, so each
// round uses the whole block once; a repeated entry would leave some word out.
constexpr unsigned char left_word[80] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 7, 4,
    13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8, 3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11,
    5, 12, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2, 4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3,
    8, 11, 6, 15, 13};
constexpr unsigned char right_word[80] = {5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12, 6,
    11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2, 15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10,
    0, 4, 13, 8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14, 12, 15, 10, 4, 1, 5, 8, 7, 6, 2,
    13, 14, 0, 3, 9, 11};
// Rotation for each step, indexed by the same j as the word tables.
constexpr unsigned char left_shift[80] = {11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8, 7,
    6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12, 11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6,
    5, 12, 7, 5, 11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12, 9, 15, 5, 11, 6, 8, 13, 12,
    5, 12, 13, 14, 11, 8, 5, 6};
constexpr unsigned char right_shift[80] = {8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11, 9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5,
    14, 13, 13, 7, 5, 15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8, 8, 5, 12, 9, 12, 5,
    14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
constexpr uint32_t left_constant[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr uint32_t right_constant[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

// Sixteen steps of one round of one line; the right line runs the round functions backward.
template <bool right, int round>
inline void run_round(
    const uint32_t* x, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e)
{
    // Left round 0 uses function 0 while right round 0 uses function 4; only round 2 has the same
    // function in both lines.
    constexpr int function = right ? 4 - round : round;
    constexpr uint32_t k = right ? right_constant[round] : left_constant[round];
#pragma GCC unroll 16
    // j counts across all 80 steps, so round 2 covers table entries 32 to 47.
    for (int j = round * 16; j < round * 16 + 16; j++) {
        int word = right ? right_word[j] : left_word[j];
        int shift = right ? right_shift[j] : left_shift[j];
        // t must be formed before the registers move along, because it needs the old values of all
        // five.
        uint32_t t = rotate(a + round_function<function>(b, c, d) + x[word] + k, shift) + e;
        a = e;
        e = d;
        d = rotate(c, 10);
        c = b;
        b = t;
    }
}

template <bool right>
inline void run_line(const uint32_t* x, const uint32_t* chain, uint32_t out[5])
{
    // Works on copies: chain has to stay unchanged for the other line and for the final mixing in
    // compress.
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3], e = chain[4];
    run_round<right, 0>(x, a, b, c, d, e);
    run_round<right, 1>(x, a, b, c, d, e);
    run_round<right, 2>(x, a, b, c, d, e);
    run_round<right, 3>(x, a, b, c, d, e);
    run_round<right, 4>(x, a, b, c, d, e);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
    out[4] = e;
}

// Folds one 64-byte block into chain. Both lines start from the same chain value, and their
// results are added crosswise to it.
void compress(uint32_t chain[5], const unsigned char* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++) {
        const unsigned char* p = block + 4 * i;
        // Assembled bytewise, low byte first, so neither the alignment of block nor the machine's
        // byte order matters: bytes 01 02 03 04 give 0x04030201.
        x[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint32_t l[5], r[5];
    run_line<false>(x, chain, l);
    run_line<true>(x, chain, r);
    // The new chain[0] waits in t because the old chain[0] is still needed for chain[4], four
    // lines down.
    uint32_t t = chain[1] + l[2] + r[3];
    chain[1] = chain[2] + l[3] + r[4];
    chain[2] = chain[3] + l[4] + r[0];
    chain[3] = chain[4] + l[0] + r[1];
    chain[4] = chain[0] + l[1] + r[2];
    chain[0] = t;
}

} // namespace

void ripemd160_init(ripemd160_state* state)
{
    state->chain[0] = 0x67452301;
    state->chain[1] = 0xefcdab89;
    state->chain[2] = 0x98badcfe;
    state->chain[3] = 0x10325476;
    state->chain[4] = 0xc3d2e1f0;
    state->count_low = 0;
    state->count_high = 0;
    state->fill = 0;
}

// Data may come in pieces of any size; the digest depends only on the joined bytes. On return fill
// is below 64, which ripemd160_final relies on.
void ripemd160_update(ripemd160_state* state, const void* data, int length)
{
    if (length <= 0)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    int left = length;
    while (left > 0) {
        // Whole blocks are hashed straight from the caller's memory, but only when nothing is
        // pending, or the bytes would be taken out of order.
        if (state->fill == 0 && left >= 64) {
            compress(state->chain, bytes);
            bytes += 64;
            left -= 64;
            continue;
        }
        // With fill = 60 and 100 bytes left, 4 complete the pending block, 64 are then hashed
        // directly and the last 32 wait in block.
        int take = 64 - state->fill < left ? 64 - state->fill : left;
        memcpy(state->block + state->fill, bytes, size_t(take));
        state->fill += take;
        bytes += take;
        left -= take;
        if (state->fill == 64) {
            compress(state->chain, state->block);
            state->fill = 0;
        }
    }
    uint32_t low = state->count_low + uint32_t(length);
    // An unsigned sum smaller than one of its terms has wrapped, so a carry goes into the high
    // half.
    if (low < state->count_low)
        state->count_high++;
    state->count_low = low;
}

void ripemd160_final(ripemd160_state* state)
{
    // The padding stores the length in bits. Bytes times 8 pushes the top three bits of count_low
    // into the high word.
    uint32_t bits_low = state->count_low << 3;
    uint32_t bits_high = state->count_high << 3 | state->count_low >> 29;
    state->block[state->fill++] = 0x80;
    // The last 8 bytes of the block are kept for the length. A fill of 55 becomes 56 with the 0x80
    // byte and still fits; 56 becomes 57 and needs an extra block.
    if (state->fill > 56) {
        memset(state->block + state->fill, 0, size_t(64 - state->fill));
        compress(state->chain, state->block);
        state->fill = 0;
    }
    memset(state->block + state->fill, 0, size_t(56 - state->fill));
    for (int i = 0; i < 4; i++) {
        state->block[56 + i] = (unsigned char)(bits_low >> (8 * i));
        state->block[60 + i] = (unsigned char)(bits_high >> (8 * i));
    }
    compress(state->chain, state->block);
    // Each chain word goes out low byte first, matching how compress reads its input.
    for (int i = 0; i < 20; i++)
        state->digest[i] = (unsigned char)(state->chain[i / 4] >> (8 * (i % 4)));
}

// Reads at most 40 characters and stops at the first mismatch; a null text counts as no match.
int digest_matches_hex(const char* hex, const unsigned char* digest)
{
    if (!hex)
        return 0;
    for (int i = 0; i < 20; i++) {
        // A short text ends in its zero byte, which is no hex digit, so reading stops there.
        int high = hex_digit_value(hex[2 * i]);
        if (high < 0)
            return 0;
        int low = hex_digit_value(hex[2 * i + 1]);
        if (low < 0 || (high << 4 | low) != digest[i])
            return 0;
    }
    return 1;
}
