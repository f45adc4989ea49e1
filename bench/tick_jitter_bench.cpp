// The frame loop's pacing on the real clock: an empty frame waits for one tick (1/128 s); the
// overshoot of each frame's advance past the tick, beside the overshoot of clock_nanosleep
// asked for the same 1/128 s, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include "race/frame_loop.h"
#include "terrain/tick_length.h"

namespace {

double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void tick_jitter_bench(benchmark::State& state)
{
    double reference_sum = 0, reference_max = 0;
    const int reference_count = 64;
    for (int i = 0; i < reference_count; i++) {
        double start = seconds_now();
        timespec wait = {0, long(tick_length * 1e9)};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, nullptr);
        double over = seconds_now() - start - tick_length;
        reference_sum += over;
        reference_max = std::max(reference_max, over);
    }

    start_frame_loop();
    double sum = 0, largest = 0;
    for (auto _ : state) {
        double over = pace_frame() - tick_length;
        sum += over;
        largest = std::max(largest, over);
    }
    double frames = double(state.iterations());
    state.counters["pace_overshoot_us"] = sum / frames * 1e6;
    state.counters["pace_overshoot_max_us"] = largest * 1e6;
    state.counters["nanosleep_overshoot_us"] = reference_sum / reference_count * 1e6;
    state.counters["nanosleep_overshoot_max_us"] = reference_max * 1e6;
}

} // namespace

BENCHMARK(tick_jitter_bench)->Iterations(256)->Unit(benchmark::kMillisecond);
