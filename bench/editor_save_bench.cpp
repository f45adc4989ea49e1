// The editor's Save of the sample track (ten files written beside their targets, compared and
// put in place, the changed ones keeping a backup) beside zlib deflating the same bytes once at
// its default level; "ratio" is the save's time over the deflate's.
#include "editor/editor.h"
#include "editor/editor_save.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_loader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The saved files' bytes one after the other; the numbered backups are removed.
std::string saved_bytes(const std::filesystem::path& folder)
{
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".~") != std::string::npos) {
            std::filesystem::remove(entry.path());
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

void save_beside_deflate(benchmark::State& state)
{
    std::filesystem::path home = std::filesystem::temp_directory_path() / "tarnel_save_bench";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
    reset_file_index();
    reset_data_folders();
    active_terrain = &terrain_record;
    editor_enabled = 1;
    track_folder = "tracks/riverside";
    if (!load_track()) {
        state.SkipWithError("the sample track did not load");
        return;
    }
    std::filesystem::path folder = home / "Tarnel" / "tracks" / "riverside";
    save_edited_track();
    std::string bytes = saved_bytes(folder);
    std::vector<unsigned char> packed(compressBound(bytes.size()));

    double save = 0, deflate = 0;
    for (auto _ : state) {
        // Every save replaces the heights' picture.
        terrain_record.heights[state.iterations() % terrain_record.dim] += 0.5f;
        auto start = std::chrono::steady_clock::now();
        if (!save_edited_track())
            state.SkipWithError("the save failed");
        save += seconds_since(start);
        start = std::chrono::steady_clock::now();
        uLongf size = packed.size();
        compress2(
            packed.data(), &size, (const Bytef*)bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION);
        deflate += seconds_since(start);
        benchmark::DoNotOptimize(packed.data());
        state.PauseTiming();
        saved_bytes(folder);
        state.ResumeTiming();
    }
    double n = double(state.iterations());
    state.counters["save_ms"] = save / n * 1e3;
    state.counters["deflate_ms"] = deflate / n * 1e3;
    state.counters["ratio"] = save / deflate;
    state.counters["bytes"] = (double)bytes.size();
    free_track();
    std::filesystem::remove_all(home);
}

} // namespace

BENCHMARK(save_beside_deflate)->Unit(benchmark::kMillisecond);
