// Laying out and batching a console page of about 4,000 glyphs in the game's font, beside
// clearing the same batch arrays as often (the memory the batches must at least write) in the
// same run; "frame_share" is the page's layout time as a share of a 1/60 s frame.
#include "resources/bitmap_font.h"
#include "resources/text_layout.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int glyphs_flushed = 0;

void take_batch(int count, const float* vertices, const float* texture_coordinates,
    const unsigned int* indices, const float* colours)
{
    glyphs_flushed += count;
    benchmark::DoNotOptimize(vertices);
    benchmark::DoNotOptimize(texture_coordinates);
    benchmark::DoNotOptimize(indices);
    benchmark::DoNotOptimize(colours);
}

// 50 lines as the console shows them: chat with coloured names, progress lines, a table row.
std::vector<std::string> console_page()
{
    std::vector<std::string> lines;
    char line[160];
    for (int i = 0; i < 50; i++) {
        if (i % 3 == 0)
            snprintf(line, sizeof line,
                "\x1b[1;3%dmRider %02d\x1b[0m: see you at the start gate, lap %d of 20, "
                "split +%d.%03d, holeshot into the first berm, then the whoops",
                1 + i % 7, i, i % 20 + 1, i % 9, i * 37 % 1000);
        else if (i % 3 == 1)
            snprintf(line, sizeof line,
                "Loading track riverside: %3d%% of the ground textures, %d decals, lightmap "
                "built,\tflaggers placed",
                i * 2, i * 11);
        else
            snprintf(line, sizeof line,
                "%2d. %-16s %8.3f %8.3f crf450(2013) \x1b[32mbest lap\x1b[m %d points after "
                "three motos",
                i, "Tarnel rider", 61.5 + i, 62.25 + i, 100 - i);
        lines.push_back(line);
    }
    return lines;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void console_page_layout(benchmark::State& state)
{
    load_font(&main_font, TARNEL_DATA_DIR "/font.png", main_font_characters);
    std::vector<std::string> page = console_page();
    glyphs_flushed = 0;
    for (const std::string& line : page)
        batch_text(1, 1, 1, 1, line.c_str(), text_style_normal, take_batch);
    const int page_glyphs = glyphs_flushed;
    const size_t batch_bytes = size_t(page_glyphs) * (12 + 8 + 16) * sizeof(float) +
        size_t(page_glyphs) * 6 * sizeof(unsigned int);
    std::vector<unsigned char> reference_block(batch_bytes);

    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& line : page)
            batch_text(0.75f, 0.75f, 0.75f, 1, line.c_str(), text_style_normal, take_batch);
        ours += seconds_since(start);

        start = std::chrono::steady_clock::now();
        memset(reference_block.data(), 0, batch_bytes);
        benchmark::DoNotOptimize(reference_block.data());
        reference += seconds_since(start);
    }
    double n = double(state.iterations());
    state.counters["glyphs"] = page_glyphs;
    state.counters["layout_us"] = ours / n * 1e6;
    state.counters["clear_us"] = reference / n * 1e6;
    state.counters["ratio"] = ours / reference;
    state.counters["frame_share"] = ours / n * 60.0;
    free(main_font.pixels);
    main_font = {};
}

} // namespace

BENCHMARK(console_page_layout);
