// Chain sizes and the alpha-weighted box filter that makes the smaller levels.
#include "resources/mip_chain.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MipChain, PixelCountCoversEveryLevelDownToOne)
{
    struct Case {
        int width, height;
        size_t pixels;
    } cases[] = {
        {1, 1, 1},
        {4, 2, 11},        // 4x2, 2x1, 1x1
        {5, 3, 18},        // 5x3, 2x1, 1x1
        {1, 4, 7},         // 1x4, 1x2, 1x1
        {7, 1, 11},        // 7x1, 3x1, 1x1
        {256, 256, 87381}, // (4^9 - 1) / 3
        {16384, 1, 32767},
        {0, 4, 0},
        {4, -1, 0},
        {16385, 1, 0},
        {1, 16385, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mip_chain_pixels(c.width, c.height), c.pixels) << c.width << "x" << c.height;
    EXPECT_EQ(mip_chain_pixels(16384, 16384), (size_t(1) << 28) + 89478485); // no 32-bit wrap
}

struct Rgba {
    unsigned char r, g, b, a;
};

// One 2x2 RGBA level and the pixel it filters to.
TEST(MipChain, RgbaBlockWeightsColourByAlpha)
{
    struct Case {
        Rgba texels[4];
        int flags;
        Rgba expected;
    } cases[] = {
        // All opaque or all transparent: plain averages.
        {{{10, 20, 30, 255}, {20, 30, 40, 255}, {30, 40, 50, 255}, {41, 50, 61, 255}}, 0,
            {25, 35, 45, 255}},
        {{{10, 20, 30, 0}, {20, 30, 40, 0}, {30, 40, 50, 0}, {41, 50, 61, 0}}, 0, {25, 35, 45, 0}},
        // One opaque texel gives its colour; alpha is the quarter sum or, flagged, the largest.
        {{{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}, {9, 99, 199, 255}}, 0, {9, 99, 199, 63}},
        {{{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}, {9, 99, 199, 255}}, 1, {9, 99, 199, 255}},
        // Other flag bits do nothing.
        {{{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}, {9, 99, 199, 255}}, 6, {9, 99, 199, 63}},
        // (100 * 255 + 0 * 85) / 340 = 75 after truncation; alpha 340 >> 2 = 85.
        {{{100, 100, 100, 255}, {0, 0, 0, 85}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0, {75, 75, 75, 85}},
        // A single alpha of 1 (T = 1) still weights.
        {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {250, 128, 3, 1}}, 0, {250, 128, 3, 0}},
    };
    for (const Case& c : cases) {
        // Level 0 is 2x2 (rows: texels 0 1 / 2 3), level 1 follows it.
        std::vector<Rgba> chain(mip_chain_pixels(2, 2));
        for (int i = 0; i < 4; i++)
            chain[i] = c.texels[i];
        downsample_mip_level(&chain[0].r, 2, 2, 4, c.flags);
        const Rgba& got = chain[4];
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

TEST(MipChain, OddRgbSidesDropTheLastColumnAndRow)
{
    // 5x3: level 1 is 2x1 from columns 0-1 and 2-3 of rows 0-1; level 2 averages those two.
    std::vector<unsigned char> chain(mip_chain_pixels(5, 3) * 3, 0xEE);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            for (int c = 0; c < 3; c++)
                chain[(y * 5 + x) * 3 + c] =
                    (unsigned char)(x == 4 || y == 2 ? 255 : 10 * x + 40 * y + c);
    build_rgb_mip_chain(chain.data(), 5, 3);
    const unsigned char* level1 = &chain[15 * 3];
    const unsigned char* level2 = &chain[17 * 3];
    // Block at columns 0-1: (0 + 10 + 40 + 50) / 4 = 25; columns 2-3: (20 + 30 + 60 + 70) / 4 = 45.
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(level1[c], 25 + c);
        EXPECT_EQ(level1[3 + c], 45 + c);
        EXPECT_EQ(level2[c], (25 + c + 45 + c) >> 1);
    }
}

TEST(MipChain, OnePixelWideRgbaUsesThePairRule)
{
    // 1x4 RGBA: levels 1x4, 1x2, 1x1.
    std::vector<Rgba> chain(mip_chain_pixels(1, 4), Rgba{1, 1, 1, 1});
    chain[0] = {100, 0, 0, 255};
    chain[1] = {0, 100, 0, 0};
    chain[2] = {40, 80, 120, 255};
    chain[3] = {60, 100, 140, 255};
    build_rgba_mip_chain(&chain[0].r, 1, 4);
    EXPECT_EQ(chain[4].r, 100); // weighted: only the opaque texel counts
    EXPECT_EQ(chain[4].g, 0);
    EXPECT_EQ(chain[4].a, 127);
    EXPECT_EQ(chain[5].r, 50); // both opaque: plain average
    EXPECT_EQ(chain[5].g, 90);
    EXPECT_EQ(chain[5].a, 255);
    // Level 2 from alphas 127 and 255: (100 * 127 + 50 * 255) / 382 = 66.
    EXPECT_EQ(chain[6].r, 66);
    EXPECT_EQ(chain[6].a, 191);

    halve_rgba_row(&chain[0].r, 2, 1); // the maximum flag on the pair rule
    EXPECT_EQ(chain[2].a, 255);
}

TEST(MipChain, OnePixelChainIsLeftAlone)
{
    unsigned char pixel[4] = {1, 2, 3, 4};
    build_rgba_mip_chain(pixel, 1, 1);
    build_rgb_mip_chain(pixel, 1, 1);
    EXPECT_EQ(pixel[0], 1);
    EXPECT_EQ(pixel[3], 4);
}

TEST(MipChain, ChainFillsEveryLevelOfALargeImage)
{
    // A uniform 37x21 RGBA picture stays uniform through all its levels, ending in the last pixel.
    size_t pixels = mip_chain_pixels(37, 21);
    std::vector<Rgba> chain(pixels + 1, Rgba{0, 0, 0, 0});
    for (int i = 0; i < 37 * 21; i++)
        chain[i] = {12, 34, 56, 200};
    Rgba guard = {9, 9, 9, 9};
    chain[pixels] = guard;
    build_rgba_mip_chain(&chain[0].r, 37, 21);
    for (size_t i = 0; i < pixels; i++) {
        ASSERT_EQ(chain[i].r, 12) << i;
        ASSERT_EQ(chain[i].a, 200) << i;
    }
    EXPECT_EQ(chain[pixels].r, 9); // nothing written past the chain
}
