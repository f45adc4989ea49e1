// A fake millisecond clock and coarse sleep for pacing tests: time passes only when the code
// under test sleeps, and every coarse sleep is recorded.
#pragma once
#include <cstdint>
#include <vector>

// Microseconds of fake time; the clock reads them as whole milliseconds.
extern int64_t fake_time_us;
// Each coarse sleep's milliseconds, in call order.
extern std::vector<int> fake_sleeps;
// How far a yield (a coarse sleep of 0 ms) moves the fake time.
extern int64_t fake_yield_us;

void install_fake_clock(int64_t start_ms);
void restore_system_clock();
