// RIPEMD-160 throughput of our code beside OpenSSL's on the same buffer in the same run;
// "ratio" is our time over OpenSSL's (below 1 is faster).
#include "resources/ripemd160.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

#ifdef TARNEL_HAVE_OPENSSL
// Has to come before the OpenSSL header: it selects an older API level, at which RIPEMD160 is
// declared without a deprecation warning.
#define OPENSSL_API_COMPAT 0x10100000L
#include <openssl/ripemd.h>
#endif

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ripemd160_beside_openssl(benchmark::State& state)
{
    std::vector<unsigned char> buffer(size_t(state.range(0)));
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = (unsigned char)(i * 131 + 7);
    // The reference stays zero in a build without OpenSSL, and the test after the loop then leaves
    // out its counters and the division.
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Setup and padding are timed too, as OpenSSL's one-shot call includes both. They weigh
        // most at 64 bytes, where the padding adds a second 64-byte block to hash.
        ripemd160_state hash;
        ripemd160_init(&hash);
        ripemd160_update(&hash, buffer.data(), int(buffer.size()));
        ripemd160_final(&hash);
        benchmark::DoNotOptimize(hash.digest);
        ours += seconds_since(start);
#ifdef TARNEL_HAVE_OPENSSL
        start = std::chrono::steady_clock::now();
        unsigned char digest[RIPEMD160_DIGEST_LENGTH];
        RIPEMD160(buffer.data(), buffer.size(), digest);
        benchmark::DoNotOptimize(digest);
        reference += seconds_since(start);
#endif
    }
    // Both sides hash this same total, so the ratio of times needs no scaling: 2 s against 2.5 s
    // gives 0.8.
    double bytes = double(buffer.size()) * double(state.iterations());
    state.counters["ours_MB/s"] = bytes / ours / 1e6;
    if (reference > 0) {
        state.counters["openssl_MB/s"] = bytes / reference / 1e6;
        state.counters["ratio"] = ours / reference;
    }
}

} // namespace

BENCHMARK(ripemd160_beside_openssl)->Arg(64)->Arg(4096)->Arg(1 << 20);
