// Demo files on the sample track: a skip of one second (seek_demo(1), 128 world steps) and a
// rewind of one second in the playback of 40 riders, beside the budget of one frame at 60 frames
// a second; and one recorded block (every local and robot rider packed, their 16 ticks of states
// written) of 2, 40 and 160 riders, beside the budget of one tick (1/128 s). The seeks go on
// from second 3 until they leave seconds 2 to 5, and the playback starts at second 3 again, so
// six seeks are the same seconds of the file every run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ode/ode.h>

#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/demo_files.h"
#include "race/game_main.h"
#include "race/game_state.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/track_discovery.h"
#include "race/world_step.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr double frame_budget_us = 1e6 / 60;

// The game data and a per-user folder of the bench's own, the world and the sample track.
bool set_up_race()
{
    static int ready = -1;
    if (ready < 0) {
        set_up_hooks();
        char folder[] = "/tmp/tarnel-demo-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            ready = 0;
            return false;
        }
        setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
        setenv("XDG_DATA_HOME", folder, 1);
        reset_file_index();
        reset_data_folders();
        dInitODE2(0);
        create_physics_world();
        active_terrain = &terrain_record;
        ready = discover_tracks() > 0 && set_choice_by_name(&track_choice, "Riverside MX");
    }
    return ready == 1;
}

// The seek's file: a name of its own, which the recording bench leaves alone.
const char* const seek_demo_name = "seek_bench.zrdemo";

// A race of robots in the first gates, recorded for ticks and kept as seek_demo_name.
void record_robots(int riders, int ticks)
{
    int codes[rider_slot_count] = {};
    for (int s = 0; s < riders; s++)
        codes[s] = lineup_robot;
    restart_race(codes, 0, 1, 0, 3, 0);
    for (int t = 0; t < ticks; t++)
        step_world();
    snprintf(demo.keep_as, sizeof demo.keep_as, "%s", seek_demo_name);
    close_demo_recording();
}

void report(benchmark::State& state, double seconds, const char* name, double budget_us)
{
    double us = seconds / double(state.iterations()) * 1e6;
    state.counters[name] = us;
    state.counters["budget_us"] = budget_us;
    state.counters["of_budget"] = us / budget_us;
}

void seek_bench(benchmark::State& state)
{
    if (!set_up_race()) {
        state.SkipWithError("the sample race did not set up");
        return;
    }
    double direction = double(state.range(0));
    static bool recorded = false;
    if (!recorded)
        record_robots(40, 128 * 8);
    recorded = true;
    int codes[rider_slot_count] = {};
    std::string played = std::string("@demos/") + seek_demo_name;
    auto start_at_second_3 = [&] {
        demo.file_to_play = played.c_str();
        restart_race(codes, 1, 0, 0, 3, 0);
        for (int t = 0; t < 128 * 3; t++)
            step_world();
    };
    start_at_second_3();
    double seconds = 0;
    for (auto _ : state) {
        // Back into the file's middle, outside the clock, before a seek would leave it.
        if (race_tick > 128 * 5 || race_tick < 128 * 2) {
            state.PauseTiming();
            start_at_second_3();
            state.ResumeTiming();
        }
        auto start = bench_clock::now();
        seek_demo(direction);
        seconds += std::chrono::duration<double>(bench_clock::now() - start).count();
    }
    report(state, seconds, "seek_us", frame_budget_us);
    close_demo_playback();
    demo.file_to_play = nullptr;
}

void recorded_block_bench(benchmark::State& state)
{
    if (!set_up_race()) {
        state.SkipWithError("the sample race did not set up");
        return;
    }
    int riders = int(state.range(0));
    int codes[rider_slot_count] = {};
    for (int s = 0; s < riders && s < robot_row_count; s++)
        codes[s] = lineup_robot;
    restart_race(codes, 0, 0, 0, 3, 0);
    // The robot table has 80 riders; the rest of a full field stand beside them.
    for (int s = robot_row_count; s < riders; s++) {
        rider_slots[s] = create_rider_state("kx125", s, "1", nullptr, nullptr, nullptr, nullptr);
        slot_kind[s] = slot_robot;
    }
    open_demo_for_writing();
    record_demo_block(1);
    double seconds = 0;
    for (auto _ : state) {
        // The three ticks between blocks keep their states; the block's tick writes.
        for (int t = 0; t < 3; t++) {
            race_tick += 4;
            record_demo_block(0);
        }
        race_tick += 4;
        auto start = bench_clock::now();
        record_demo_block(0);
        seconds += std::chrono::duration<double>(bench_clock::now() - start).count();
    }
    report(state, seconds, "block_us", tick_length * 1e6);
    close_demo_recording();
    free_all_riders();
}

} // namespace

BENCHMARK(seek_bench)
    ->ArgName("seconds")
    ->Arg(1)
    ->Arg(-1)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(recorded_block_bench)
    ->ArgName("riders")
    ->Arg(2)
    ->Arg(40)
    ->Arg(160)
    ->Unit(benchmark::kMicrosecond);
