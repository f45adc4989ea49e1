// Software ground textures composed with the SIMD row routines beside the plain ones, in the
// same run, over the sample track's ground with stand-in tile and decal images; "ratio" is the
// SIMD time over the plain time (below 1 is faster). Arguments: tiles per texture side.
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/sample_ground_bench.h"
#include "resources/mip_chain.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_compose.h"
#include "terrain/ground_spans.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<unsigned char> noise_chain(int w, int h, std::mt19937* random, bool alpha_ramp)
{
    std::vector<unsigned char> chain(4 * mip_chain_pixels(w, h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned char* t = &chain[4 * ((size_t)y * w + x)];
            for (int c = 0; c < 3; c++)
                t[c] = (unsigned char)((*random)() & 255);
            t[3] = alpha_ramp ? (unsigned char)(255 * x / (w - 1)) : 255;
        }
    }
    build_rgba_mip_chain(chain.data(), w, h);
    return chain;
}

// The sample ground with a 256-texel software back end.
terrain_data* set_up_ground()
{
    static std::vector<std::vector<unsigned char>> images;
    terrain_data* t = sample_ground();
    t->back_end = 1;
    t->ground_texture_size = max_composed_texture_size;
    std::mt19937 random(11);
    for (int type = 0; type < t->tile_type_count; type++) {
        images.push_back(noise_chain(64, 64, &random, false));
        t->tile_pixels[type] = images.back().data();
        t->tile_widths[type] = 64;
        t->tile_heights[type] = 64;
    }
    decal* decals = (decal*)t->decals.items;
    for (int k = 0; decals && k < t->decals.count; k++) {
        images.push_back(noise_chain(128, 32, &random, true));
        decals[k].pixels = images.back().data();
        decals[k].width = 128;
        decals[k].height = 32;
    }
    index_decals(t);
    return t;
}

void simd_composition_beside_plain(benchmark::State& state)
{
    static terrain_data* t = set_up_ground();
    int n = (int)state.range(0);
    // An area under the start line decal.
    int x = (79 / n) * n, z = (49 / n) * n;
    double simd = 0, plain = 0;
    for (auto _ : state) {
        use_mmx = 1;
        auto start = std::chrono::steady_clock::now();
        compose_ground_texture(t, x, z, n);
        simd += seconds_since(start);
        benchmark::DoNotOptimize(t->pixel_buffer[0]);

        use_mmx = 0;
        start = std::chrono::steady_clock::now();
        compose_ground_texture(t, x, z, n);
        plain += seconds_since(start);
        benchmark::DoNotOptimize(t->pixel_buffer[0]);
    }
    double texels =
        (double)t->ground_texture_size * t->ground_texture_size * (double)state.iterations();
    state.counters["simd_ns/texel"] = simd / texels * 1e9;
    state.counters["plain_ns/texel"] = plain / texels * 1e9;
    state.counters["ratio"] = simd / plain;
}

} // namespace

BENCHMARK(simd_composition_beside_plain)->Arg(64)->Arg(8)->Arg(1);
