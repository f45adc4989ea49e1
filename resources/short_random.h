// A seedable generator of 15-bit draws (0..32767), the range the C runtime's rand() is taken to
// have. Each user keeps an instance of its own (the simulated packet loss, the editor's random
// angles), apart from the race's MT19937, so none of them disturbs a race's reproducible draws.
#pragma once
#include <cstdint>

constexpr int short_random_range = 32768; // draws are 0..short_random_range - 1

struct short_random {
    uint32_t state;
};

void seed_short_random(short_random* generator, uint32_t seed);
// The next draw, 0..32767.
int next_short_random(short_random* generator);
