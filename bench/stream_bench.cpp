// The stream layer beside the system's tools in the same run; "ratio" is our time over the
// reference's (below 1 is faster): reading a large .gz file beside zcat of the same file, and
// stream_scanf over a large number file beside an fgets and sscanf loop.
#include "resources/data_folders.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder of this run for the files, also used as the only search folders, so that the
// first open indexes nothing of the user's.
std::string bench_folder()
{
    static std::string folder;
    if (folder.empty()) {
        // mkdtemp writes the folder's real name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tarnel_stream_bench_XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("ZR_HOME", folder.c_str(), 1);
        // A lambda given to atexit cannot capture, so it gets the path by calling bench_folder
        // again. The static string was constructed before this registration, so it is destroyed
        // after the handler has run.
        atexit([] { system(("rm -rf '" + bench_folder() + "'").c_str()); });
    }
    return folder;
}

void write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Text of words and numbers, compressing like real data files.
std::string text_bytes(size_t n)
{
    std::string bytes(n, 0);
    unsigned x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The high bits are used because the low bits of such a generator repeat after short
        // periods. Of 40 values, 0 to 25 give letters, 26 to 35 spaces, 36 to 38 the digits 6 to
        // 8, and 39 a newline, so a line averages 40 characters with its newline.
        unsigned r = (x >> 16) % 40;
        bytes[i] = r < 26 ? char('a' + r) : r < 36 ? ' ' : r < 39 ? char('0' + r % 10) : '\n';
    }
    return bytes;
}

void gz_read_beside_zcat(benchmark::State& state)
{
    std::string plain = bench_folder() + "/large.txt";
    static bool made = false;
    // The library may call this function several times while it settles on an iteration count; the
    // flag keeps the 16777216 bytes from being written and compressed again.
    if (!made) {
        write_file(plain, text_bytes(16 << 20));
        system(("gzip -f '" + plain + "'").c_str());
        made = true;
    }
    std::string command = "zcat '" + plain + ".gz'";
    std::vector<char> buffer(65536);
    double ours = 0, reference = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // gzip has replaced large.txt by large.txt.gz, yet the plain name is opened: the bench
        // relies on the stream layer finding the compressed file.
        stream* s = stream_open(plain.c_str(), "rb");
        int got;
        while (s && (got = stream_read(s, buffer.data(), (uint32_t)buffer.size())) > 0)
            bytes += (size_t)got;
        stream_close(s);
        ours += seconds_since(start);

        start = std::chrono::steady_clock::now();
        // The reference time includes starting a shell and zcat, as well as passing the data
        // through the pipe.
        FILE* pipe = popen(command.c_str(), "r");
        while (pipe && fread(buffer.data(), 1, buffer.size(), pipe) > 0) {}
        if (pipe)
            pclose(pipe);
        reference += seconds_since(start);
    }
    // Only our loop counts bytes, and the same total serves for zcat, which unpacks the same file
    // in each iteration.
    state.counters["ours_MB/s"] = double(bytes) / ours / 1e6;
    state.counters["zcat_MB/s"] = double(bytes) / reference / 1e6;
    state.counters["ratio"] = ours / reference;
}

void scanf_beside_sscanf(benchmark::State& state)
{
    std::string path = bench_folder() + "/numbers.txt";
    const int lines = 200000;
    static bool made = false;
    if (!made) {
        std::string text;
        unsigned x = 777;
        char line[96];
        for (int i = 0; i < lines; i++) {
            x = x * 1103515245u + 12345u;
            // The three fields cover both signs: the integer runs from -4000000 to 12777215, the
            // second from 0 to about 14285.7, and the third from -1220 to zero.
            snprintf(line, sizeof line, "%d %.4f %.3f\n", (int)(x >> 8) - 4000000,
                (double)(x % 100000) / 7.0, -(double)(x % 977) * 1.25);
            text += line;
        }
        write_file(path, text);
        made = true;
    }
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        stream* s = stream_open(path.c_str(), "rb");
        int n;
        float a, b;
        int count = 0;
        // End of file gives fewer than three conversions, which ends the loop.
        while (s && stream_scanf(s, "%d %f %f", &n, &a, &b) == 3)
            count++;
        stream_close(s);
        benchmark::DoNotOptimize(count);
        ours += seconds_since(start);

        start = std::chrono::steady_clock::now();
        FILE* file = fopen(path.c_str(), "rb");
        char line[128];
        count = 0;
        // The lines were written through a 96-byte buffer, so 128 bytes hold a whole line and
        // fgets does not split one.
        while (file && fgets(line, sizeof line, file) && sscanf(line, "%d %f %f", &n, &a, &b) == 3)
            count++;
        if (file)
            fclose(file);
        benchmark::DoNotOptimize(count);
        reference += seconds_since(start);
    }
    state.counters["ours_lines/s"] = double(lines) * double(state.iterations()) / ours;
    state.counters["sscanf_lines/s"] = double(lines) * double(state.iterations()) / reference;
    state.counters["ratio"] = ours / reference;
}

} // namespace

BENCHMARK(gz_read_beside_zcat)->Unit(benchmark::kMillisecond);
BENCHMARK(scanf_beside_sscanf)->Unit(benchmark::kMillisecond);
