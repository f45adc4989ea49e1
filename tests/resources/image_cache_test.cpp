// The image cache: RGBA chains in memory at power-of-two sizes, shared per name, purged by
// generation like textures.
#include "resources/image_cache.h"

#include "resources/mip_chain.h"
#include "resources/start_settings.h"
#include "resources/texture_cache.h"
#include "support/data_folders_fixture.h"
#include "support/texture_fixture.h"

#include <gtest/gtest.h>

namespace {

// Fixture that gives each test empty image caches and data folders of its own. The caches and
// settings are globals that outlive a test, so they are cleared on both sides.
class image_cache_test : public testing::Test {
  protected:
    void SetUp() override
    {
        // Checks such as a count of 1 only hold when no earlier test left entries behind.
        empty_texture_caches();
        folders = use_test_folders();
    }
    void TearDown() override
    {
        empty_texture_caches();
        // One test sets this global to 1; left so, later large images would load at reduced size.
        texture_skip_levels = 0;
    }
    // Takes the name relative to the data folder; the tests load the same file as "@" plus that
    // name.
    void put(const std::string& name, const std::string& bytes)
    {
        write_test_file(folders.data + name, bytes);
    }

    test_folders folders;
};

} // namespace

TEST_F(image_cache_test, rgb_images_become_rgba_over_the_whole_chain)
{
    put("i/odd.ppm", ppm_text(3, 2, solid_pixels(3, 2, {10, 20, 30})));
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_EQ(load_image("@i/odd.ppm", &pixels, &width, &height), 1);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // The 3x2 source became 4x2, so the chain holds 8 + 2 + 1 = 11 pixels, all of one colour.
    for (size_t i = 0; i < mip_chain_pixels(4, 2); i++) {
        EXPECT_EQ(pixels[4 * i], 10);
        EXPECT_EQ(pixels[4 * i + 3], 255) << "pixel " << i;
    }
    EXPECT_STREQ(get_image_name(pixels), "@i/odd.ppm");
    // Only the start of a block finds its name, not a pointer to its second pixel.
    EXPECT_EQ(get_image_name(pixels + 4), nullptr);

    unsigned char* again = nullptr;
    ASSERT_EQ(load_image("@i/odd.ppm", &again, &width, &height), 1);
    EXPECT_EQ(again, pixels);
    EXPECT_EQ(image_cache.count, 1);
}

TEST_F(image_cache_test, keeps_alpha_of_q7_and_drops_levels_unless_full_detail)
{
    put("i/big.dat", delta_image(256, 256, 4, solid_pixels(256, 256, {1, 2, 3, 77})));
    put("i/full.dat", delta_image(256, 256, 4, solid_pixels(256, 256, {1, 2, 3, 77})));
    texture_skip_levels = 1;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_EQ(load_image("@i/big.dat", &pixels, &width, &height), 1);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(pixels[3], 77);
    // The "!" keeps the full 256 despite the skipped level, and is not part of the stored name.
    ASSERT_EQ(load_image("!@i/full.dat", &pixels, &width, &height), 1);
    EXPECT_EQ(width, 256);
    EXPECT_STREQ(get_image_name(pixels), "@i/full.dat");
}

TEST_F(image_cache_test, missing_or_unreadable_files_give_nothing)
{
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    EXPECT_EQ(load_image("@i/none.png", &pixels, &width, &height), 0);
    put("i/text.png", "LINK @i/other.png");
    EXPECT_EQ(load_image("@i/text.png", &pixels, &width, &height), 0) << "images know no links";
    EXPECT_EQ(image_cache.count, 0);
}

TEST_F(image_cache_test, purge_removes_images_of_old_generations)
{
    put("i/a.ppm", ppm_text(2, 2, solid_pixels(2, 2, {1, 1, 1})));
    put("i/b.ppm", ppm_text(2, 2, solid_pixels(2, 2, {2, 2, 2})));
    put("i/c.ppm", ppm_text(2, 2, solid_pixels(2, 2, {3, 3, 3})));
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    load_image("@i/a.ppm", &pixels, &width, &height);
    texture_generation = 1;
    load_image("@i/b.ppm", &pixels, &width, &height);
    // The reload below moves c to generation 2, while b stays at 1 and is the one removed. The
    // entry loaded before generation 1 is kept although it is older.
    load_image("@i/c.ppm", &pixels, &width, &height);
    texture_generation = 2;
    load_image("@i/c.ppm", &pixels, &width, &height);
    debug_level = 1;
    purge_textures();
    // Reset before the ASSERT, which could leave the test early.
    debug_level = 0;
    ASSERT_EQ(image_cache.count, 2);
    EXPECT_EQ(last_console_line(), "deleting image @i/b.ppm");
    EXPECT_STREQ(static_cast<image_entry**>(image_cache.items)[0]->name, "@i/a.ppm");
    EXPECT_STREQ(static_cast<image_entry**>(image_cache.items)[1]->name, "@i/c.ppm");
}
