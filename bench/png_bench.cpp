// read_png of a large texture beside libpng's simplified API decoding the same file to RGBA; the
// ratio is read_png's time over the reference's (read_png also builds the whole mip chain).
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/png_image.h"

namespace {

const int side = 1024;

// A texture with smooth areas and noise, written once by libpng itself.
const std::string& texture_path()
{
    // The path doubles as the "already written" mark: the first call writes the file and later
    // calls return the same string.
    static std::string path;
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() / "tarnel_png_bench.png").string();
        std::vector<unsigned char> pixels((size_t)side * side * 4);
        uint32_t noise = 12345;
        for (size_t i = 0; i < pixels.size(); i++) {
            noise = noise * 1664525 + 1013904223;
            size_t x = (i / 4) % side, y = i / 4 / side;
            // Each channel is a ramp of its own slope plus 0 to 7 of noise from the generator's
            // top three bits. At x = 80, y = 40, channel 2 gives (80 + 80) / 8 = 20 plus noise;
            // larger sums wrap in the byte.
            pixels[i] = (unsigned char)((x + y * (i % 4)) / 8 + (noise >> 29));
        }
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = side;
        image.height = side;
        image.format = PNG_FORMAT_RGBA;
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
        // Registered after the static string is constructed, so it runs before the string is
        // destroyed and can still read the path.
        std::atexit([] { std::remove(texture_path().c_str()); });
    }
    return path;
}

void decode_with_simplified_api(std::vector<unsigned char>* pixels)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, texture_path().c_str()))
        return;
    // Set after the header is read, which fills in the file's own format, and before the size is
    // taken: 1024 * 1024 * 4 bytes here.
    image.format = PNG_FORMAT_RGBA;
    pixels->resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr);
}

double seconds_per_reference_decode()
{
    // Shared by all ten decodes, so only the first has to allocate.
    std::vector<unsigned char> pixels;
    const int runs = 10;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++)
        decode_with_simplified_api(&pixels);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void read_png_texture(benchmark::State& state)
{
    // Asked for before the clock starts, which keeps generating and writing the texture out of the
    // measured time.
    const char* path = texture_path().c_str();
    auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        // Both start null, so the frees below are harmless for a pointer that read_png leaves
        // alone. The frees count towards the measured time.
        unsigned char* pixels = nullptr;
        char* text = nullptr;
        int width, height, channels;
        if (!read_png(path, &pixels, &width, &height, &channels, &text))
            state.SkipWithError("read_png failed");
        benchmark::DoNotOptimize(pixels);
        free(pixels);
        free(text);
        runs++;
    }
    double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    // Runs after our own time is taken. With 30 ms for read_png and 20 ms for this, the ratio is
    // 1.5.
    double reference = seconds_per_reference_decode();
    state.counters["ms"] = ours * 1000;
    state.counters["libpng_simplified_ms"] = reference * 1000;
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(read_png_texture)->Unit(benchmark::kMillisecond);

void libpng_simplified_texture(benchmark::State& state)
{
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        decode_with_simplified_api(&pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(libpng_simplified_texture)->Unit(benchmark::kMillisecond);

} // namespace
