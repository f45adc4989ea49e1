// One step_world on the sample track with 1, 10, 40 and 160 riders, spread around the track or
// packed together on the start straight as in a pile-up, on one thread and on the default pool,
// beside the real-time budget of one tick (1/128 s). "of_budget" is the tick's share of that
// budget; "contacts", "solver" (wheel effects and the ODE step) and "riders" (ruts and the
// riders' own steps) split it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <ode/ode.h>

#include "bench/sample_track_bench.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_placement.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/worker_pool.h"
#include "race/game_state.h"
#include "race/line_files.h"
#include "race/world_step.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"
#include "tools/sample_track_ground.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr double pi = 3.14159265358979;

// A rider in its rest pose turned to heading (radians from +x toward +z) and set down at
// (x, z) just clear of the ground.
rider_state* place_rider(int slot, float x, float z, float heading)
{
    rider_state* r =
        create_rider_state("crf450(2013)", slot, "1", nullptr, nullptr, nullptr, nullptr);
    rotate_rider(r, 0, 1, 0, -(heading + float(pi / 2)));
    const dReal* f = dBodyGetPosition(r->frame);
    float highest = -1e30f;
    for (float dz = -4; dz <= 4; dz += 1)
        for (float dx = -4; dx <= 4; dx += 1)
            highest = std::fmax(highest, terrain_height_at(active_terrain, x + dx, z + dz));
    move_rider(r, x - float(f[0]), highest + 0.3f, z - float(f[2]));
    return r;
}

// Spread: evenly around the loop. Pile-up: rows of eight on the start straight, bars and
// wheels of neighbours tangled, each row's front wheels against the rear wheels ahead.
std::vector<rider_state*> place_riders(int count, bool pile_up)
{
    std::vector<rider_state*> riders;
    double length = sample_track_length();
    for (int i = 0; i < count; i++) {
        float x, z, heading;
        if (!pile_up) {
            sample_track_centre(sample_start_line_arc + length * i / count, &x, &z, &heading);
        } else {
            int row = i / 8, column = i % 8;
            sample_track_centre(sample_start_line_arc + 100 - 6.5 * row, &x, &z, &heading);
            float across = 2.0f * (float(column) - 3.5f);
            x -= across * std::sin(heading);
            z += across * std::cos(heading);
        }
        riders.push_back(place_rider(i, x, z, heading));
    }
    return riders;
}

void world_tick_bench(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    int count = int(state.range(0));
    bool pile_up = state.range(1) != 0;
    start_worker_pool(int(state.range(2)));
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_joint_group = dJointGroupCreate(0);
    race_tick = 0;
    race_start_tick = 0;
    // The lines and wheel particles an earlier case's riders left go.
    clear_line_library();
    reset_particles();
    std::vector<rider_state*> riders = place_riders(count, pile_up);
    // Spread riders ride along; the packed ones sit with a foot down and push on.
    auto set_controls = [&] {
        for (rider_state* r : riders) {
            set_clutch(r, 1);
            set_throttle(r, pile_up ? 0.2f : 0.5f);
            set_sit_dab(r, pile_up ? 1 : 0);
        }
    };
    for (int s = 0; s < rider_slot_count; s++) {
        rider_slots[s] = s < count ? riders[size_t(s)] : nullptr;
        slot_kind[s] = s < count ? slot_local_human : slot_history_driven;
    }
    for (int t = 0; t < 128; t++) {
        set_controls();
        step_world();
    }

    double seconds = 0;
    for (double& part : world_step_split)
        part = 0;
    for (auto _ : state) {
        set_controls();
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

    for (int s = 0; s < rider_slot_count; s++)
        rider_slots[s] = nullptr;
    for (rider_state* r : riders)
        free_rider_state(r);
    dJointGroupDestroy(contact_joint_group);
    dWorldDestroy(physics_world);
    contact_joint_group = nullptr;
    physics_world = nullptr;
}

} // namespace

BENCHMARK(world_tick_bench)
    ->ArgNames({"riders", "pile_up", "threads"})
    ->ArgsProduct({{1, 10, 40, 160}, {0, 1}, {1, default_pool_threads()}})
    ->Unit(benchmark::kMicrosecond);
