// update_race_order over 160 riders of ten laps each, beside the budget of one tick (1/128 s):
// during the race, after the time limit, as the gate detector calls it at every gate passed; and
// the one call that computes the results, with a gate missed in every rider's third lap, so every
// rider's penalty asks the field's average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/growable_array.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

namespace {

constexpr int gates_per_lap = 10;
constexpr int laps = 10;

int course[2 * gates_per_lap];

struct field {
    std::vector<std::unique_ptr<rider_state>> riders;

    field()
    {
        for (int i = 0; i < 2 * gates_per_lap; i++)
            course[i] = i % gates_per_lap;
        gate_count = gates_per_lap;
        gate_sequence = course;
        first_lap_entries = normal_lap_entries = gates_per_lap;
        first_lap_segments = normal_lap_segments = gates_per_lap;
        race_start_tick = 1792;
        for (int slot = 0; slot < rider_slot_count; slot++) {
            riders.push_back(std::make_unique<rider_state>());
            rider_state* r = riders.back().get();
            init_growable_array(&r->gate_times, sizeof(int));
            int passed = laps * gates_per_lap;
            for (int g = 0; g < passed; g++) {
                int tick = race_start_tick + (g + 1) * (600 + slot);
                bool missed = g == 2 * gates_per_lap + 3 + slot % 5;
                record_gate_time(r, g, missed ? -1 : tick);
            }
            r->gates_passed = passed;
            rider_slots[slot] = r;
            slot_kind[slot] = slot_robot;
        }
    }
    ~field()
    {
        for (int slot = 0; slot < rider_slot_count; slot++) {
            rider_slots[slot] = nullptr;
            free(riders[slot]->gate_times.items);
        }
        gate_count = 0;
        gate_sequence = nullptr;
        first_lap_entries = normal_lap_entries = first_lap_segments = normal_lap_segments = 0;
    }
};

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start)
{
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

void report(benchmark::State& state, double seconds)
{
    double us = seconds / double(state.iterations()) * 1e6;
    const double budget = tick_length * 1e6;
    state.counters["update_us"] = us;
    state.counters["tick_budget_us"] = budget;
    state.counters["of_tick"] = us / budget;
}

// Every rider still racing past the time limit: each call walks the laps completed before it.
void update_during_race(benchmark::State& state)
{
    field f;
    race_time_ticks = 80000; // after every rider's tenth lap
    race_extra_laps = 1;
    race_laps = halfway_lap = laps_not_fixed;
    race_tick = race_start_tick + race_time_ticks + 1;
    results_written = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = bench_clock::now();
        update_race_order();
        seconds += seconds_since(start);
    }
    if (results_written || race_laps != laps_not_fixed)
        state.SkipWithError("the race ended");
    benchmark::DoNotOptimize(race_order[0]);
    report(state, seconds);
}

// Every rider finished: the end test passes and the results with their penalties are computed.
void update_to_results(benchmark::State& state)
{
    field f;
    race_time_ticks = 0;
    race_laps = laps - 1;
    race_tick = 1000000;
    double seconds = 0;
    for (auto _ : state) {
        results_written = 0;
        for (auto& r : f.riders)
            r->finished = 0;
        auto start = bench_clock::now();
        update_race_order();
        seconds += seconds_since(start);
    }
    if (!results_written)
        state.SkipWithError("the race did not end");
    benchmark::DoNotOptimize(results_list[0]);
    report(state, seconds);
}

} // namespace

BENCHMARK(update_during_race);
BENCHMARK(update_to_results);
