#include "platform/clock.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

struct fake_clock_fixture : testing::Test {
    void SetUp() override { install_fake_clock(1000); }
    void TearDown() override { restore_system_clock(); }
};

using clock_test = fake_clock_fixture;

TEST_F(clock_test, time_pair_splits_milliseconds)
{
    fake_time_us = 3723456000;
    int s = -1, us = -1;
    EXPECT_EQ(get_time(&s, &us), 1);
    EXPECT_EQ(s, 3723);
    EXPECT_EQ(us, 456000);
}

TEST_F(clock_test, sleep_paces_coarse_then_spins_to_target)
{
    struct Case {
        int64_t start_ms;
        int seconds, microseconds;
        int coarse_ms;  // first coarse sleep
        int64_t end_ms; // first clock step at or past the target
    };
    const Case cases[] = {
        {1000, 0, 500, 0, 1001},  // under a millisecond: yield, then spin to the next step
        {1000, 0, 1000, 1, 1001}, // 1 ms: slept whole, nothing left to spin
        {1000, 0, 2000, 1, 1002},
        {1000, 0, 20000, 19, 1020},    // coarse sleep leaves the last millisecond to the spin
        {1500, 1, 999000, 1998, 3499}, // microseconds carry into the seconds
        {1999, 0, 1500, 1, 2001},
        {1000, 0, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        install_fake_clock(c.start_ms);
        sleep_for(c.seconds, c.microseconds);
        SCOPED_TRACE(c.start_ms * 1000000 + c.seconds * 1000000 + c.microseconds);
        ASSERT_FALSE(fake_sleeps.empty());
        EXPECT_EQ(fake_sleeps[0], c.coarse_ms);
        for (size_t i = 1; i < fake_sleeps.size(); i++)
            EXPECT_EQ(fake_sleeps[i], 0);
        EXPECT_EQ(fake_time_us / 1000, c.end_ms);
    }
}

TEST_F(clock_test, negative_duration_returns_at_once)
{
    sleep_for(-1, 0);
    sleep_for(0, -5000);
    for (int ms : fake_sleeps)
        EXPECT_EQ(ms, 0);
    EXPECT_EQ(fake_time_us / 1000, 1000);
}

TEST(system_clock_test, monotonic_and_sleep_waits_at_least_the_duration)
{
    int s0, us0, s1, us1;
    get_time(&s0, &us0);
    sleep_for(0, 3000);
    get_time(&s1, &us1);
    long long elapsed = (s1 - s0) * 1000000LL + (us1 - us0);
    EXPECT_GE(elapsed, 3000);
    EXPECT_EQ(us0 % 1000, 0);
    EXPECT_LT(us0, 1000000);
}

} // namespace
