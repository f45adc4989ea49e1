// The software mixer per output sample at 1, 16 and 160 playing voices, mixed through the
// readback driver at the capture rate; "x_real_time" is audio seconds mixed per second taken.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/sound.h"

namespace {

// One block is 690 / 88320 = 1/128 s of sound, so a read has to finish within about 7.8 ms to keep
// up with playback.
constexpr int capture_rate = 88320;
constexpr int block_samples = 690;

void mix_voices(benchmark::State& state)
{
    sound_output* output = open_sound_readback(nullptr, capture_rate, block_samples);
    if (!output) {
        state.SkipWithError("readback output did not open");
        return;
    }
    // Unsigned 8-bit samples centred on 128, swinging between 28 and 228. At a rate of 40000 the
    // wave lasts about 0.8 s, so the voices are looped to keep playing through the run.
    std::vector<uint8_t> wave(32768);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = static_cast<uint8_t>(128 + std::lround(100 * std::sin(double(i) * 0.03)));
    std::vector<sound_voice*> voices;
    for (int i = 0; i < state.range(0); i++) {
        sound_voice* voice = sound_create(output, int(wave.size()), wave.data(), 0);
        sound_set_loop(voice, 1);
        sound_set_rate(voice, 40000 + 97 * i); // engine-like rates, with fractions
        // Even at 160 voices the last volume is 32767 - 150 * 159 = 8917, still above zero, and
        // the last pan is 30832, still within 16 bits.
        sound_set_volume(voice, 0x7fff - 150 * i);
        sound_set_pan(voice, -0x8000 + 400 * i);
        sound_play(voice);
        voices.push_back(voice);
    }
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sound_read_back(output));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Each pass reads one block, so passes times 690 gives the samples mixed.
    double samples = double(state.iterations()) * block_samples;
    state.counters["ns_per_sample"] = seconds / samples * 1e9;
    state.counters["real_time_ns_per_sample"] = 1e9 / capture_rate;
    state.counters["x_real_time"] = samples / capture_rate / seconds;
    for (sound_voice* voice : voices)
        sound_free(voice);
    close_sound(output);
}

} // namespace

BENCHMARK(mix_voices)->Arg(1)->Arg(16)->Arg(160);
