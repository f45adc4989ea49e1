// The race's one pseudo-random generator, MT19937, seeded at every race restart so that one seed
// gives one reproducible race. Unseeded it yields 0.
#pragma once
#include <cstdint>

void seed_random(uint32_t seed);
uint32_t random_u32();
