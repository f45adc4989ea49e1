// Engine sound synthesis heard through the readback driver: the waveform's period follows the
// engine speed, and the voice's rate, volume and pan follow the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bike/engine_sound.h"
#include "bike/engine_synthesis.h"
#include "bike/sound_listener.h"
#include "platform/mixer.h"
#include "platform/options.h"
#include "platform/sound.h"
#include "support/bare_rider.h"
#include "support/data_folders_fixture.h"

namespace {

// Runs the synthesis against a sound output whose mixed blocks can be read back in memory, then
// measures what comes out. A test loads a sound for a bare rider, calls synthesize_engine_sound
// once per frame and reads blocks, or looks directly at the mixer voice. Sound, output and camera
// are globals, so the fixture resets the camera and opens the output before each test, and
// afterwards frees the voice before it closes the output.
constexpr int capture_rate = 88320;
// One block is a tick of 1/128 s: 690 x 128 = 88320.
constexpr int block_samples = 690;

engine_sound sound;

struct synthesis : testing::Test {
    void SetUp() override
    {
        use_test_folders(); // no profiles: the class templates and built-in tables
        options_text = "";
        game_sound = open_sound_readback(nullptr, capture_rate, block_samples);
        ASSERT_NE(game_sound, nullptr);
        // An earlier test may have moved the camera. The identity rotation makes it look along -z
        // with +x to its right, as the pan cases below assume.
        for (float& v : camera_rotation)
            v = 0;
        camera_rotation[0] = camera_rotation[4] = camera_rotation[8] = 1;
        for (int i = 0; i < 3; ++i)
            camera_position[i] = camera_velocity[i] = 0;
    }

    void TearDown() override
    {
        // The voice belongs to the open output, so it goes first. Both checks are needed because a
        // test can end before either exists.
        if (sound.voice)
            sound_free(sound.voice);
        sound.voice = nullptr;
        if (game_sound)
            close_sound(game_sound);
        game_sound = nullptr;
        options_text = nullptr;
    }

    // Gives a view of the mixer's own voice, so rate, volume and pan can be compared without
    // decoding samples. Call it only while sound.voice is set.
    const mixer_voice* voice() const { return reinterpret_cast<const mixer_voice*>(sound.voice); }
};

// Frames of two ticks each: synthesise, then read back the ticks; the left channel, centred.
std::vector<float> play(rider_state* rider, float seconds)
{
    std::vector<float> left;
    // 64 frames of two ticks make one second, so 1.5 s gives 96 frames, 192 blocks and 132480
    // samples.
    int frames = int(seconds * 64);
    for (int f = 0; f < frames; ++f) {
        // Synthesis comes before the reads so that the mixer has new samples for both ticks.
        synthesize_engine_sound(rider, &sound, 0, 1.0f);
        for (int t = 0; t < 2; ++t) {
            // A block interleaves left and right as unsigned bytes with silence at 128, hence the
            // step of two and the subtraction.
            const uint8_t* block = sound_read_back(game_sound);
            for (int k = 0; k < block_samples; ++k)
                left.push_back(float(block[k * 2]) - 128.0f);
        }
    }
    return left;
}

// The lag between low and high with the strongest normalised autocorrelation.
int strongest_lag(const std::vector<float>& x, size_t from, int low, int high)
{
    int best = low;
    // A correlation is never below -1, so the first lag always replaces this start value.
    double best_r = -2;
    // Every lag is compared over the same n samples, and x[i + high] stays inside the vector. from
    // + high must be less than x.size(), or the unsigned subtraction wraps.
    size_t n = x.size() - from - size_t(high);
    for (int lag = low; lag <= high; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = from; i < from + n; ++i) {
            xy += double(x[i]) * x[i + size_t(lag)];
            xx += double(x[i]) * x[i];
            yy += double(x[i + size_t(lag)]) * x[i + size_t(lag)];
        }
        // The small term avoids dividing zero by zero when the signal is silent.
        double r = xy / std::sqrt(xx * yy + 1e-9);
        // On a tie the shorter lag is kept.
        if (r > best_r) {
            best_r = r;
            best = lag;
        }
    }
    return best;
}

TEST_F(synthesis, waveform_period_follows_the_engine_speed)
{
    struct Case {
        const char* engine_class;
        float rpm;
        float firings;
    } cases[] = {
        {"250", 6000, 1.0f}, {"250", 3500, 1.0f}, {"450f", 6000, 0.5f}, {"450f", 9000, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.engine_class << " at " << c.rpm << " rpm");
        bare_rider rider(c.engine_class);
        camera_position[0] = 1; // a foot away: full volume, no Doppler shift
        // Engine speed is in radians per second: 6000 rpm / 9.5493 = 628.3.
        rider.rider->engine_speed = c.rpm / 9.549296585513721f;
        load_engine_sound(&sound, rider.rider.get(), "bikes/none.png");
        ASSERT_NE(sound.voice, nullptr);
        std::vector<float> left = play(rider.rider.get(), 1.5f);
        // Samples per firing: 88320 x 60 / 6000 = 883.2 for the 250, and twice that for the 450f,
        // which fires every other revolution.
        double period = capture_rate * 60.0 / (c.rpm * c.firings);
        // Uses only the second half, after the start has settled. The range of 0.8 to 1.25 periods
        // leaves out half and double the period, where a periodic signal could match too.
        int lag = strongest_lag(left, left.size() / 2, int(period * 0.8), int(period * 1.25));
        EXPECT_NEAR(lag, period, period * 0.01);
        EXPECT_NEAR(sound.cycle_frequency, c.rpm * c.firings / 60, 0.01);
        // Each case returns its voice before the next load; clearing the pointer keeps TearDown
        // from freeing it again.
        sound_free(sound.voice);
        sound.voice = nullptr;
    }
}

TEST_F(synthesis, stopped_engine_cycles_at_the_minimum_rpm)
{
    bare_rider rider("450f");
    load_engine_sound(&sound, rider.rider.get(), "bikes/none.png");
    play(rider.rider.get(), 0.25f);
    // The frequency starts at 10 Hz, so it has to come down to the floor of 1000 rpm within the
    // quarter second.
    EXPECT_NEAR(sound.cycle_frequency, 1000 * 0.5f / 60, 1e-3); // 8.33 Hz
}

TEST_F(synthesis, doppler_distance_and_pan_follow_the_camera)
{
    // Expected values follow from the distance d and 1140.63 ft/s. The level is 32767 x volume /
    // (1 + (d - 1) / 48), with d at least 1 and the result capped at 32767. An approaching bike
    // divides the rate, 44100 / 0.9 = 49000, while an approaching camera multiplies it, 44100 x
    // 1.1 = 48510. At supersonic speed it stops at an eighth, 5512. Pan is the sideways share of
    // the distance: -6 / 10 x 32767 = -19660.
    struct Case {
        float bike[3], bike_velocity[3], camera_velocity[3];
        float volume;
        int rate, level, pan;
    } cases[] = {
        // 10 ft to the camera's left: 1 + 9 / 48 = 1.1875 attenuation, all on the left.
        {{-10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, 44100, 27593, -32767},
        {{-10, 0, 0}, {114.063f, 0, 0}, {0, 0, 0}, 1.0f, 49000, 27593, -32767},  // coming closer
        {{-10, 0, 0}, {-114.063f, 0, 0}, {0, 0, 0}, 1.0f, 40090, 27593, -32767}, // going away
        {{-10, 0, 0}, {0, 0, 0}, {-114.063f, 0, 0}, 1.0f, 48510, 27593,
            -32767},                                                       // the camera closing in
        {{-10, 0, 0}, {5000, 0, 0}, {0, 0, 0}, 1.0f, 5512, 27593, -32767}, // faster than sound
        {{10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, 44100, 27593, 32767},     // on the right
        {{-6, 0, -8}, {0, 0, 0}, {0, 0, 0}, 1.0f, 44100, 27593, -19660},   // front left
        {{0, 0, -49}, {0, 0, 0}, {0, 0, 0}, 1.0f, 44100, 16383, 0},   // 49 ft ahead: half volume
        {{0, 0, -0.5f}, {0, 0, 0}, {0, 0, 0}, 0.5f, 44100, 16383, 0}, // within a foot
        {{0, 0, -97}, {0, 0, 0}, {0, 0, 0}, 1.0f, 44100, 10922, 0},
        {{0, 0, -10}, {0, 0, 0}, {0, 0, 0}, 0.0f, 44100, 0, 0},
        {{0, 0, -10}, {0, 0, 0}, {0, 0, 0}, 9.0f, 44100, 32767, 0},
        {{0.01f, 0, 0}, {300, 0, 0}, {0, 0, 0}, 1.0f, 44100, 32767, 0}, // at the camera
    };
    bare_rider rider("250");
    load_engine_sound(&sound, rider.rider.get(), "bikes/none.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "bike at " << c.bike[0] << " " << c.bike[2] << " velocity " << c.bike_velocity[0]);
        // Position and velocity are read from the physics body, so the case is set there; the
        // camera stays at the origin.
        dBodySetPosition(rider.rider->frame, c.bike[0], c.bike[1], c.bike[2]);
        dBodySetLinearVel(
            rider.rider->frame, c.bike_velocity[0], c.bike_velocity[1], c.bike_velocity[2]);
        for (int i = 0; i < 3; ++i)
            camera_velocity[i] = c.camera_velocity[i];
        synthesize_engine_sound(rider.rider.get(), &sound, 0, c.volume);
        EXPECT_EQ(voice()->rate, c.rate);
        EXPECT_EQ(voice()->volume, c.level);
        int pan = std::clamp(c.pan, -0x8000, 0x7fff);
        EXPECT_EQ(voice()->pan, pan);
    }
}

TEST_F(synthesis, nothing_to_write_when_the_lead_is_full)
{
    bare_rider rider("250");
    load_engine_sound(&sound, rider.rider.get(), "bikes/none.png");
    play(rider.rider.get(), 0.5f);
    int position = sound_get_position(sound.voice);
    // Pretends that 4410 samples, 0.1 s at 44100 Hz, are already waiting ahead of the play
    // position in the 32768-sample ring.
    sound.write_position = (position + 4410) % 32768;
    int cycles = sound.cycle_count;
    // Moves the camera 49 ft from the bike, which halves the volume. The last check thus proves
    // that the voice is still updated when no samples are written.
    camera_position[2] = 49;
    synthesize_engine_sound(rider.rider.get(), &sound, 0, 1.0f);
    EXPECT_EQ(sound.write_position, (position + 4410) % 32768);
    EXPECT_EQ(sound.cycle_count, cycles);
    EXPECT_EQ(voice()->volume, 16383);
}

TEST_F(synthesis, muted_rider_stays_silent_but_advances)
{
    bare_rider rider("250");
    // 700 rad/s is about 6685 rpm, or 111 firings a second.
    rider.rider->engine_speed = 700;
    load_engine_sound(&sound, rider.rider.get(), "bikes/none.png");
    int written = 0;
    for (int f = 0; f < 40; ++f) {
        int before = sound.write_position;
        synthesize_engine_sound(rider.rider.get(), &sound, 0, 0.0f);
        // The modulo counts correctly across the ring's end: from 32700 to 100 is 168 samples. It
        // holds while one call writes less than a full ring.
        written += (sound.write_position - before + 32768) % 32768;
        const uint8_t* block = sound_read_back(game_sound);
        // Covers both channels, so each byte of the block must be at the silent level.
        for (int k = 0; k < block_samples * 2; ++k)
            ASSERT_EQ(block[k], 128);
    }
    EXPECT_GT(written, 0);
    // Forty blocks last 0.31 s, about 35 cycles at full speed, so 10 is a loose lower bound.
    EXPECT_GT(sound.cycle_count, 10);
}

} // namespace
