// The sound front end's driver choice and the SDL audio driver, played through SDL's disk
// driver into a file, so no sound device is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/options.h"
#include "platform/sound.h"
#include "platform/sound_openal.h"
#include "platform/sound_sdl.h"
#include "support/deadline.h"
#include "support/log_capture.h"

namespace {

// Points both drivers at outputs that need no hardware and undoes the shared state afterwards.
// active_sound_driver and options_text are globals, and an output left open by a failed test would
// make the next open_sound return null.
struct sound_front : testing::Test {
    std::string disk_file;

    void SetUp() override
    {
        // No device of this machine is touched: SDL writes to a file, OpenAL mixes for nobody.
        disk_file = temporary_path("sound_disk.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    void TearDown() override
    {
        if (active_sound_driver)
            close_sound(nullptr);
        options_text = nullptr;
        std::remove(disk_file.c_str());
    }
};

TEST_F(sound_front, both_drivers_switched_off_give_no_output)
{
    // dsnd governs the OpenAL driver and waveout the SDL one.
    options_text = "[dsnd:no][waveout:no]";
    EXPECT_EQ(open_sound(nullptr), nullptr);
    EXPECT_EQ(active_sound_driver, nullptr);
}

TEST_F(sound_front, one_output_at_a_time)
{
    options_text = "";
    sound_output* capture = open_sound_readback(nullptr, 88320, 690);
    ASSERT_NE(capture, nullptr);
    const sound_driver* first = active_sound_driver;
    // A second open is refused and must leave the first output's driver in place.
    EXPECT_EQ(open_sound(nullptr), nullptr);
    EXPECT_EQ(active_sound_driver, first);
    // Non-null for an output opened for readback; ordinary outputs, as in the next test, return
    // null.
    EXPECT_NE(sound_read_back(capture), nullptr);
    close_sound(capture);
    EXPECT_EQ(active_sound_driver, nullptr);
}

TEST_F(sound_front, openal_is_preferred_then_sdl)
{
    options_text = "";
    sound_output* output = open_sound(nullptr);
    if (!output)
        GTEST_SKIP() << "neither OpenAL's null backend nor SDL's disk driver opened here";
    if (active_sound_driver != &openal_sound_driver)
        GTEST_SKIP() << "OpenAL's null backend is not available";
    EXPECT_EQ(sound_update(output), 1);
    EXPECT_EQ(sound_read_back(output), nullptr);
    close_sound(output);

    // After closing, the choice is made afresh.
    options_text = "[dsnd:no]";
    output = open_sound(nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(active_sound_driver, &sdl_sound_driver);
    EXPECT_EQ(sound_read_back(output), nullptr);
    EXPECT_EQ(sound_update(output), 1);
    close_sound(output);
}

TEST(sound_options, rate_and_mix_ahead_are_checked)
{
    // An unusable rate falls back to 22050, while mix-ahead is held to 1 to 32 whatever number is
    // given.
    struct Case {
        const char* options;
        int rate, mix_ahead;
    } cases[] = {
        {"", 22050, 8},
        {"[sound-rate:44100][sound-mixahead:500]", 44100, 32},
        {"[sound-mixahead:5]", 22050, 1},
        {"[sound-rate:0]", 22050, 8},
        {"[sound-rate:-44100]", 22050, 8},
        {"[sound-rate:2000000000][sound-mixahead:2000000000]", 22050, 32},
        {"[sound-rate:8000][sound-mixahead:-100]", 8000, 1},
        {"[sound-rate:192000][sound-mixahead:0]", 192000, 1},
    };
    for (const Case& c : cases) {
        options_text = c.options;
        EXPECT_EQ(sound_rate_option(), c.rate) << c.options;
        EXPECT_EQ(sound_mix_ahead_option(), c.mix_ahead) << c.options;
    }
    options_text = nullptr;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A file that does not exist yet gives no bytes, so a caller polling for content just tries
    // again.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        // An int, so that a byte of 255 stays distinct from EOF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

TEST_F(sound_front, sdl_driver_plays_mixed_fragments_into_the_disk_file)
{
    options_text = "[dsnd:no][sound-rate:22050][sound-mixahead:125]";
    sound_output* output = open_sound(nullptr);
    if (!output)
        GTEST_SKIP() << "SDL's disk audio driver is not available";
    ASSERT_EQ(active_sound_driver, &sdl_sound_driver);
    // A ramp that loops every 99 samples, full left.
    std::vector<uint8_t> ramp(100);
    // Bytes 129 to 228, one step per sample, so a wrong position or a bad join at the loop shows
    // up in the output.
    for (int i = 0; i < 100; ++i)
        ramp[i] = static_cast<uint8_t>(129 + i);
    sound_voice* voice = sound_create(output, 100, ramp.data(), 0);
    ASSERT_NE(voice, nullptr);
    sound_set_loop(voice, 1);
    sound_set_pan(voice, -0x8000);
    sound_play(voice);
    // Two whole passes of the ramp on the left at level 31, the right side silent.
    std::vector<uint8_t> expected;
    for (int k = 0; k < 198; ++k) {
        // Works out the mixed byte with integer division: ramp value 161 gives j = 33, then 32 *
        // 31 / 32 = 31 and so 159. Index 98 is followed by 0, so the ramp's last byte, 228, is not
        // played.
        int j = ramp[k % 99] - 128;
        expected.push_back(static_cast<uint8_t>(128 + (j - 1) * 31 / 32));
        expected.push_back(128);
    }
    // The disk driver writes at the device's pace.
    auto played = [&] {
        // Read anew on each call, because the file grows while playback runs.
        std::vector<uint8_t> file = read_file(disk_file);
        // Searches the whole file, as other output may come before the ramp.
        return std::search(file.begin(), file.end(), expected.begin(), expected.end()) !=
            file.end();
    };
    EXPECT_TRUE(wait_until([&] { return sound_get_position(voice) > 0 && played(); }, 5));
    sound_free(voice);
    close_sound(output);
    // Closing the output must not lose what was already written.
    EXPECT_TRUE(played());
}

} // namespace
