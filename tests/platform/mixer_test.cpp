// The software mixer, heard through the readback driver's 1380-byte blocks and, for the output
// formats the readback driver does not use, through a mixer output made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/mixer.h"
#include "platform/options.h"
#include "platform/sound.h"

namespace {

// At this rate a block of 690 samples lasts 1/128 second. Each sample is a left and a right byte,
// which makes 1380 bytes.
constexpr int capture_rate = 88320;
constexpr int block_samples = 690;

// What one side adds for an unsigned sample at a level.
int level_value(int level, int sample)
{
    // The division drops the fraction, so quiet samples vanish: 127, 128 and 129 all give 0. At
    // level 15, sample 200 gives 71 x 15 / 32 = 33 and sample 56 gives -33.
    if (sample == 0)
        return -(127 * level / 32);
    int j = sample - 128;
    int magnitude = (j > 0 ? j - 1 : -j - 1) * level / 32;
    return j > 0 ? magnitude : j < 0 ? -magnitude : 0;
}

// Owns the output and the voices made through make. A test that frees a voice itself must also
// take it out of voices, or TearDown frees it twice.
struct readback : testing::Test {
    sound_output* output = nullptr;
    std::vector<sound_voice*> voices;

    void open(int rate = capture_rate, int samples = block_samples, const char* options = "")
    {
        // The options are set before the output opens, so that a channel limit is in force from
        // the first block. Only the pointer is kept, so the text must outlive the test body.
        options_text = options;
        output = open_sound_readback(nullptr, rate, samples);
        ASSERT_NE(output, nullptr);
    }

    sound_voice* make(const std::vector<uint8_t>& samples, int rate = 0)
    {
        // With rate 0 the samples are taken to be at the output's own rate, so a voice moves on
        // one sample for each output sample.
        sound_voice* voice =
            sound_create(output, static_cast<int>(samples.size()), samples.data(), rate);
        if (voice)
            voices.push_back(voice);
        return voice;
    }

    std::vector<uint8_t> read_block()
    {
        const uint8_t* block = sound_read_back(output);
        // The copy keeps a block comparable after later reads. Its size is fixed, so a test must
        // open the output with block_samples samples.
        return std::vector<uint8_t>(block, block + block_samples * 2);
    }

    void TearDown() override
    {
        // Voices go before the output they were created on.
        for (sound_voice* voice : voices)
            sound_free(voice);
        if (output)
            close_sound(output);
        options_text = nullptr;
    }
};

TEST_F(readback, silent_blocks_without_voices)
{
    open();
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> block = read_block();
        ASSERT_EQ(block.size(), 1380u);
        // 128 is the zero line of unsigned 8-bit sound.
        for (uint8_t b : block)
            ASSERT_EQ(b, 128);
    }
}

TEST_F(readback, levels_follow_volume_and_pan)
{
    // Expected bytes are 128 plus the value at each side's level. At full left, level 31 gives 126
    // x 31 / 32 = 122, so 250. Levels 7 and 8 give 27 and 31, so 155 and 159.
    struct Case {
        int volume, pan, sample, left, right;
    } cases[] = {
        {0x7fff, 0, 255, 187, 187},        // level 15 both sides: 126 x 15 / 32 = 59
        {0x7fff, 0, 0, 69, 69},            // -(127 x 15 / 32) = -59
        {0x7fff, -0x8000, 255, 250, 128},  // full left: level 31 and 0
        {0x7fff, 0x7fff, 255, 128, 250},   // full right
        {0x4000, 0, 255, 155, 159},        // levels 7 and 8: the right side gets 0x8000
        {0x10000, 0, 255, 187, 187},       // volume clamped to 0x7fff
        {-5, 0, 255, 128, 128},            // volume clamped to 0
        {0x7fff, 0x12345, 255, 128, 250},  // pan clamped to 0x7fff
        {0x7fff, -0x12345, 255, 250, 128}, // pan clamped to -0x8000
        {0x7fff, 0, 128, 128, 128},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "volume " << c.volume << " pan " << c.pan << " sample " << c.sample);
        sound_voice* voice = make(std::vector<uint8_t>(1000, static_cast<uint8_t>(c.sample)));
        sound_set_loop(voice, 1);
        sound_set_volume(voice, c.volume);
        sound_set_pan(voice, c.pan);
        sound_play(voice);
        std::vector<uint8_t> block = read_block();
        // The samples are constant, so the first and the last pair of the block must be equal.
        EXPECT_EQ(block[0], c.left);
        EXPECT_EQ(block[1], c.right);
        EXPECT_EQ(block[1378], c.left);
        EXPECT_EQ(block[1379], c.right);
        // Freed here so that the next case is heard alone.
        sound_free(voice);
        voices.pop_back();
    }
}

TEST_F(readback, sums_of_voices_clip_at_the_byte_range)
{
    open();
    for (int i = 0; i < 4; ++i) {
        sound_voice* voice = make(std::vector<uint8_t>(1000, i < 3 ? 255 : 0));
        // Three loud voices share the left side and would reach 128 + 366 = 494. The fourth plays
        // on the right only, so it cannot pull that sum down.
        sound_set_pan(voice, i < 3 ? -0x8000 : 0x7fff);
        sound_play(voice);
    }
    std::vector<uint8_t> block = read_block();
    EXPECT_EQ(block[0], 255); // 3 x 122 on the left
    EXPECT_EQ(block[1], 128 - 123);
}

TEST_F(readback, channel_budget_mixes_only_the_loudest_sides)
{
    open(capture_rate, block_samples, "[sound-channels:2]");
    struct Voice {
        int volume;
        uint8_t sample;
    } loud = {0x7fff, 255}, middle = {0x4000, 0}, quiet = {0x2000, 0};
    std::vector<sound_voice*> played;
    // The loud voice is played neither first nor last, so the order of playing cannot explain why
    // it is the one heard. Either of the others would lower the bytes: the middle voice alone
    // takes 27 off the left.
    for (Voice v : {quiet, loud, middle}) {
        sound_voice* voice = make(std::vector<uint8_t>(5000, v.sample));
        sound_set_volume(voice, v.volume);
        sound_play(voice);
        played.push_back(voice);
    }
    std::vector<uint8_t> block = read_block();
    // Only the loud voice's two sides are heard.
    EXPECT_EQ(block[0], 187);
    EXPECT_EQ(block[1], 187);
    // The others still advance.
    for (sound_voice* voice : played)
        EXPECT_EQ(sound_get_position(voice), block_samples);
}

// Of 100 samples 99 are heard, because playback stops one short of the data end. The voice then
// rewinds to 0 and leaves the level lists, and playing it again has to put it back.
TEST_F(readback, one_shot_voice_ends_and_leaves_the_lists)
{
    open();
    std::vector<uint8_t> samples(100);
    for (int i = 0; i < 100; ++i)
        samples[i] = static_cast<uint8_t>(130 + i);
    sound_voice* voice = make(samples);
    sound_set_pan(voice, -0x8000);
    sound_play(voice);
    EXPECT_EQ(sound_get_position(voice), 0); // restart pending
    std::vector<uint8_t> block = read_block();
    for (int k = 0; k < 99; ++k)
        ASSERT_EQ(block[k * 2], 128 + level_value(31, samples[k])) << k;
    for (int k = 99; k < block_samples; ++k)
        ASSERT_EQ(block[k * 2], 128) << k;
    EXPECT_EQ(sound_get_position(voice), 0);
    for (int i = 0; i < mixer_levels; ++i)
        EXPECT_EQ(left_level_lists[i], nullptr);

    // Played again, it starts from the beginning.
    sound_play(voice);
    block = read_block();
    EXPECT_EQ(block[0], 128 + level_value(31, samples[0]));
    EXPECT_EQ(block[2 * 50], 128 + level_value(31, samples[50]));
}

TEST_F(readback, looping_voice_wraps_to_its_start)
{
    open();
    std::vector<uint8_t> samples(100);
    for (int i = 0; i < 100; ++i)
        samples[i] = static_cast<uint8_t>(140 + i);
    sound_voice* voice = make(samples);
    sound_set_loop(voice, 1);
    sound_set_pan(voice, -0x8000);
    sound_play(voice);
    std::vector<uint8_t> block = read_block();
    // Each pass stops one sample short of the data end.
    for (int k = 0; k < block_samples; ++k)
        ASSERT_EQ(block[k * 2], 128 + level_value(31, samples[k % 99])) << k;
    // Six passes of 99 make 594, which leaves the position at 96.
    EXPECT_EQ(sound_get_position(voice), block_samples % 99);
}

TEST_F(readback, rate_steps_keep_their_fraction)
{
    open();
    sound_voice* voice = make(std::vector<uint8_t>(32768, 200));
    sound_set_loop(voice, 1);
    sound_set_rate(voice, 44100);
    sound_play(voice);
    int previous = 0;
    for (int i = 1; i <= 40; ++i) {
        read_block();
        int position = sound_get_position(voice);
        // A looping pass is 32767 samples long. Adding it before the remainder keeps the distance
        // positive if the position has wrapped.
        int moved = (position - previous + 32767) % 32767;
        // One block covers 690 x 44100 / 88320 = 344.53 samples, so the whole position moves by
        // 344 or 345.
        ASSERT_TRUE(moved == 344 || moved == 345) << "block " << i << " moved " << moved;
        previous = position;
    }
}

TEST_F(readback, samples_resampled_at_creation)
{
    open(22050, 690);
    std::vector<uint8_t> samples(22050);
    for (int i = 0; i < 22050; ++i)
        samples[i] = static_cast<uint8_t>(129 + i % 127);
    sound_voice* voice = make(samples, 11025);
    ASSERT_NE(voice, nullptr);
    sound_set_pan(voice, -0x8000);
    sound_play(voice);
    for (int b = 0; b < 3; ++b) {
        std::vector<uint8_t> block = read_block();
        for (int k = 0; k < 690; ++k) {
            // The data has half the output's rate, so each sample is heard twice. The second block
            // starts at sample 690 / 2 = 345.
            int index = (b * 690 + k) / 2;
            ASSERT_EQ(block[k * 2], 128 + level_value(31, samples[index]))
                << "block " << b << " sample " << k;
        }
    }
}

TEST_F(readback, long_voice_at_the_capture_rate_stays_in_step)
{
    // (samples left) x rate exceeds 32 bits at 88320 Hz.
    open();
    sound_voice* audible = make(std::vector<uint8_t>(32768, 200));
    sound_voice* silent = make(std::vector<uint8_t>(32768, 200));
    // At volume 0 the voice is not heard but must still keep its position.
    sound_set_volume(silent, 0);
    for (sound_voice* voice : {audible, silent}) {
        sound_set_loop(voice, 1);
        sound_play(voice);
    }
    for (int i = 1; i <= 60; ++i) {
        std::vector<uint8_t> block = read_block();
        ASSERT_EQ(block[0], 128 + level_value(15, 200));
        // The two wrap at different lengths: the audible voice after 32767 samples, the silent one
        // after 32768. At block 48, 33120 samples have passed and the positions are 353 and 352.
        ASSERT_EQ(sound_get_position(audible), i * block_samples % 32767) << i;
        ASSERT_EQ(sound_get_position(silent), i * block_samples % 32768) << i;
    }
}

TEST_F(readback, ring_write_wraps_to_the_start)
{
    open();
    sound_voice* voice = make(std::vector<uint8_t>(32768, 128));
    std::vector<uint8_t> written = {140, 141, 142, 143, 144, 145, 146, 147, 148, 149};
    // Ten samples at offset 32765: three fill the end of the ring and seven land at 0 to 6.
    sound_write(voice, 10, written.data(), 32768 - 3);
    // An overlong write keeps its last 32768 samples, the offset moved on by the excess.
    std::vector<uint8_t> overlong(32770, 128);
    overlong[0] = overlong[1] = 250;
    overlong[2] = 160;
    overlong[32769] = 161;
    sound_voice* second = make(std::vector<uint8_t>(32768, 128));
    // Two samples too many: the first two are dropped and the offset moves from 100 to 102. The
    // last sample lands at 102 + 32767, which wraps to 101.
    sound_write(second, 32770, overlong.data(), 100);
    for (sound_voice* v : {voice, second}) {
        sound_set_loop(v, 1);
        // The voices are panned to opposite sides, so even bytes show the first one and odd bytes
        // the second.
        sound_set_pan(v, v == voice ? -0x8000 : 0x7fff);
        sound_play(v);
    }
    std::vector<uint8_t> start = read_block();
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(start[k * 2], 128 + level_value(31, written[3 + k])) << k;
    EXPECT_EQ(start[14], 128);
    EXPECT_EQ(start[102 * 2 + 1], 128 + level_value(31, 160)); // overlong[2] lands at 100 + 2
    EXPECT_EQ(start[101 * 2 + 1], 128 + level_value(31, 161)); // overlong[32769] at 100 + 1
    EXPECT_EQ(start[100 * 2 + 1], 128);
    for (int i = 1; i < 47; ++i)
        read_block();
    // 47 x 690 = 32430: the end of the ring falls in the next block.
    std::vector<uint8_t> end = read_block();
    EXPECT_EQ(end[(32765 - 32430) * 2], 128 + level_value(31, written[0]));
    // written[2] lies at 32767, the last sample of the ring, which a looping pass does not play.
    EXPECT_EQ(end[(32766 - 32430) * 2], 128 + level_value(31, written[1]));
}

TEST_F(readback, level_change_waits_for_a_zero_crossing)
{
    open();
    // A square wave of period 100: positive for 50 samples, then negative for 50.
    std::vector<uint8_t> samples(10000);
    for (int i = 0; i < 10000; ++i)
        samples[i] = i % 100 < 50 ? 200 : 56;
    sound_voice* voice = make(samples);
    sound_play(voice);
    read_block(); // position 690: ten negative samples to go
    sound_set_volume(voice, 0);
    std::vector<uint8_t> block = read_block();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(block[k * 2], 128 + level_value(15, 56)) << k;
    for (int k = 10; k < block_samples; ++k)
        ASSERT_EQ(block[k * 2], 128) << k;
    // A stopped voice also finishes its half wave, then leaves.
    sound_set_volume(voice, 0x7fff);
    // The voice was silent, so the new level is heard from the first sample, although position
    // 1380 is in the middle of a negative half wave.
    block = read_block();
    EXPECT_EQ(block[0], 128 + level_value(15, samples[1380]));
    sound_stop(voice);
    // Stopping does not move the position at once. It returns to 0 only after the voice has run on
    // to the crossing at 2100.
    EXPECT_EQ(sound_get_position(voice), 2070); // 30 negative samples to the crossing
    block = read_block();
    EXPECT_EQ(block[29 * 2], 128 + level_value(15, 56));
    EXPECT_EQ(block[30 * 2], 128);
    EXPECT_EQ(sound_get_position(voice), 0);
}

// A pass leaves out the last sample, so a voice needs at least two. That holds after resampling
// too: 4 samples at four times the output rate become 1.
TEST_F(readback, refuses_voices_that_cannot_play)
{
    open();
    uint8_t samples[4] = {128, 128, 128, 128};
    EXPECT_EQ(sound_create(output, 0, samples, 0), nullptr);
    EXPECT_EQ(sound_create(output, 1, samples, 0), nullptr);
    EXPECT_EQ(sound_create(output, -4, samples, 0), nullptr);
    EXPECT_EQ(sound_create(output, 4, samples, -1), nullptr);
    EXPECT_EQ(sound_create(output, 4, samples, capture_rate * 4), nullptr); // shrinks to 1 sample
}

TEST_F(readback, extreme_rates_still_advance)
{
    open();
    sound_voice* shortest = make({255, 0});
    sound_voice* standing = make(std::vector<uint8_t>(100, 255));
    for (sound_voice* voice : {shortest, standing}) {
        sound_set_loop(voice, 1);
        sound_play(voice);
    }
    // The rate now steps over 24000 samples for each output sample, while a pass of this voice is
    // one sample long. The check is that read_block still returns.
    sound_set_rate(shortest, INT_MAX);
    sound_set_rate(standing, 0);
    for (int i = 0; i < 10; ++i)
        read_block();
    EXPECT_EQ(sound_get_position(standing), 0);
    // A negative rate holds the voice in place, as rate 0 does, and does not run it backwards.
    sound_set_rate(standing, -100);
    read_block();
    EXPECT_EQ(sound_get_position(standing), 0);
}

TEST_F(readback, duplicate_shares_samples_and_outlives_the_original)
{
    open();
    std::vector<uint8_t> samples(1000, 255);
    sound_voice* original = make(samples);
    sound_set_volume(original, 0x4000);
    sound_set_pan(original, -0x8000);
    sound_voice* copy = sound_duplicate(original);
    ASSERT_NE(copy, nullptr);
    // The original is freed before the copy is first played, so the samples must stay alive for as
    // long as either voice uses them.
    sound_free(original);
    // The original is already freed and must not reach TearDown; the copy was not made through
    // make and has to be added by hand.
    voices.clear();
    voices.push_back(copy);
    EXPECT_EQ(sound_get_position(copy), 0);
    sound_play(copy);
    std::vector<uint8_t> block = read_block();
    EXPECT_EQ(block[0], 128 + level_value(15, 255)); // the copy keeps volume and pan
    EXPECT_EQ(block[1], 128);
}

// The formats that only a mixer output made here shows: mono and 16-bit.
TEST(mixer, mono_and_sixteen_bit_output)
{
    struct Case {
        int stereo, sixteen_bit;
    } cases[] = {{0, 0}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << " 16-bit " << c.sixteen_bit);
        std::vector<int> left(64), right(64);
        // Room for 64 stereo pairs of 16 bits, the largest case. The 8-bit case writes its bytes
        // into the same storage.
        std::vector<int16_t> output(128);
        mixer_output mixer = {
            output.data(), left.data(), right.data(), 16, c.stereo, 22050, 64, c.sixteen_bit};
        // The vector is gone when the call ends, so the voice must hold its own copy of the
        // samples.
        mixer_voice* loud = mixer_create(&mixer, 500, std::vector<uint8_t>(500, 255).data(), 0);
        mixer_voice* quiet = mixer_create(&mixer, 500, std::vector<uint8_t>(500, 0).data(), 0);
        mixer_set_pan(loud, 0x7fff); // a mono voice stays on the one side
        mixer_set_pan(quiet, 0);
        mixer_set_volume(quiet, 0x2000);
        mixer_play(loud);
        mixer_play(quiet);
        mix_fragment(&mixer);
        // In mono the quiet voice has level 7, in stereo that is split into 3 and 4. Mono gives
        // 122 - 27 = 95, stereo gives -11 on the left and 122 - 15 = 107 on the right.
        int expected_left = c.stereo ? level_value(0, 255) + level_value(3, 0)
                                     : level_value(31, 255) + level_value(7, 0);
        int expected_right = level_value(31, 255) + level_value(4, 0);
        if (c.sixteen_bit) {
            int channels = c.stereo ? 2 : 1;
            // A 16-bit sample is the 8-bit sum times 256, centred on 0 and not on 128: 95 becomes
            // 24320. The limit of 127 keeps the product within 16 bits.
            EXPECT_EQ(output[0], std::clamp(expected_left, -127, 127) * 256);
            EXPECT_EQ(output[63 * channels], std::clamp(expected_left, -127, 127) * 256);
            if (c.stereo) {
                EXPECT_EQ(output[1], std::clamp(expected_right, -127, 127) * 256);
            }
        } else {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(output.data());
            EXPECT_EQ(bytes[0], 128 + expected_left);
            EXPECT_EQ(bytes[63], 128 + expected_left);
        }
        mixer_free(loud);
        mixer_free(quiet);
    }
}

} // namespace
