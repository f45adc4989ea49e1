// A linear congruential generator whose draws are bits 16-30 of its state.
#include "resources/short_random.h"

void seed_short_random(short_random* generator, uint32_t seed) { generator->state = seed; }

int next_short_random(short_random* generator)
{
    generator->state = generator->state * 1103515245u + 12345u;
    return int((generator->state >> 16) & 0x7fffu);
}
