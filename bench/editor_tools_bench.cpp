// The editor's per-tick tools on the sample track. "brush_ms" is one application of each
// brush mode and of Snap at the panel's defaults (Zoom 1, Radius 64 in a 768-pixel window, Strength 3)
// beside the 1/128 s tick it must fit into; Smooth's running disc sum beside a disc mean from
// row prefix sums over the same samples; an 'X' (delete_decals over the brush radius) among
// 10,000 decals beside index_decals of the same list.
#include "editor/decal_tools.h"
#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradient_editing.h"
#include "editor/height_brushes.h"
#include "editor/undo_ring.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_files.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double tick_ms = 1000.0 / 128.0;
constexpr int window_height = 768;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sample track's terrain as read, with the editor set up on it: each case edits ground of
// its own, whatever cases ran before.
bool load_sample_track()
{
    // The terrain and the editor state outlive a case, so what the last case left is dropped
    // first, the editor before the terrain it was set up on. The first case makes both calls too,
    // before it has loaded anything.
    free_editor();
    free_terrain(&terrain_record);
    if (!load_terrain(&terrain_record, TARNEL_DATA_DIR "/tracks/riverside", 1))
        return false;
    active_terrain = &terrain_record;
    init_editor(nullptr, &terrain_record);
    return true;
}

// Ground length under one window pixel. The zoom slider is an exponent: at Zoom 1 the world spans
// 2 * 768 = 1536 pixels, so a radius of 64 pixels is a twenty-fourth of world_size.
float world_per_pixel()
{
    return terrain_record.world_size / (exp2f((float)zoom_slider.value) * window_height);
}

void brush_beside_tick(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("no sample track");
        return;
    }
    int mode = (int)state.range(0);
    float c = terrain_record.world_size * 0.5f;
    new_gradient(c - 25, c);
    float radius = (float)radius_slider.value * world_per_pixel();
    float core = radius * (float)focus_slider.value;
    double spent = 0;
    // The strokes land on the same centre, so each works on ground the earlier ones have edited.
    // The commit between them stays out of both spent and the library's own time.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (mode == mode_snap)
            snap_height_block(c, c);
        else
            apply_height_brush(mode, c, c, c, c, radius, core);
        spent += seconds_since(start);
        state.PauseTiming();
        commit_height_edit();
        state.ResumeTiming();
    }
    double ms = spent / (double)state.iterations() * 1e3;
    state.counters["brush_ms"] = ms;
    state.counters["tick_ms"] = tick_ms;
    // A tick is 7.8125 ms, so a brush that takes 1.5625 ms shows a share of 0.2.
    state.counters["tick_share"] = ms / tick_ms;
    // The mode is also the index into mode_buttons, so the registered range must stay inside that
    // table.
    state.SetLabel(mode_buttons[mode].label);
}

// The disc mean of one sample from row prefix sums of the height copy (edges clamped).
double prefix_disc_mean(const std::vector<std::vector<double>>& prefix, const std::vector<int>& w,
    int dim, int j, int i)
{
    int reach = (int)w.size();
    double sum = 0;
    int count = 0;
    for (int k = -(reach - 1); k <= reach - 1; k++) {
        // Rows past the edge repeat the edge row, while w gives the half width for the unclamped
        // distance k. The column j has no such clamp and must lie in the grid.
        int row = std::min(std::max(i + k, 0), dim - 1), half = w[k < 0 ? -k : k];
        int lo = j - half, hi = j + half;
        // Columns outside the grid repeat the edge sample.
        int inner_lo = std::max(lo, 0), inner_hi = std::min(hi, dim - 1);
        // p[n] is the sum of the row's first n samples, so a run of columns costs one subtraction
        // whatever its width.
        const std::vector<double>& p = prefix[row];
        sum += p[inner_hi + 1] - p[inner_lo];
        // With j = 1 and half = 3 the run is -2 to 4: columns 0 to 4 come from the subtraction and
        // sample 0, which is p[1] - p[0], is added twice more.
        sum += (double)(inner_lo - lo) * (p[1] - p[0]) +
            (double)(hi - inner_hi) * (p[dim] - p[dim - 1]);
        // Repeated samples count as well, so the divisor is the same at the edge as in the middle.
        count += 2 * half + 1;
    }
    return sum / count;
}

void smooth_beside_prefix_sums(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("no sample track");
        return;
    }
    double strength = strength_slider.value;
    // The slider is shared with the other cases, so its value is put back at the end; the early
    // return above comes before the change.
    strength_slider.value = (double)state.range(0);
    int reach = (int)exp2f((float)strength_slider.value);
    int dim = terrain_record.dim;
    float c = terrain_record.world_size * 0.5f, spacing = terrain_record.sample_spacing;
    float radius = (float)radius_slider.value * world_per_pixel();
    std::vector<int> w;
    // Half widths of the disc by row distance. Strength 3 gives reach 8, with w[0] = 8 and w[7] =
    // 3, the root of 15 cut down.
    for (int k = 0; k < reach; k++)
        w.push_back((int)std::sqrt((float)(reach * reach - k * k)));
    double smooth = 0, reference = 0, checksum = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        apply_height_brush(mode_smooth, c, c, c, c, radius, radius * 0.5f);
        smooth += seconds_since(start);
        start = std::chrono::steady_clock::now();
        // The reference pays for allocating and filling the sums of the whole grid in each pass,
        // not just for the rows under the brush. Entry 0 of a row stays zero, hence dim + 1
        // entries.
        std::vector<std::vector<double>> prefix(dim, std::vector<double>(dim + 1));
        for (int i = 0; i < dim; i++)
            for (int j = 0; j < dim; j++)
                prefix[i][j + 1] = prefix[i][j] + editor.height_copy[(size_t)i * dim + j];
        // The centre lies on the grid's diagonal, so one pair of bounds serves both rows and
        // columns.
        int x0 = (int)std::floor((c - radius) / spacing),
            x1 = (int)std::ceil((c + radius) / spacing);
        for (int i = x0; i <= x1; i++)
            for (int j = x0; j <= x1; j++)
                if (std::hypot(j * spacing - c, i * spacing - c) < radius)
                    checksum += prefix_disc_mean(prefix, w, dim, j, i);
        reference += seconds_since(start);
        state.PauseTiming();
        commit_height_edit();
        state.ResumeTiming();
    }
    // The means are written nowhere; using their sum keeps the compiler from dropping the
    // reference loop.
    benchmark::DoNotOptimize(checksum);
    double n = (double)state.iterations();
    state.counters["smooth_ms"] = smooth / n * 1e3;
    state.counters["prefix_sum_ms"] = reference / n * 1e3;
    state.counters["ratio"] = smooth / reference;
    strength_slider.value = strength;
}

void delete_beside_index(benchmark::State& state)
{
    if (!load_sample_track()) {
        state.SkipWithError("no sample track");
        return;
    }
    terrain_data* t = &terrain_record;
    // The fixed seed gives the same decals in each call, so runs of one build delete from the same
    // list.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(0, t->world_size);
    std::vector<decal> made;
    for (int k = 0; k < 10000; k++) {
        decal d = {};
        d.x = place(random);
        d.z = place(random);
        d.size = 3;
        d.aspect = 1;
        d.cos_angle = 1;
        made.push_back(d);
    }
    float c = t->world_size * 0.5f;
    float radius = (float)radius_slider.value * world_per_pixel();
    double remove = 0, index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting shortens the list, so it is refilled from made and indexed again before the
        // clock starts. The current decal and the selection are cleared too, so nothing carries
        // over from the pass before.
        t->decals.count = 0;
        for (const decal& d : made)
            array_append(&t->decals, &d);
        index_decals(t);
        editor.current_decal = 0;
        editor.decal_selection.count = 0;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        delete_decals(c, c, radius);
        remove += seconds_since(start);
        start = std::chrono::steady_clock::now();
        // This rebuild works on the list as delete_decals left it.
        index_decals(t);
        index += seconds_since(start);
    }
    double n = (double)state.iterations();
    state.counters["delete_ms"] = remove / n * 1e3;
    state.counters["index_decals_ms"] = index / n * 1e3;
    state.counters["ratio"] = remove / index;
}

} // namespace

// DenseRange includes both ends, so this registers nine modes, 0 to 8.
BENCHMARK(brush_beside_tick)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(smooth_beside_prefix_sums)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(delete_beside_index)->Unit(benchmark::kMillisecond);
