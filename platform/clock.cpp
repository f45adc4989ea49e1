// Monotonic millisecond clock, frame sleep and the calendar date.
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

int64_t (*millisecond_clock)() = system_milliseconds;
void (*coarse_sleep)(int milliseconds) = system_sleep;
int64_t (*calendar_clock)() = system_calendar_seconds;

int64_t system_milliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t system_calendar_seconds() { return int64_t(time(nullptr)); }

void system_sleep(int milliseconds)
{
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec wait = {milliseconds / 1000, long(milliseconds % 1000) * 1000000};
    while (nanosleep(&wait, &wait) != 0) {}
}

int get_time(int* seconds, int* microseconds)
{
    int64_t ms = millisecond_clock();
    *seconds = int(ms / 1000);
    *microseconds = int(ms % 1000) * 1000;
    return 1;
}

void sleep_for(int seconds, int microseconds)
{
    // A negative duration would spin until the clock catches up with nothing; treat it as none.
    if (seconds < 0 || microseconds < 0)
        seconds = microseconds = 0;
    int start_s, start_us;
    get_time(&start_s, &start_us);

    // The coarse sleep leaves at least the last millisecond to the spin below.
    int64_t ms = int64_t(seconds) * 1000 + microseconds / 1000;
    if (ms > 0x7fffffff)
        ms = 0x7fffffff;
    coarse_sleep(ms >= 2 ? int(ms - 1) : int(ms));

    int64_t target_s = int64_t(start_s) + seconds + microseconds / 1000000;
    int64_t target_us = int64_t(start_us) + microseconds % 1000000;
    if (target_us >= 1000000) {
        target_us -= 1000000;
        target_s += 1;
    }
    for (;;) {
        int now_s, now_us;
        get_time(&now_s, &now_us);
        int64_t diff_s = now_s - target_s;
        if (now_us - target_us < 0)
            diff_s -= 1;
        if (diff_s >= 0)
            return;
        coarse_sleep(0);
    }
}
