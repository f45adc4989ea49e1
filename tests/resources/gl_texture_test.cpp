// Size rules of texture creation that need no GL: power-of-two resampling and dropped top
// levels of images kept in memory, and no texture without a context.
#include "resources/gl_texture.h"
#include "resources/mip_chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A chain whose top-level pixels name their own position: r = x, g = y, b = x >> 8.
unsigned char* position_chain(int width, int height, int channels)
{
    // The block has room for the whole chain, not only the top level, because build_mip_chain
    // writes the smaller levels behind it. It comes from malloc, and whoever ends up with the
    // block releases it with free.
    unsigned char* pixels =
        static_cast<unsigned char*>(malloc(mip_chain_pixels(width, height) * channels));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned char* p = pixels + (size_t(y) * width + x) * channels;
            p[0] = (unsigned char)x;
            p[1] = (unsigned char)y;
            // One byte cannot hold an x above 255: x = 299 is stored as r = 43 and b = 1, and 43 +
            // 256 * 1 gives 299 back.
            p[2] = (unsigned char)(x >> 8);
            if (channels == 4)
                p[3] = 255;
        }
    }
    build_mip_chain(pixels, width, height, channels, 0);
    return pixels;
}

const unsigned char* pixel_at(const unsigned char* pixels, int width, int x, int y, int channels)
{
    return pixels + (size_t(y) * width + x) * channels;
}

} // namespace

TEST(resample_image_pow2, samples_the_nearest_pixel_up_to_powers_of_two)
{
    int width = 300;
    int height = 200;
    // Width and height go in as the source size and come back as the new size. The source block is
    // handed over with the call, so only the result is freed.
    unsigned char* pixels = resample_image_pow2(position_chain(300, 200, 3), &width, &height, 3, 0);
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 256);
    struct Case {
        int x, y, source_x, source_y;
    };
    // The expected sources are the scaled positions rounded down: 511 * 300 / 512 = 299.4 gives
    // 299, 255 * 200 / 256 = 199.2 gives 199, and x = 1 lands at 0.59, which gives 0.
    const Case cases[] = {{511, 0, 299, 0}, {0, 255, 0, 199}, {256, 128, 150, 100}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        const unsigned char* p = pixel_at(pixels, width, c.x, c.y, 3);
        EXPECT_EQ(p[0] + 256 * p[2], c.source_x) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.source_y) << c.x << "," << c.y;
    }
    // The smaller levels are built again: the last pixel is the whole picture's average.
    unsigned char* last = pixels + (mip_chain_pixels(512, 256) - 1) * 3;
    // Green holds y, and rows 0 to 199 average 99.5. The tolerance of 2 leaves room for the
    // rounding at each halving.
    EXPECT_NEAR(last[1], 99, 2);
    free(pixels);
}

TEST(resample_image_pow2, drops_top_levels_only_while_both_sides_exceed_128)
{
    struct Case {
        int width, height, skip, expected_width, expected_height;
    };
    // A skip of 3 takes 1024 through 512 and 256 to 128, and a skip of 4 stops there as well. The
    // 2048 by 64 image loses nothing, because its height is already below the limit.
    const Case cases[] = {
        {1024, 1024, 2, 256, 256},
        {1024, 1024, 3, 128, 128},
        {1024, 1024, 4, 128, 128},
        {2048, 64, 4, 2048, 64},
        {256, 512, 1, 128, 256},
        {512, 512, 0, 512, 512},
        {128, 128, 2, 128, 128},
    };
    for (const Case& c : cases) {
        unsigned char* source = position_chain(c.width, c.height, 4);
        // The level the result must equal, found by walking the source chain.
        const unsigned char* level = source;
        int w = c.width;
        int h = c.height;
        while (w != c.expected_width) {
            // A level takes w * h pixels of 4 bytes. Going from 1024 to 256 therefore passes over
            // 1024 * 1024 * 4 and then 512 * 512 * 4 bytes.
            level += size_t(w) * h * 4;
            w /= 2;
            h /= 2;
        }
        // Copied before the call, because the call takes over the source block and level points
        // into it.
        std::vector<unsigned char> expected(level, level + mip_chain_pixels(w, h) * 4);
        int width = c.width;
        int height = c.height;
        unsigned char* result = resample_image_pow2(source, &width, &height, 4, c.skip);
        EXPECT_EQ(width, c.expected_width) << c.width << "x" << c.height << " skip " << c.skip;
        EXPECT_EQ(height, c.expected_height);
        if (c.expected_width == c.width) {
            EXPECT_EQ(result, source) << "an unchanged image keeps its block";
        }
        // Compares every remaining level, not just the top one, since expected holds the chain
        // down to its last pixel.
        EXPECT_EQ(memcmp(result, expected.data(), expected.size()), 0);
        free(result);
    }
}

TEST(resample_image_pow2, drops_levels_before_resampling)
{
    int width = 600;
    int height = 400;
    // Dropping one level turns 600 by 400 into 300 by 200, which then goes up to 512 by 256 as in
    // the first test.
    unsigned char* pixels = resample_image_pow2(position_chain(600, 400, 3), &width, &height, 3, 1);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    free(pixels);
}

TEST(create_texture, gives_no_texture_without_a_gl_context)
{
    unsigned char* pixels = position_chain(8, 8, 3);
    // The counter is global, so it is zeroed first; a texture that was not made must not be
    // counted.
    texture_memory = 0;
    EXPECT_EQ(create_texture(pixels, 8, 8, 3), 0u);
    EXPECT_EQ(create_texture_single_level(pixels, 8, 8, 3), 0u);
    EXPECT_EQ(create_texture_pow2(pixels, 6, 6, 3, 0, texture_repeat_s), 0u);
    EXPECT_EQ(texture_memory, 0);
    // Unlike resample_image_pow2, the three create calls leave the block with the caller, so it
    // can serve all of them and is freed once here.
    free(pixels);
}
