// Engine sound synthesis per second of audio, for one rider on the game data's four-stroke
// table through the readback driver; "x_real_time" is audio seconds made per second taken.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <ode/ode.h>

#include "bike/engine_sound.h"
#include "bike/engine_synthesis.h"
#include "bike/rider_state.h"
#include "bike/sound_listener.h"
#include "platform/sound.h"

namespace {

engine_sound sound;

void synthesize_engine(benchmark::State& state)
{
    setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
    game_sound = open_sound_readback(nullptr, 88320, 690);
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    auto rider = std::make_unique<rider_state>();
    rider->bike.engine_class = "450f";
    rider->frame = dBodyCreate(world);
    rider->engine_speed = 7000 / 9.549296585513721f;
    camera_position[0] = 20;
    load_engine_sound(&sound, rider.get(), "bikes/none.png");

    const int lead = 4410; // what one call makes when the voice has moved on by that much
    double seconds = 0;
    for (auto _ : state) {
        sound.write_position = sound_get_position(sound.voice);
        auto start = std::chrono::steady_clock::now();
        synthesize_engine_sound(rider.get(), &sound, 0, 1.0f);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double audio = double(state.iterations()) * lead / engine_sound_rate;
    state.counters["us_per_audio_second"] = seconds / audio * 1e6;
    state.counters["real_time_us_per_audio_second"] = 1e6;
    state.counters["x_real_time"] = audio / seconds;
    sound_free(sound.voice);
    close_sound(game_sound);
    game_sound = nullptr;
    dWorldDestroy(world);
}

} // namespace

BENCHMARK(synthesize_engine);
