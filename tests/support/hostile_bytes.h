// Hostile variants of a valid file for loader tests: cut at many lengths, bytes flipped and
// overwritten, runs repeated, and in text the numbers swapped for huge, negative and
// non-finite ones. The same seed gives the same variants.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// count variants of valid (the first ones truncations, then the rest mixed); text adds the
// number swaps.
std::vector<std::string> hostile_variants(
    const std::string& valid, uint32_t seed, int count, bool text);
