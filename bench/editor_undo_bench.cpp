// The editor's commit and undo of a height edit beside a memcpy of one whole snapshot (the
// heights and shading of every sample), the copy a ring of full snapshots would make per
// commit. Arguments: the terrain's level count and the stroke's side in samples (0: the whole
// grid). "commit_ratio" and "undo_ratio" are their times over the memcpy's.
#include "editor/editor.h"
#include "terrain/terrain_data.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::unique_ptr<terrain_data> make_terrain(int levels)
{
    auto t = std::make_unique<terrain_data>();
    reset_terrain(t.get());
    int n = 1 << levels;
    t->levels = levels;
    t->dim = 2 * n + 1;
    t->sample_spacing = 1.5f;
    t->world_size = 2.0f * n * t->sample_spacing;
    size_t samples = (size_t)t->dim * t->dim;
    t->heights = (float*)calloc(samples, sizeof(float));
    t->shading = (unsigned char*)calloc(samples, 3);
    t->tile_map = (unsigned char*)calloc((size_t)n * n, 1);
    t->tile_type_count = 1;
    return t;
}

void commit_and_undo_beside_memcpy(benchmark::State& state)
{
    std::unique_ptr<terrain_data> t = make_terrain((int)state.range(0));
    init_editor(nullptr, t.get());
    int dim = t->dim;
    int side = state.range(1) > 0 ? (int)state.range(1) : dim;
    int first = (dim - side) / 2;
    size_t snapshot_bytes = (size_t)dim * dim * (sizeof(float) + 3);
    std::vector<unsigned char> from(snapshot_bytes, 1), to(snapshot_bytes);
    double commit = 0, undo = 0, copy = 0;
    for (auto _ : state) {
        for (int z = first; z < first + side; z++) {
            for (int x = first; x < first + side; x++) {
                size_t k = (size_t)dim * z + x;
                t->heights[k] += 1.0f;
                t->shading[3 * k]++;
            }
        }
        editor.edit_pending = 1;
        auto start = std::chrono::steady_clock::now();
        commit_height_edit();
        commit += seconds_since(start);
        start = std::chrono::steady_clock::now();
        undo_height_edit();
        undo += seconds_since(start);
        start = std::chrono::steady_clock::now();
        memcpy(to.data(), from.data(), snapshot_bytes);
        copy += seconds_since(start);
        benchmark::DoNotOptimize(to.data());
    }
    double n = double(state.iterations());
    state.counters["commit_ms"] = commit / n * 1e3;
    state.counters["undo_ms"] = undo / n * 1e3;
    state.counters["memcpy_ms"] = copy / n * 1e3;
    state.counters["commit_ratio"] = commit / copy;
    state.counters["undo_ratio"] = undo / copy;
    free_editor();
    free_terrain(t.get());
}

} // namespace

// The sample track's size and one of 2049 samples a side; a brush-sized stroke and the whole grid.
BENCHMARK(commit_and_undo_beside_memcpy)
    ->Args({8, 64})
    ->Args({8, 0})
    ->Args({10, 64})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond);
