// MT19937 that regenerates one state word per output; the outputs equal the standard sequence.
#include "resources/random.h"

namespace {

constexpr int state_words = 624;
constexpr int shift_distance = 397;
constexpr uint32_t twist_matrix = 0x9908b0df;

uint32_t words[state_words];
// Next word to regenerate. seed_random leaves it at 624, which the next random_u32 wraps to 0.
int index = 0;

} // namespace

void seed_random(uint32_t seed)
{
    words[0] = seed;
    for (int i = 1; i < state_words; i++)
        words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + uint32_t(i);
    index = state_words;
}

uint32_t random_u32()
{
    if (index > state_words - 1)
        index = 0;
    int i = index;
    uint32_t y = (words[i] & 0x80000000u) | (words[(i + 1) % state_words] & 0x7fffffffu);
    // Works in place: up to i = 226 the word 397 ahead is still from the previous pass, while i =
    // 227 reads the already renewed words[0], just as a whole-batch refill would.
    words[i] = words[(i + shift_distance) % state_words] ^ (y >> 1) ^ ((y & 1) ? twist_matrix : 0);
    index = i + 1;
    uint32_t z = words[i];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    z ^= z >> 18;
    return z;
}
