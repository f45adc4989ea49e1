// Fake clock behind the platform clock's seams.
#include "support/fake_clock.h"

#include "platform/clock.h"

// Written only by the code below, and global so that a test can also move time by hand.
int64_t fake_time_us = 0;
std::vector<int> fake_sleeps;
int64_t fake_yield_us = 250;

namespace {

int64_t fake_milliseconds() { return fake_time_us / 1000; }

void fake_sleep(int milliseconds)
{
    fake_sleeps.push_back(milliseconds);
    // A yield moves time as well, so a loop that only yields still gets on: at 250 us, four yields
    // make one millisecond.
    fake_time_us += milliseconds > 0 ? int64_t(milliseconds) * 1000 : fake_yield_us;
}

} // namespace

void install_fake_clock(int64_t start_ms)
{
    fake_time_us = start_ms * 1000;
    fake_sleeps.clear();
    fake_yield_us = 250;
    millisecond_clock = fake_milliseconds;
    coarse_sleep = fake_sleep;
}

void restore_system_clock()
{
    millisecond_clock = system_milliseconds;
    coarse_sleep = system_sleep;
}
