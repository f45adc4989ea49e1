// The level-of-detail mesh of the sample track for one view beside its full-resolution mesh
// (every tile as eight triangles), in the same run: triangles handed to GL and the time to make
// them; and one budgeted step of the level-of-detail values beside a whole pass.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <string.h>

#include <chrono>

#include "bench/sample_ground_bench.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_mesh.h"
#include "terrain/terrain_settings.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The initialiser runs on the first call, setting the detail before the level-of-detail values are
// started. Both benchmarks share this one record, so what one changes in it the other sees.
terrain_data* lod_ground()
{
    static terrain_data* t = [] {
        terrain_data* ground = sample_ground();
        ground->detail = terrain_detail;
        start_terrain_lod(ground);
        return ground;
    }();
    return t;
}

// Receives each fan from the walk and adds its triangles to the long behind context. A fan of n
// vertices makes n - 2 triangles, so 10 vertices give 8; fewer than three give none.
void count_fan(
    terrain_data* terrain, int level, int j, int k, int start, int count, int, void* context)
{
    int xs[max_fan_vertices], zs[max_fan_vertices];
    int n = build_terrain_fan(terrain, level, j, k, start, count, xs, zs);
    if (n > 2)
        *(long*)context += n - 2;
}

void view_mesh_beside_full_mesh(benchmark::State& state)
{
    terrain_data* t = lod_ground();
    // A rider's eye on the start straight, looking along it and down a little.
    t->eye_position[0] = 240.0f;
    t->eye_position[1] = 12.0f;
    t->eye_position[2] = 150.0f;
    t->view_direction[0] = 0.97f;
    t->view_direction[1] = -0.24f;
    t->view_direction[2] = 0.0f;
    // The finest level has this many tiles along each side: 8 levels would mean 256 a side, 65536
    // tiles and 524288 triangles.
    int tiles = 1 << t->levels;
    // One bit per node, rounded up to whole bytes: 9 nodes need 2.
    size_t bytes = (terrain_node_count(t->levels) + 7) / 8;
    long lod_triangles = 0, full_triangles = 0;
    double lod = 0, full = 0;
    for (auto _ : state) {
        // The counts start again in each iteration and so report one view, while the times add up
        // and are divided by the iterations later.
        lod_triangles = 0;
        auto start = std::chrono::steady_clock::now();
        // The marking must be redone each time, because the full-resolution half below overwrites
        // split_bits.
        mark_terrain_mesh(t);
        terrain_fan_sink sink = {count_fan, &lod_triangles};
        walk_terrain_node(t, 0, 0, 0, &sink);
        lod += seconds_since(start);

        full_triangles = 0;
        start = std::chrono::steady_clock::now();
        // With every bit set, all nodes count as split, so the loop can ask for each finest tile's
        // whole fan without a walk.
        memset(t->split_bits, 0xff, bytes);
        for (int k = 0; k < tiles; k++) {
            for (int j = 0; j < tiles; j++)
                count_fan(t, t->levels, j, k, 1, 9, 0, &full_triangles);
        }
        full += seconds_since(start);
    }
    double n = (double)state.iterations();
    state.counters["lod_triangles"] = (double)lod_triangles;
    state.counters["full_triangles"] = (double)full_triangles;
    state.counters["lod_us"] = lod / n * 1e6;
    state.counters["full_us"] = full / n * 1e6;
    state.counters["ratio"] = lod / full;
}

void lod_step_beside_whole_pass(benchmark::State& state)
{
    terrain_data* t = lod_ground();
    double step = 0, pass = 0;
    long steps = 0;
    for (auto _ : state) {
        // Raised once per iteration, so the values are out of date when the budgeted step begins.
        // The whole pass follows in the same generation.
        t->heights_generation++;
        auto start = std::chrono::steady_clock::now();
        update_lod_values(t, 8000);
        step += seconds_since(start);
        steps++;
        start = std::chrono::steady_clock::now();
        update_lod_values(t, INT_MAX);
        pass += seconds_since(start);
    }
    state.counters["step_us"] = step / (double)steps * 1e6;
    state.counters["pass_us"] = pass / (double)steps * 1e6;
    state.counters["ratio"] = step / pass;
}

} // namespace

BENCHMARK(view_mesh_beside_full_mesh);
BENCHMARK(lod_step_beside_whole_pass);
