// One step_world on the sample track with 1, 10, 40 and 160 riders, spread around the track or
// packed together as in a pile-up, both clear of the start gates (tools/rider_fields.h), on one
// thread and on the default pool, beside the real-time budget of one tick (1/128 s).
// "of_budget" is the tick's share of that budget; "contacts", "solver" (wheel effects and the
// ODE step) and "riders" (ruts and the riders' own steps) split it. A pile-up grows denser as it
// goes, so every case measures the same window: the 256 ticks after 128 of settling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <ode/ode.h>

#include "bench/sample_track_bench.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "platform/worker_pool.h"
#include "race/game_state.h"
#include "race/line_files.h"
#include "race/world_step.h"
#include "terrain/particles.h"
#include "terrain/tick_length.h"
#include "tools/rider_fields.h"

namespace {

using bench_clock = std::chrono::steady_clock;

const int settling_ticks = 128;
const int measured_ticks = 256;

void world_tick_bench(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    int count = int(state.range(0));
    bool pile_up = state.range(1) != 0;
    start_worker_pool(int(state.range(2)));
    create_physics_world();
    race_tick = 0;
    race_start_tick = 0;
    // The lines and wheel particles an earlier case's riders left go.
    clear_line_library();
    reset_particles();
    std::vector<rider_state*> riders = seat_rider_field(count, pile_up);
    for (int t = 0; t < settling_ticks; t++) {
        set_rider_field_controls(riders, pile_up);
        step_world();
    }

    double seconds = 0;
    for (double& part : world_step_split)
        part = 0;
    for (auto _ : state) {
        set_rider_field_controls(riders, pile_up);
        auto start = bench_clock::now();
        step_world();
        seconds += std::chrono::duration<double>(bench_clock::now() - start).count();
    }
    double tick_us = seconds / double(state.iterations()) * 1e6;
    const double budget = tick_length * 1e6; // microseconds
    state.counters["step_world_us"] = tick_us;
    state.counters["budget_us"] = budget;
    state.counters["of_budget"] = tick_us / budget;
    const char* parts[] = {"contacts", "solver", "riders"};
    for (int i = 0; i < 3; i++)
        state.counters[parts[i]] = world_step_split[i] / double(state.iterations()) * 1e6 / budget;
    stop_worker_pool();

    free_rider_field(&riders);
    destroy_physics_world();
}

} // namespace

BENCHMARK(world_tick_bench)
    ->ArgNames({"riders", "pile_up", "threads"})
    ->ArgsProduct({{1, 10, 40, 160}, {0, 1}, {1, default_pool_threads()}})
    ->Iterations(measured_ticks)
    ->Unit(benchmark::kMicrosecond);
