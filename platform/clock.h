// The platform layer's clock and sleep: time pairs (seconds, microseconds) of a monotonic
// millisecond counter, and the sleep that paces the game's frames.
#pragma once
#include <cstdint>

// Seams for the millisecond counter and the coarse sleep (0 ms means yield), so that pacing
// can be tested without real time passing. They point at the system's by default.
extern int64_t (*millisecond_clock)();
extern void (*coarse_sleep)(int milliseconds);

int64_t system_milliseconds();
void system_sleep(int milliseconds);

// Seconds since 1970, the date written into saved files; a seam so tests can fix it.
extern int64_t (*calendar_clock)();
int64_t system_calendar_seconds();

int get_time(int* seconds, int* microseconds);
void sleep_for(int seconds, int microseconds);
