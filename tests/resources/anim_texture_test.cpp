// ANIM1 animations without a GL context: stepping with the race clock, looping or stopping on
// the last entry, start and stop, and the files that are refused.
#include "resources/anim_texture.h"

#include "resources/console.h"
#include "resources/png_image.h"
#include "resources/texture_cache.h"
#include "support/data_folders_fixture.h"
#include "support/texture_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every pixel gets the same grey shade with alpha 255, so the frame has depth 4. The newline after
// the image separates it from the next frame entry.
std::string q7_frame(int width, int height, unsigned char shade)
{
    return delta_image(width, height, 4, solid_pixels(width, height, {shade, shade, shade, 255})) +
        "\n";
}

// The second line holds sequence length, frame count, period and loop flag, in that order. Nothing
// checks that they agree with the sequence or the frames appended later, which lets the refusal
// cases build contradictory files.
std::string anim_header(int length, int count, int period, int loop, const std::string& sequence)
{
    return "ANIM1\n" + std::to_string(length) + " " + std::to_string(count) + " " +
        std::to_string(period) + " " + std::to_string(loop) + "\n" + sequence + "\n";
}

class anim_texture_test : public testing::Test {
  protected:
    // The tests compare absolute counts of textures and animations, so each must begin with empty
    // caches.
    void SetUp() override
    {
        empty_texture_caches();
        folders = use_test_folders();
    }
    void TearDown() override { empty_texture_caches(); }
    // The name is joined to the data folder as it stands, and the same file is then loaded with an
    // @ in front: "a/once.seq" becomes "@a/once.seq".
    void put(const std::string& name, const std::string& bytes)
    {
        write_test_file(folders.data + name, bytes);
    }
    int anim_count() { return texture_cache.animations.count; }
    // The array's items are untyped, hence the cast. The index isn't checked, so it must be below
    // anim_count().
    anim_texture* anim(int i)
    {
        return static_cast<anim_texture**>(texture_cache.animations.items)[i];
    }
    // Each step lasts 32 ticks and entry i shows frame i, so a time t from 0 to 127 shows frame t
    // / 32.
    std::string four_frames(int loop)
    {
        return anim_header(4, 4, 32, loop, "0 1 2 3") + q7_frame(4, 4, 10) + q7_frame(4, 4, 20) +
            q7_frame(4, 4, 30) + q7_frame(4, 4, 40);
    }

    test_folders folders;
};

} // namespace

TEST_F(anim_texture_test, steps_through_the_sequence_and_stays_on_the_last_entry)
{
    put("a/once.seq", four_frames(0));
    load_texture("@a/once.seq");
    // Ends the test here if the load failed, before anim(0) would index an empty array.
    ASSERT_EQ(anim_count(), 1);
    EXPECT_EQ(texture_cache.textures.count, 1);
    struct Step {
        int time, frame;
    };
    // Times 31 and 32 lie on either side of the first step's end. At 128 the division gives step
    // 4, past the last entry, so frame 3 stays.
    for (Step s : {Step{0, 0}, Step{31, 0}, Step{32, 1}, Step{64, 2}, Step{96, 3}, Step{128, 3},
             Step{100000, 3}}) {
        update_texture_animations(s.time);
        EXPECT_EQ(anim(0)->shown_frame, s.frame) << "time " << s.time;
    }
}

TEST_F(anim_texture_test, looping_sequence_starts_again)
{
    put("a/loop.seq", four_frames(1));
    load_texture("@a/loop.seq");
    ASSERT_EQ(anim_count(), 1);
    // Step 4 at time 128 wraps to 0 and step 5 at 160 wraps to 1. The order of the pairs matters:
    // at -5 the frame expected is still the 1 shown at 160.
    for (auto [time, frame] :
        {std::pair{96, 3}, std::pair{128, 0}, std::pair{160, 1}, std::pair{-5, 1}}) {
        update_texture_animations(time);
        EXPECT_EQ(anim(0)->shown_frame, frame) << "time " << time;
    }
}

TEST_F(anim_texture_test, sequence_picks_frames_by_index_from_png_files_too)
{
    std::vector<unsigned char> dark = solid_pixels(4, 4, {1, 2, 3});
    std::vector<unsigned char> light = solid_pixels(4, 4, {200, 200, 200});
    ASSERT_EQ(write_png_rgb((folders.data + "a/dark.png").c_str(), dark.data(), 4, 4), 1);
    ASSERT_EQ(write_png_rgb((folders.data + "a/light.png").c_str(), light.data(), 4, 4), 1);
    // Frames are numbered in file order, dark 0 and light 1, while the sequence begins with 1. The
    // spaces around the first path must not become part of it.
    put("a/png.seq", anim_header(3, 2, 10, 1, "1 0 1") + "PNG   @a/dark.png  \nPNG @a/light.png\n");
    load_texture("@a/png.seq");
    ASSERT_EQ(anim_count(), 1);
    EXPECT_EQ(anim(0)->shown_frame, 1) << "the first step's frame is shown from the start";
    EXPECT_EQ(anim(0)->frames[0].depth, 3);
    EXPECT_EQ(anim(0)->frames[1].pixels[0], 200);
    update_texture_animations(10);
    EXPECT_EQ(anim(0)->shown_frame, 0);
    // 25 / 10 gives step 2, whose entry is frame 1 again.
    update_texture_animations(25);
    EXPECT_EQ(anim(0)->shown_frame, 1);
}

TEST_F(anim_texture_test, stop_holds_the_frame_and_start_counts_from_its_time)
{
    put("a/flag.seq", four_frames(1));
    unsigned int name = load_texture("@a/flag.seq");
    stop_texture_animation(name);
    // A running animation would show frame 2 at 64, so frame 0 proves the stop.
    update_texture_animations(64);
    EXPECT_EQ(anim(0)->shown_frame, 0);
    start_texture_animation(name, 1000);
    // Counted from the start time, 32 ticks make step 1. Counted from zero, 1032 / 32 is step 32,
    // which wraps to frame 0.
    update_texture_animations(1000 + 32);
    EXPECT_EQ(anim(0)->shown_frame, 1);
    update_texture_animations(900); // before its start: the first step
    EXPECT_EQ(anim(0)->shown_frame, 0);
}

TEST_F(anim_texture_test, refuses_files_that_would_divide_by_zero_or_index_outside)
{
    struct Case {
        const char* what;
        std::string text;
        const char* message; // the last console line, or null for none
    };
    // Each text breaks one rule and keeps the rest plausible. With "0 2" and two frames, for
    // instance, the valid indices are 0 and 1.
    const Case cases[] = {
        {"period 0", anim_header(2, 2, 0, 1, "0 1") + q7_frame(4, 4, 1) + q7_frame(4, 4, 2),
            "Bad .seq header"},
        {"negative period", anim_header(2, 2, -3, 1, "0 1") + q7_frame(4, 4, 1) + q7_frame(4, 4, 2),
            "Bad .seq header"},
        {"index past the frames",
            anim_header(2, 2, 8, 1, "0 2") + q7_frame(4, 4, 1) + q7_frame(4, 4, 2),
            "Bad frame index 2 in .seq"},
        {"negative index", anim_header(2, 2, 8, 1, "-1 0") + q7_frame(4, 4, 1) + q7_frame(4, 4, 2),
            "Bad frame index -1 in .seq"},
        {"huge frame count", anim_header(1, 100000000, 8, 1, "0"), "Bad .seq header"},
        {"no frames", anim_header(1, 0, 8, 1, "0"), nullptr},
        {"missing index", anim_header(3, 1, 8, 1, "0 0"), nullptr},
        {"size mismatch",
            anim_header(2, 2, 8, 1, "0 1") + q7_frame(64, 64, 1) + q7_frame(64, 32, 2),
            "Width/height mismatch reading .seq"},
        {"missing frame", anim_header(2, 2, 8, 1, "0 1") + q7_frame(4, 4, 1), nullptr},
        {"unknown frame word", anim_header(2, 2, 8, 1, "0 1") + q7_frame(4, 4, 1) + "GIF x\n",
            "Error reading .seq frame 1"},
        {"missing png", anim_header(1, 1, 8, 1, "0") + "PNG @a/none.png\n",
            "Can't read @a/none.png"},
        {"png at the end", anim_header(1, 1, 8, 1, "0") + "PNG", "EOF while reading .seq"},
    };
    for (const Case& c : cases) {
        // The marker replaces the previous case's message as the last line, so an old message
        // can't pass for a new one, and a silent refusal leaves "-" in place.
        console_print("-");
        put("a/bad.seq", c.text);
        EXPECT_EQ(load_texture("@a/bad.seq"), 0u) << c.what;
        // The caches aren't emptied between cases, so a zero count also shows that no earlier
        // refusal left anything behind.
        EXPECT_EQ(anim_count(), 0) << c.what;
        EXPECT_EQ(texture_cache.textures.count, 0) << c.what;
        EXPECT_EQ(last_console_line(), c.message ? c.message : "-") << c.what;
    }
}

TEST_F(anim_texture_test, depth_mismatch_is_refused)
{
    std::vector<unsigned char> rgb = solid_pixels(4, 4, {1, 2, 3});
    ASSERT_EQ(write_png_rgb((folders.data + "a/rgb.png").c_str(), rgb.data(), 4, 4), 1);
    // Both frames are 4 by 4, so only the depth differs: 4 for the first and 3 for the PNG.
    put("a/depth.seq", anim_header(2, 2, 8, 1, "0 1") + q7_frame(4, 4, 1) + "PNG @a/rgb.png\n");
    EXPECT_EQ(load_texture("@a/depth.seq"), 0u);
    EXPECT_EQ(anim_count(), 0);
    EXPECT_EQ(last_console_line(), "Depth mismatch reading .seq");
}

TEST_F(anim_texture_test, purge_deletes_the_animation_with_its_texture)
{
    // Set before the load, so that the texture belongs to generation 1. It isn't loaded again
    // under generation 2, and the purge therefore drops it.
    texture_generation = 1;
    put("a/flag.seq", four_frames(1));
    load_texture("@a/flag.seq");
    ASSERT_EQ(anim_count(), 1);
    texture_generation = 2;
    purge_textures();
    EXPECT_EQ(texture_cache.textures.count, 0);
    EXPECT_EQ(anim_count(), 0);
}
