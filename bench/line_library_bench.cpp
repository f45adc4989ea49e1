// The restart's line work on a full library (every block of 45 lines, 8 first-lap and 7 lap
// segments): pruning the first lap and planning the routes of modes 0 to 2, beside writing the
// same library as a line file, which the restart does before them. Half the lines weave across
// their neighbours, half run side by side without crossing, which is the pruning's long case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bike/line_sample.h"
#include "platform/memory.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/route_planning.h"
#include "resources/angles.h"
#include "terrain/timing_gates.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int first_lap = 8, lap = 7;
constexpr double tick_budget = 1.0 / 128;

double seconds_since(bench_clock::time_point start)
{
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

// The first lap goes once around a circle of 500 ft in 8 segments, every lap in 7; lines lie
// 0.5 ft apart across a band of 22 ft, so neighbours can follow each other.
void fill_library(int samples)
{
    first_lap_segments = first_lap;
    normal_lap_segments = lap;
    create_line_library(first_lap + lap);
    for (int s = 0; s < first_lap + lap; s++) {
        double from =
            s < first_lap ? 2 * short_pi * s / first_lap : 2 * short_pi * (s - first_lap) / lap;
        double span = s < first_lap ? 2 * short_pi / first_lap : 2 * short_pi / lap;
        for (int k = 0; k < line_slots_per_segment; k++) {
            line_slot* slot = &line_block(s)[k];
            slot->samples = static_cast<line_sample*>(xmalloc(samples * sizeof(line_sample)));
            for (int i = 0; i < samples; i++) {
                double a = from + span * i / (samples - 1);
                double weave =
                    k % 2 ? 3 * std::sin(a * 40 + k) * std::sin(short_pi * i / (samples - 1)) : 0;
                double r = 500 + 0.5 * k + weave;
                slot->samples[i] = {(float)(r * std::cos(a)), 0, (float)(r * std::sin(a)), 60, 0};
            }
            slot->count = samples;
            slot->own_time = 800 + k;
            slot->two_segment_time = 1600 + k;
            slot->tests = 5 + k % 7;
            slot->fails = k % 3;
            slot->own_sum = slot->tests * (800 + 3 * k);
            slot->two_segment_sum = slot->tests * (1600 + 5 * k);
            slot->id = ++line_id_counter;
        }
    }
}

void prune_and_plan_beside_writing(benchmark::State& state)
{
    int samples = (int)state.range(0);
    std::string file = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
        "/tarnel_line_bench_" + std::to_string(samples);
    double prune = 0, plan = 0, write = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_library(samples);
        state.ResumeTiming();
        auto start = bench_clock::now();
        write_line_library(file.c_str());
        write += seconds_since(start);
        start = bench_clock::now();
        prune_line_library();
        prune += seconds_since(start);
        start = bench_clock::now();
        plan_lap_routes();
        plan += seconds_since(start);
        benchmark::DoNotOptimize(route_tables[0]);
    }
    remove(file.c_str());
    free_line_library();
    double n = (double)state.iterations();
    state.counters["prune_ms"] = prune / n * 1e3;
    state.counters["plan_ms"] = plan / n * 1e3;
    state.counters["write_ms"] = write / n * 1e3;
    state.counters["ticks_of_prune_and_plan"] = (prune + plan) / n / tick_budget;
}

} // namespace

BENCHMARK(prune_and_plan_beside_writing)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
