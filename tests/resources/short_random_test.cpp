// The 15-bit generator: reproducible from its seed, every draw in 0..32767, the whole range
// reached.
#include <gtest/gtest.h>

#include <vector>

#include "resources/short_random.h"

namespace {

TEST(short_random_test, a_seed_gives_one_sequence_of_draws_in_fifteen_bits)
{
    short_random a = {7}, b = {0};
    seed_short_random(&b, 7);
    short_random other = {8};
    std::vector<bool> seen(short_random_range);
    int distinct = 0, differs = 0;
    for (int i = 0; i < 1 << 20; i++) {
        int x = next_short_random(&a);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, short_random_range);
        ASSERT_EQ(x, next_short_random(&b));
        differs += x != next_short_random(&other);
        if (!seen[size_t(x)]) {
            seen[size_t(x)] = true;
            distinct++;
        }
    }
    // 2^20 draws reach every value, so a loss threshold of 32768 drops everything and one of
    // 0 nothing.
    EXPECT_EQ(distinct, short_random_range);
    EXPECT_GT(differs, (1 << 20) - 1000);
}

} // namespace
