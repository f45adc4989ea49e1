/*
 * Checks a shared 32-bit generator against std::mt19937 and known outputs. Generator state carries
 * over between tests in one process, so every test but the last seeds before drawing, and the last
 * draws in a child process.
 */
#include "resources/random.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

TEST(random_test, equals_standard_mt19937_sequence)
{
    for (uint32_t seed : {5489u, 0u, 1u, 19800u, 0xffffffffu}) {
        seed_random(seed);
        std::mt19937 reference(seed);
        // 10000 draws use up the 624-word Mersenne Twister state about 16 times.
        for (int i = 0; i < 10000; i++)
            ASSERT_EQ(random_u32(), reference()) << "seed " << seed << " output " << i;
    }
}

TEST(random_test, published_reference_values)
{
    // The first output for the reference seed 5489, and its 10000th (both published).
    seed_random(5489);
    EXPECT_EQ(random_u32(), 3499211612u);
    // Skips outputs 2 to 9999, leaving the 10000th.
    for (int i = 1; i < 9999; i++)
        random_u32();
    EXPECT_EQ(random_u32(), 4123659995u);
}

TEST(random_test, reseeding_restarts_the_sequence)
{
    seed_random(42);
    uint32_t first[700];
    for (uint32_t& value : first)
        value = random_u32();
    seed_random(42);
    for (int i = 0; i < 700; i++)
        ASSERT_EQ(random_u32(), first[i]) << i;
}

TEST(random_test, unseeded_generator_yields_zero)
{
    // A fresh process, so nothing has seeded the generator yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1300 draws exceed two 624-word blocks; one nonzero value makes the exit code 1.
    EXPECT_EXIT(
        {
            int bad = 0;
            for (int i = 0; i < 1300; i++)
                bad |= random_u32() != 0;
            exit(bad);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
