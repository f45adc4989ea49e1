// One world tick on the sample track with 1, 10, 40 and 160 riders, spread around the track or
// packed together on the start straight as in a pile-up: the time of the contacts, of
// dWorldStep (with emptying the contact group) and of step_rider, each beside the real-time
// budget of one tick (1/128 s). "of_budget" is the whole tick's share of that budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <ode/ode.h>

#include "bike/rider_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_placement.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "race/game_state.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "resources/heap_sort.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "tools/sample_track_ground.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr double pi = 3.14159265358979;

bool load_sample_track()
{
    static int loaded = -1;
    if (loaded < 0) {
        setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
        setenv("XDG_DATA_HOME", "/nonexistent-tarnel-bench", 1);
        reset_file_index();
        reset_data_folders();
        dInitODE2(0);
        active_terrain = &terrain_record;
        track_folder = "tracks/riverside";
        loaded = load_track();
    }
    return loaded == 1;
}

float frame_speed_squared(const rider_state* rider)
{
    const dReal* v = dBodyGetLinearVel(rider->frame);
    return float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Fastest first, as the world step pairs them.
int compare_speed(const void* a, const void* b)
{
    float sa = frame_speed_squared(*static_cast<rider_state* const*>(a));
    float sb = frame_speed_squared(*static_cast<rider_state* const*>(b));
    return sa < sb ? 1 : (sa > sb ? -1 : 0);
}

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

struct stage_times {
    double contacts = 0, world_step = 0, riders = 0;
};

void world_tick(
    std::vector<rider_state*>& riders, std::vector<rider_state*>& order, stage_times* times)
{
    auto start = bench_clock::now();
    for (rider_state* r : riders)
        collide_rider_objects(r);
    order = riders;
    if (order.size() > 1)
        heap_sort(order.data(), int(order.size()), sizeof(rider_state*), compare_speed);
    collide_rider_pairs(order.data(), int(order.size()));
    auto contacts = bench_clock::now();
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    auto stepped = bench_clock::now();
    for (rider_state* r : riders)
        step_rider(r);
    race_tick += 1;
    auto end = bench_clock::now();
    if (times) {
        times->contacts += std::chrono::duration<double>(contacts - start).count();
        times->world_step += std::chrono::duration<double>(stepped - contacts).count();
        times->riders += std::chrono::duration<double>(end - stepped).count();
    }
}

void world_tick_bench(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    int count = int(state.range(0));
    bool pile_up = state.range(1) != 0;
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_joint_group = dJointGroupCreate(0);
    race_tick = 0;
    race_start_tick = 0;
    std::vector<rider_state*> riders = place_riders(count, pile_up), order;
    // Spread riders ride along; the packed ones sit with a foot down and push on.
    auto set_controls = [&] {
        for (rider_state* r : riders) {
            set_clutch(r, 1);
            set_throttle(r, pile_up ? 0.2f : 0.5f);
            set_sit_dab(r, pile_up ? 1 : 0);
        }
    };
    for (int t = 0; t < 128; t++) {
        set_controls();
        world_tick(riders, order, nullptr);
    }

    stage_times times;
    for (auto _ : state) {
        set_controls();
        world_tick(riders, order, &times);
    }
    double ticks = double(state.iterations());
    const double budget = tick_length * 1e6; // microseconds
    double contacts = times.contacts / ticks * 1e6;
    double world_step = times.world_step / ticks * 1e6;
    double rider_steps = times.riders / ticks * 1e6;
    state.counters["contacts_us"] = contacts;
    state.counters["dWorldStep_us"] = world_step;
    state.counters["step_rider_us"] = rider_steps;
    state.counters["budget_us"] = budget;
    state.counters["contacts_of_budget"] = contacts / budget;
    state.counters["dWorldStep_of_budget"] = world_step / budget;
    state.counters["step_rider_of_budget"] = rider_steps / budget;
    state.counters["of_budget"] = (contacts + world_step + rider_steps) / budget;

    for (rider_state* r : riders)
        free_rider_state(r);
    dJointGroupDestroy(contact_joint_group);
    dWorldDestroy(physics_world);
    contact_joint_group = nullptr;
    physics_world = nullptr;
}

} // namespace

BENCHMARK(world_tick_bench)
    ->ArgNames({"riders", "pile_up"})
    ->ArgsProduct({{1, 10, 40, 160}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
