// The OpenAL driver: its decibel arithmetic, and what it plays, rendered on OpenAL Soft's
// loopback device; the live output on the null backend.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/options.h"
#include "platform/sound.h"
#include "platform/sound_openal.h"
#include "support/deadline.h"

namespace {

TEST(openal_decibels, volume_and_pan_become_attenuations)
{
    // Values are hundredths of a decibel, with -10000 standing for silence. volume_db is the level
    // of the louder side: full pan gives that side the whole volume, while centre gives each side
    // half, so 0x4000 leaves 8192 of 32767, about -1204. pan_db is how much further the other side
    // is lowered, its sign telling which.
    struct Case {
        int volume, pan, volume_db, pan_db;
    } cases[] = {
        {0x7fff, 0, -603, 0}, // half the linear volume, 16383, on each side
        {0x7fff, 0x7fff, 0, 10000},
        {0x7fff, -0x7fff, 0, -10000},
        {0, 0, -10000, 0},
        {0x4000, 0, -1204, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volume_decibels(c.volume, c.pan), c.volume_db) << c.volume << " " << c.pan;
        EXPECT_EQ(pan_decibels(c.pan), c.pan_db) << c.pan;
    }
    EXPECT_EQ(decibels(0x7fff), 0);
    EXPECT_EQ(decibels(0x4000), -602);
    EXPECT_EQ(decibels(16383), -603);
    // Input outside 0 to 0x7fff is clamped: below it counts as silence, above it as full level.
    EXPECT_EQ(decibels(-1), -10000);
    EXPECT_EQ(decibels(0x8000), 0);
    EXPECT_EQ(decibels(1 << 30), 0);
}

// A voice made at rate 0 plays one sample per frame at this rate, which lets the tests compare
// frame k with sample k.
constexpr int loopback_rate = 22050;

// Holds a loopback output whose sound advances only by the frames a test renders, so positions and
// levels can be predicted. It owns the voices listed in voices; a test that frees one itself must
// take it off the list, or TearDown frees it again.
struct openal_loopback : testing::Test {
    sound_output* output = nullptr;
    std::vector<sound_voice*> voices;

    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        output = open_openal_loopback(loopback_rate);
        if (!output)
            GTEST_SKIP() << "OpenAL Soft's loopback device is not available";
    }

    sound_voice* make(const std::vector<uint8_t>& samples, int rate = 0)
    {
        sound_voice* voice = openal_sound_driver.create(
            output, static_cast<int>(samples.size()), samples.data(), rate);
        if (voice)
            voices.push_back(voice);
        return voice;
    }

    std::vector<float> render(int frames)
    {
        // Stereo frames are interleaved, so frame k has its left level at 2k and its right at 2k +
        // 1.
        std::vector<float> samples(static_cast<size_t>(frames) * 2);
        render_openal_loopback(output, samples.data(), frames);
        return samples;
    }

    void TearDown() override
    {
        for (sound_voice* voice : voices)
            openal_sound_driver.free(voice);
        if (output)
            openal_sound_driver.close(output);
    }
};

std::vector<uint8_t> test_wave(int length)
{
    std::vector<uint8_t> samples(static_cast<size_t>(length));
    // Swings between 28 and 228 around the silent value 128, so it stays within a byte; one cycle
    // takes about 126 samples.
    for (int i = 0; i < length; ++i)
        samples[i] = static_cast<uint8_t>(128 + std::lround(100 * std::sin(i * 0.05)));
    return samples;
}

// The level a sample should come out at, given the side's total gain in hundredths of a decibel.
float expected_level(uint8_t sample, int hundredths)
{
    // Bytes are centred on 128, and 2000 hundredths of a decibel make a factor of ten. For sample
    // 192 at -602 this gives 0.5 * 0.5, about 0.25.
    return (sample - 128) / 128.0f * static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

TEST_F(openal_loopback, plays_the_samples_with_volume_and_pan)
{
    struct Case {
        int volume, pan;
    } cases[] = {
        {0x7fff, 0}, {0x7fff, 0x7fff}, {0x7fff, -0x8000}, {0x2000, 0x3000}, {0x12345, -0x1000}};
    std::vector<uint8_t> wave = test_wave(2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        sound_voice* voice = make(wave);
        ASSERT_NE(voice, nullptr);
        openal_sound_driver.set_volume(voice, c.volume);
        openal_sound_driver.set_pan(voice, c.pan);
        ASSERT_EQ(openal_sound_driver.play(voice), 1);
        std::vector<float> out = render(2200);
        // Repeats the clamping expected of the driver: 0x12345 counts as 0x7fff, and pan -0x8000
        // as -0x7fff.
        int volume = std::min(c.volume, 0x7fff);
        int pan = std::max(c.pan, -0x7fff);
        int side = pan_decibels(pan);
        // A positive pan lowers the left side and a negative one the right. With pan 0x7fff the
        // left is at -10000, a factor of 0.00001, and the right at the full volume.
        int left_db = volume_decibels(volume, pan) + (side > 0 ? -side : 0);
        int right_db = volume_decibels(volume, pan) + (side < 0 ? side : 0);
        for (int k = 0; k < 2000; ++k) {
            ASSERT_NEAR(out[k * 2], expected_level(wave[k], left_db), 2e-3) << k;
            ASSERT_NEAR(out[k * 2 + 1], expected_level(wave[k], right_db), 2e-3) << k;
        }
        // Played once, then silent.
        for (int k = 2010; k < 2200; ++k)
            ASSERT_EQ(out[k * 2], 0.0f) << k;
        EXPECT_EQ(openal_sound_driver.get_position(voice), 0);
        openal_sound_driver.free(voice);
        voices.pop_back();
    }
}

TEST_F(openal_loopback, looping_ring_takes_writes_that_wrap)
{
    sound_voice* voice = make(std::vector<uint8_t>(32768, 128));
    std::vector<uint8_t> written = {228, 28, 178, 78, 200, 56, 128, 255, 1, 160};
    EXPECT_EQ(openal_sound_driver.write(voice, 10, written.data(), 32768 - 3), 1);
    // A write longer than the ring or starting at its end is refused. The first must be turned
    // down before copying, since written holds only ten bytes.
    EXPECT_EQ(openal_sound_driver.write(voice, 32769, written.data(), 0), 0);
    EXPECT_EQ(openal_sound_driver.write(voice, 1, written.data(), 32768), 0);
    openal_sound_driver.set_loop(voice, 1);
    openal_sound_driver.set_pan(voice, 0x7fff);
    openal_sound_driver.play(voice);
    std::vector<float> out = render(32768 + 100);
    // 3 at the end, 7 at the start, heard again on the second pass.
    for (int k = 0; k < 10; ++k) {
        int at = (32765 + k) % 32768;
        ASSERT_NEAR(out[at * 2 + 1], expected_level(written[k], 0), 2e-3) << at;
        if (at < 100) {
            ASSERT_NEAR(out[(at + 32768) * 2 + 1], expected_level(written[k], 0), 2e-3) << at;
        }
    }
    EXPECT_NEAR(out[7 * 2 + 1], 0.0f, 1e-4);
    // 32868 frames at one sample each wrap once round the ring, leaving 100.
    int position = openal_sound_driver.get_position(voice);
    EXPECT_EQ(position, 100);
}

TEST_F(openal_loopback, rate_changes_only_for_sounds_made_at_rate_zero)
{
    sound_voice* fixed = make(test_wave(4000), 11025);
    sound_voice* free_running = make(test_wave(40000));
    EXPECT_EQ(openal_sound_driver.set_rate(fixed, 22050), 0);
    EXPECT_EQ(openal_sound_driver.set_rate(free_running, 44100), 1);
    EXPECT_EQ(openal_sound_driver.set_rate(free_running, 50), 0);
    openal_sound_driver.play(fixed);
    openal_sound_driver.play(free_running);
    render(1000);
    // 1000 frames at 22050 per second use 1000 * 11025 / 22050 = 500 samples here, and 2000 for
    // the voice at 44100, whose refused change to 50 had no effect.
    EXPECT_NEAR(openal_sound_driver.get_position(fixed), 500, 2);
    EXPECT_NEAR(openal_sound_driver.get_position(free_running), 2000, 2);
}

TEST_F(openal_loopback, duplicate_plays_the_shared_samples_after_the_original_goes)
{
    std::vector<uint8_t> wave = test_wave(1000);
    sound_voice* original = make(wave);
    // Set before the duplicate is made, because the copy is expected to take over the pan: its
    // left side plays at full level.
    openal_sound_driver.set_pan(original, -0x7fff);
    sound_voice* copy = openal_sound_driver.duplicate(original);
    ASSERT_NE(copy, nullptr);
    openal_sound_driver.free(original);
    voices = {copy};
    openal_sound_driver.play(copy);
    std::vector<float> out = render(1000);
    for (int k = 0; k < 1000; k += 7) {
        ASSERT_NEAR(out[k * 2], expected_level(wave[k], 0), 2e-3) << k;
        ASSERT_NEAR(out[k * 2 + 1], 0.0f, 1e-3) << k;
    }
}

// The engine sound writes its ring a little ahead of the play position each frame; a frame
// that comes late leaves less lead, and what it writes must still be heard on this pass.
TEST(openal_lead, a_write_30_to_40_ms_ahead_is_heard_within_40_ms)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    const int rate = 44100;
    sound_output* output = open_openal_loopback(rate);
    if (!output)
        GTEST_SKIP() << "OpenAL Soft's loopback device is not available";
    const int ring = 32768;
    std::vector<uint8_t> silence(ring, 128);
    sound_voice* voice = openal_sound_driver.create(output, ring, silence.data(), 0);
    ASSERT_NE(voice, nullptr);
    openal_sound_driver.set_loop(voice, 1);
    ASSERT_EQ(openal_sound_driver.play(voice), 1);
    std::vector<float> out(static_cast<size_t>(rate) * 2);
    std::vector<uint8_t> burst(rate / 200, 255); // 5 ms
    for (double pitch : {1.0, 1.25}) {
        // Made at rate 0, as the engine sound is: its rate follows the Doppler factor.
        openal_sound_driver.set_rate(voice, static_cast<int>(rate * pitch));
        for (int lead_ms : {30, 35, 40}) {
            render_openal_loopback(output, out.data(), rate / 10);
            int position = openal_sound_driver.get_position(voice);
            // The lead is counted in ring samples, which pass faster at a higher pitch: 30 ms at
            // 1.25 is 1653 samples, wrapped at the ring's end.
            int at = (position + static_cast<int>(lead_ms * rate * pitch / 1000)) % ring;
            ASSERT_EQ(
                openal_sound_driver.write(voice, static_cast<int>(burst.size()), burst.data(), at),
                1);
            // 40 ms plus the burst's own playing time, 1764 + 220 frames at pitch 1, so even a
            // burst 40 ms ahead can fall wholly inside.
            int frames = rate * 40 / 1000 + static_cast<int>(burst.size() / pitch);
            render_openal_loopback(output, out.data(), frames);
            float loudest = 0;
            for (int k = 0; k < frames * 2; ++k)
                loudest = std::max(loudest, std::fabs(out[k]));
            EXPECT_GT(loudest, 0.3f) << "pitch " << pitch << ", " << lead_ms << " ms ahead";
            // Puts silence back, so the burst cannot be heard again on a later pass and counted
            // for another lead.
            openal_sound_driver.write(voice, static_cast<int>(burst.size()), silence.data(), at);
        }
    }
    openal_sound_driver.free(voice);
    openal_sound_driver.close(output);
}

TEST(openal_live, plays_on_the_null_backend)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    // With the SDL driver switched off, a failed OpenAL open gives null instead of falling back,
    // and the test is skipped.
    options_text = "[waveout:no]";
    sound_output* output = open_sound(nullptr);
    options_text = nullptr;
    if (!output)
        GTEST_SKIP() << "OpenAL Soft's null backend is not available";
    ASSERT_EQ(active_sound_driver, &openal_sound_driver);
    std::vector<uint8_t> silence(32768, 128);
    sound_voice* voice = sound_create(output, 32768, silence.data(), 0);
    ASSERT_NE(voice, nullptr);
    sound_set_loop(voice, 1);
    sound_set_volume(voice, 0);
    ASSERT_EQ(sound_play(voice), 1);
    sound_set_rate(voice, 44100);
    // The streaming thread keeps the source fed: the play position goes round the ring, half a
    // second's samples in no less than a quarter of a second (a busy machine may take longer).
    int previous = sound_get_position(voice);
    int moved = 0;
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until(
        [&] {
            int position = sound_get_position(voice);
            // Adding the ring size before the remainder keeps a wrapped step positive: from 32700
            // to 100 is 168. It holds while less than one ring passes between two polls.
            moved += (position - previous + 32768) % 32768;
            previous = position;
            return moved > 44100 / 2;
        },
        5));
    // 22050 samples at 44100 per second last 500 ms; finishing in under half that would mean the
    // position runs ahead of the sound.
    EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    sound_free(voice);
    close_sound(output);
}

} // namespace
