// A world tick of 1, 10, 40 and 160 robots on the sample track with the seed lines: on the first
// tick, when every robot picks its first line, and once spread around the track and riding. The
// tick runs the world step's offline stages with a clock around the auto pilot and the gate
// detector; "rest_us" is everything else, the bare riders' tick. Each is shown beside the
// real-time budget of one tick (1/128 s). The worst line pick, a chain search over eight full
// segments that no cache has seen, is timed beside the same budget. Each case measures a fixed
// window: the first tick again and again, or the same 256 ticks after 128 of riding.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <ode/ode.h>

#include "bench/sample_track_bench.h"
#include "bike/line_sample.h"
#include "bike/object_contacts.h"
#include "bike/personality.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_placement.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/wheel_effects.h"
#include "race/auto_pilot.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/line_pick.h"
#include "race/race_order.h"
#include "race/route_planning.h"
#include "race/world_step.h"
#include "resources/angles.h"
#include "resources/heap_sort.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_loader.h"
#include "tools/kinematic_rider.h"
#include "tools/sample_track_ground.h"

namespace {

using bench_clock = std::chrono::steady_clock;

const double budget_us = 1e6 / 128;

double seconds_since(bench_clock::time_point start)
{
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

// A robot put at rest on the centreline at arc length arc, `across` feet to its left, facing
// along it.
void place_robot(rider_state* r, double arc, float across)
{
    float x, z, heading;
    sample_track_centre(arc, &x, &z, &heading);
    x += across * std::sin(heading);
    z -= across * std::cos(heading);
    reset_rider_state(r);
    rotate_rider(r, 0, 1, 0, -(heading + float(short_pi / 2)));
    const dReal* f = dBodyGetPosition(r->frame);
    float h = terrain_height_at(active_terrain, x, z);
    move_rider(r, x - float(f[0]), h + 0.5f, z - float(f[2]));
    set_personality(r, "alder");
}

struct tick_times {
    double auto_pilot = 0, gate_progress = 0, rest = 0;
};

// The world step's offline stages for riders in slots 0 to n - 1.
void robot_tick(const std::vector<rider_state*>& riders, tick_times* times)
{
    auto start = bench_clock::now();
    std::vector<rider_state*> order = riders;
    for (rider_state* r : riders)
        collide_rider_objects(r);
    heap_sort(order.data(), int(order.size()), sizeof(rider_state*), compare_rider_speed);
    collide_rider_pairs(order.data(), int(order.size()));
    int n = int(riders.size());
    for (int i = 0; i < n; i++)
        emit_wheel_effects(riders[size_t((race_tick + i) % n)], 1);
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    double pilot = 0, gates = 0;
    for (rider_state* r : riders) {
        auto a = bench_clock::now();
        run_auto_pilot(r);
        pilot += seconds_since(a);
        step_rider(r);
        auto g = bench_clock::now();
        track_gate_progress(r);
        gates += seconds_since(g);
    }
    race_tick++;
    double all = seconds_since(start);
    times->auto_pilot += pilot;
    times->gate_progress += gates;
    times->rest += all - pilot - gates;
}

void set_counters(benchmark::State& state, const tick_times& t, double ticks)
{
    double pilot = t.auto_pilot / ticks * 1e6, gates = t.gate_progress / ticks * 1e6;
    double rest = t.rest / ticks * 1e6;
    state.counters["auto_pilot_us"] = pilot;
    state.counters["gate_progress_us"] = gates;
    state.counters["rest_us"] = rest;
    state.counters["budget_us"] = budget_us;
    state.counters["auto_pilot_of_budget"] = pilot / budget_us;
    state.counters["of_budget"] = (pilot + gates + rest) / budget_us;
}

// range(0) robots; range(1) 0: the first tick of a race, 1: spread around the track and riding.
void robot_tick_bench(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    int count = int(state.range(0));
    bool spread = state.range(1) != 0;
    create_physics_world();
    // The seed lines alone: whatever an earlier case's robots recorded goes.
    clear_line_library();
    load_line_file(0);
    prune_line_library();
    plan_lap_routes();
    double length = sample_track_length();
    std::vector<rider_state*> riders;
    auto place_all = [&] {
        for (int i = 0; i < count; i++) {
            double arc =
                spread ? sample_start_line_arc + 50 + length * i / count : 60 - 10 * (i / 8);
            place_robot(riders[size_t(i)], arc, spread ? 0 : 3.0f * float(i % 8) - 10.5f);
        }
        dJointGroupEmpty(contact_joint_group);
    };
    for (int i = 0; i < count; i++) {
        riders.push_back(
            create_rider_state("crf250(2008)", i, "1", nullptr, nullptr, nullptr, nullptr));
        rider_slots[i] = riders.back();
        slot_kind[i] = slot_robot;
    }
    place_all();
    update_race_order();
    // The first tick of a race, or past the start.
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
        line_library[i].last_picked = -1000000;
    race_start_tick = spread ? 0 : 1792;
    race_tick = spread ? 1000 : 0;
    tick_times times, warm;
    if (spread)
        for (int t = 0; t < 128; t++)
            robot_tick(riders, &warm);
    for (auto _ : state) {
        if (!spread) {
            // Again the first tick of a race: no robot has a line, no chain search is known.
            state.PauseTiming();
            place_all();
            race_tick = 0;
            for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
                line_library[i].last_picked = -1000000;
            line_library_generation++;
            state.ResumeTiming();
        }
        robot_tick(riders, &times);
    }
    set_counters(state, times, double(state.iterations()));
    for (int s = 0; s < count; s++) {
        rider_slots[s] = nullptr;
        free_rider_state(riders[size_t(s)]);
    }
    race_order_count = 0;
    destroy_physics_world();
}

// The sample track's racing lines and lap, put aside for a library of the bench's own and
// back when the bench is done, so the robot ticks find them whatever ran before.
struct track_lines_aside {
    line_slot* library = line_library;
    int* routes = route_tables;
    int segments = line_segment_count;
    int first_lap = first_lap_segments, normal_lap = normal_lap_segments;
    int tick = race_tick;
    track_lines_aside()
    {
        line_library = nullptr;
        route_tables = nullptr;
        line_segment_count = 0;
    }
    ~track_lines_aside()
    {
        free_line_library();
        line_library = library;
        route_tables = routes;
        line_segment_count = segments;
        first_lap_segments = first_lap;
        normal_lap_segments = normal_lap;
        race_tick = tick;
        line_library_generation++;
    }
};

// One pick with the chain search done afresh over a library whose every block holds 45 lines
// that follow one another, in the mode that reads the planned routes.
void worst_pick_bench(benchmark::State& state)
{
    track_lines_aside aside;
    first_lap_segments = 8;
    normal_lap_segments = 7;
    create_line_library(15);
    for (int s = 0; s < 15; s++) {
        double from = s < 8 ? 2 * short_pi * s / 8 : 2 * short_pi * (s - 8) / 7;
        double span = s < 8 ? 2 * short_pi / 8 : 2 * short_pi / 7;
        for (int k = 0; k < line_slots_per_segment; k++) {
            line_slot* slot = &line_block(s)[k];
            slot->samples = static_cast<line_sample*>(malloc(25 * sizeof(line_sample)));
            for (int i = 0; i < 25; i++) {
                double a = from + span * i / 24, r = 500 + 0.5 * k;
                slot->samples[i] = {float(r * std::cos(a)), 0, float(r * std::sin(a)), 60, 0};
            }
            slot->count = 25;
            slot->own_time = 800 + k;
            slot->two_segment_time = 1600 + k;
            slot->tests = 5 + k % 7;
            slot->own_sum = slot->tests * (800 + 3 * k);
            slot->two_segment_sum = slot->tests * (1600 + 5 * k);
            slot->id = ++line_id_counter;
        }
    }
    plan_lap_routes();
    rider_state* robot = create_kinematic_rider(0);
    robot->personality_index = 2; // birch: the safe route's mode near its rivals
    float at[3] = {500, 0, 0};
    pose_kinematic_rider(robot, at, float(short_pi / 2), 0, 60, false);
    race_tick = 60 * 128;
    double seconds = 0;
    for (auto _ : state) {
        robot->path.count = robot->path_index = 0;
        robot->plan_segment = 3;
        line_library_generation++;
        auto start = bench_clock::now();
        extend_robot_path(robot);
        seconds += seconds_since(start);
    }
    double pick_us = seconds / double(state.iterations()) * 1e6;
    state.counters["pick_us"] = pick_us;
    state.counters["budget_us"] = budget_us;
    state.counters["of_budget"] = pick_us / budget_us;
    free_kinematic_rider(robot);
}

} // namespace

BENCHMARK(robot_tick_bench)
    ->ArgNames({"robots", "spread"})
    ->ArgsProduct({{1, 10, 40, 160}, {0, 1}})
    ->Iterations(256)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(worst_pick_bench)->Unit(benchmark::kMicrosecond);
