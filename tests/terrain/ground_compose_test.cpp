// Software ground texture composition: tiles through their mip chains, decals blended in by
// the span rasteriser, the shading multiplied in, and the SIMD row routines against the plain.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <vector>

#include "platform/memory.h"
#include "resources/mip_chain.h"
#include "support/terrain_fixture.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_compose.h"
#include "terrain/ground_spans.h"

namespace {

// An RGBA chain whose every level is one colour: red = the level's width, green = level index.
std::vector<unsigned char> level_coloured_chain(int side)
{
    // Room for the whole chain, four bytes a pixel, with the levels stored one after another from
    // the largest down to 1 x 1.
    std::vector<unsigned char> chain(4 * mip_chain_pixels(side, side));
    size_t at = 0;
    for (int w = side, level = 0; w >= 1; w /= 2, level++) {
        for (int k = 0; k < w * w; k++) {
            // Any pixel drawn from this chain tells which level it came from: with side 64, level
            // 5 is 2 texels wide and shows as red 2, green 5.
            unsigned char texel[4] = {(unsigned char)w, (unsigned char)level, 7, 255};
            memcpy(&chain[at], texel, 4);
            at += 4;
        }
    }
    return chain;
}

// Texel (x, y) of level 0 holds (x, y, x + y, alpha); the rest of the chain is built.
std::vector<unsigned char> coordinate_chain(int width, int height, int alpha)
{
    std::vector<unsigned char> chain(4 * mip_chain_pixels(width, height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned char* t = &chain[4 * ((size_t)y * width + x)];
            t[0] = (unsigned char)x;
            t[1] = (unsigned char)y;
            t[2] = (unsigned char)(x + y);
            t[3] = (unsigned char)alpha;
        }
    }
    // The smaller levels are derived from level 0, so that has to be filled first.
    build_rgba_mip_chain(chain.data(), width, height);
    return chain;
}

// A terrain ready for compose_ground_texture, with flat light and the plain routines selected. It
// owns the images and puts use_mmx back when it goes.
struct compose_terrain {
    test_terrain t{6, 1.0f};
    // The terrain and its decals hold bare pointers into these chains, so they must live as long
    // as the terrain. Growing the outer vector moves the inner ones, which keep their buffers, so
    // earlier pointers stay valid.
    std::vector<std::vector<unsigned char>> images;
    // Initialised before the constructor body runs, and so still sees the value that the body then
    // overwrites.
    int saved_mmx = use_mmx;

    explicit compose_terrain(int size, int light = 128)
    {
        t->ground_texture_size = size;
        size_t samples = (size_t)t->dim * t->dim;
        t->shading = (unsigned char*)xmalloc(3 * samples);
        // Three light bytes per terrain sample. The default of 128 leaves colours unchanged; lower
        // values darken and higher ones brighten.
        memset(t->shading, light, 3 * samples);
        // Tests that want the SIMD path must set the flag after building this object.
        use_mmx = 0;
    }
    ~compose_terrain() { use_mmx = saved_mmx; }

    // Takes over the chain and registers it for a tile type; the type count is raised just enough
    // to include it and never lowered here.
    void set_tile_image(int type, std::vector<unsigned char> chain, int w, int h)
    {
        images.push_back(std::move(chain));
        t->tile_pixels[type] = images.back().data();
        t->tile_widths[type] = w;
        t->tile_heights[type] = h;
        if (t->tile_type_count <= type)
            t->tile_type_count = type + 1;
    }

    // Must run before the first add_decal, which appends to the list and to the grid cells set up
    // here.
    void start_decals()
    {
        init_growable_array(&t->decals, sizeof(decal));
        for (growable_array& cell : t->decal_grid)
            init_growable_array(&cell, sizeof(int));
        for (growable_array& scratch : t->decal_scratch)
            init_growable_array(&scratch, sizeof(int));
    }

    // The decal goes into the list before the grid, because the grid stores list indices and looks
    // the decal up by the index it is given.
    void add_decal(float x, float z, float size, float aspect, float angle,
        std::vector<unsigned char> chain, int w, int h)
    {
        images.push_back(std::move(chain));
        decal d = make_test_decal(x, z, size, aspect, angle);
        d.pixels = images.back().data();
        d.width = w;
        d.height = h;
        ASSERT_TRUE(array_append(&t->decals, &d));
        add_decal_to_grid(t.get(), t->decals.count - 1);
    }

    const unsigned char* pixel(int c, int r)
    {
        // Rows follow one another without gaps, three bytes per pixel, so pixel (c, r) starts at 3
        // * (r * size + c).
        return t->pixel_buffer + 3 * ((size_t)r * t->ground_texture_size + c);
    }

    // Returns a copy, so a result survives the next composition into the same buffer.
    std::vector<unsigned char> image()
    {
        int d = t->ground_texture_size;
        return std::vector<unsigned char>(t->pixel_buffer, t->pixel_buffer + 3 * (size_t)d * d);
    }
};

// Expects images of equal size, as it walks the length of the first. The bytes are widened to int
// before subtracting, so the difference cannot wrap.
int largest_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int largest = 0;
    for (size_t k = 0; k < a.size(); k++)
        largest = std::max(largest, abs(a[k] - b[k]));
    return largest;
}

} // namespace

TEST(GroundCompose, BlockTilesStepDownTheirMipChains)
{
    // 64 tiles in 128 pixels: 2 x 2 pixels per tile; a 64-texel tile shows 56 texels, 28 per
    // pixel, and takes the 2 x 2 level (0.875 texels per pixel).
    compose_terrain c(128);
    c.set_tile_image(0, level_coloured_chain(64), 64, 64);
    memset(c.t->tile_map, 0, 64 * 64);
    // Column 3 of row 5 in the 64-wide map, which is pixels 6 to 7 across and 10 to 11 down.
    c.t->tile_map[5 * 64 + 3] = 1; // a type without an image stays black
    c.t->decal_quad_count = 0;
    compose_ground_texture(c.t.get(), 0, 0, 64);
    // The counter rises once per tile, including the one that stays black.
    EXPECT_EQ(c.t->decal_quad_count, 64 * 64);
    for (int r = 0; r < 128; r++) {
        for (int col = 0; col < 128; col++) {
            bool black = col / 2 == 3 && r / 2 == 5;
            const unsigned char* p = c.pixel(col, r);
            // Red is the width of the chosen level and green its index: five halvings of 64 give
            // 2, and bring 28 texels per pixel down to 0.875.
            ASSERT_EQ(p[0], black ? 0 : 2) << col << " " << r;
            ASSERT_EQ(p[1], black ? 0 : 5) << col << " " << r;
            ASSERT_EQ(p[2], black ? 0 : 7) << col << " " << r;
        }
    }
}

TEST(GroundCompose, OneMagnifiedTileShowsItsTexelsAsBlocks)
{
    compose_terrain c(128);
    c.set_tile_image(0, coordinate_chain(16, 16, 255), 16, 16);
    compose_ground_texture(c.t.get(), 10, 20, 1);
    // 14 texels over 128 pixels, starting one texel in: nearest texel, no blending.
    for (int r = 0; r < 128; r += 7) {
        for (int col = 0; col < 128; col += 5) {
            // Samples at the pixel's centre. A step is 14 / 128, about 0.109 texels, so column 0
            // lands at 1.05 in texel 1 and column 127 at 14.95 in texel 14; the outermost texels 0
            // and 15 are not shown.
            int tx = (int)(1.0f + ((float)col + 0.5f) * (16.0f * 0.875f / 128.0f));
            int ty = (int)(1.0f + ((float)r + 0.5f) * (16.0f * 0.875f / 128.0f));
            EXPECT_EQ(c.pixel(col, r)[0], tx) << col << " " << r;
            EXPECT_EQ(c.pixel(col, r)[1], ty) << col << " " << r;
        }
    }
    EXPECT_EQ(c.pixel(0, 0)[0], 1);
    EXPECT_EQ(c.pixel(127, 127)[0], 14);
}

TEST(GroundCompose, ShadingScalesThePixels)
{
    // The result is texel * light / 128 rounded down: 100 * 255 / 128 = 199.2 gives 199, and 100 *
    // 200 / 128 = 156.25 gives 156.
    struct light_case {
        int light;
        int expected; // for a texel of 100
    } cases[] = {{128, 100}, {0, 0}, {64, 50}, {255, 199}, {200, 156}};
    for (const light_case& lc : cases) {
        for (int simd = 0; simd < 2; simd++) {
            compose_terrain c(64, lc.light);
            // With the same value in the whole chain, the choice of level or texel cannot affect
            // the result, leaving only the light to test.
            std::vector<unsigned char> chain(4 * mip_chain_pixels(8, 8), 100);
            c.set_tile_image(0, chain, 8, 8);
            use_mmx = simd;
            compose_ground_texture(c.t.get(), 0, 0, 4);
            for (unsigned char v : c.image())
                ASSERT_EQ(v, lc.expected) << lc.light << " simd " << simd;
        }
    }
    // A light of 255 doubles a channel only up to 255.
    compose_terrain c(64, 255);
    // 200 * 255 / 128 would be 398, which has to stop at 255 instead of wrapping round.
    std::vector<unsigned char> chain(4 * mip_chain_pixels(8, 8), 200);
    c.set_tile_image(0, chain, 8, 8);
    compose_ground_texture(c.t.get(), 0, 0, 4);
    EXPECT_EQ(c.pixel(10, 10)[0], 255);
}

// The expected value keeps the light in 256ths, so each pixel adds 32, an eighth of a sample.
// Column 0 gives exactly 116; column 63 gives 123.875, cut to 123.
TEST(GroundCompose, ShadingFollowsTheSamplesUnderEachPixel)
{
    // Light rises along x by one per sample; a texture of 4 tiles (8 samples) over 64 pixels
    // has 8 pixels per sample, blended between neighbours.
    compose_terrain c(64);
    for (int z = 0; z < c.t->dim; z++) {
        for (int x = 0; x < c.t->dim; x++)
            memset(c.t->shading + 3 * ((size_t)z * c.t->dim + x), 100 + x, 3);
    }
    std::vector<unsigned char> chain(4 * mip_chain_pixels(8, 8), 128);
    c.set_tile_image(0, chain, 8, 8);
    // Tiles are two samples wide, so starting at tile 8 means starting at sample 16.
    compose_ground_texture(c.t.get(), 8, 0, 4);
    // Pixel k samples x = 16 + k / 8: light 116 + k / 8, times 128 / 128.
    for (int col = 0; col < 64; col++)
        EXPECT_EQ(c.pixel(col, 3)[0], (128 * (256 * 116 + 32 * col)) >> 15) << col;
}

TEST(GroundCompose, AxisAlignedDecalFillsThePixelCentresInside)
{
    compose_terrain c(64);
    c.start_decals();
    // The texture covers 4 tiles = 8 ft: 8 pixels per foot. A 2 ft x 1 ft decal at (3, 5).
    c.add_decal(3.0f, 5.0f, 1.0f, 2.0f, 0.0f, coordinate_chain(4, 4, 255), 4, 4);
    c.t->decal_quad_count = 0;
    compose_ground_texture(c.t.get(), 0, 0, 4);
    // The 4 x 4 tiles count although no tile image is set, and the decal adds one more.
    EXPECT_EQ(c.t->decal_quad_count, 16 + 1);
    // x from 16 to 32 pixels, z (rows) from 36 to 44.
    for (int r = 0; r < 64; r++) {
        for (int col = 0; col < 64; col++) {
            // The decal spans 2 to 4 ft across and 4.5 to 5.5 ft down, at 8 pixels per foot. Upper
            // bounds are exclusive: pixel 31 has its centre at 31.5, inside the edge at 32, and
            // pixel 32 does not.
            bool inside = col >= 16 && col < 32 && r >= 36 && r < 44;
            const unsigned char* p = c.pixel(col, r);
            if (!inside) {
                // Without a tile image the background is black, so any stray decal pixel would
                // show here.
                ASSERT_EQ(p[0] + p[1] + p[2], 0) << col << " " << r;
                continue;
            }
            // 4 texels over 16 pixels along s and 8 pixels along t: minified never, so bilinear.
            float s = ((float)col + 0.5f - 16.0f) / 4.0f - 0.5f;
            float t = ((float)r + 0.5f - 36.0f) / 2.0f - 0.5f;
            // Blending stops at the outer texel centres. At column 16 s comes to -0.375 and is
            // held at 0; at column 31 it comes to 3.375 and is held at 3.
            s = s < 0.0f ? 0.0f : s > 3.0f ? 3.0f : s;
            t = t < 0.0f ? 0.0f : t > 3.0f ? 3.0f : t;
            // Red holds the texel's x and green its y, so the blended colour is the sampling
            // position itself, give or take the rounding to whole bytes.
            ASSERT_NEAR(p[0], s, 1.01f) << col << " " << r;
            ASSERT_NEAR(p[1], t, 1.01f) << col << " " << r;
        }
    }
}

TEST(GroundCompose, DecalAlphaBlendsOverTheTiles)
{
    // The blend is (decal * alpha + tile * (255 - alpha)) / 255 rounded down. For alpha 128 that
    // is (12800 + 25400) / 255 = 149.8, hence 149; for alpha 1 it is 199.6, hence 199.
    struct alpha_case {
        int alpha;
        int expected; // over a tile of 200 with a decal texel of 100 in red
    } cases[] = {{0, 200}, {255, 100}, {128, 149}, {1, 199}};
    for (const alpha_case& a : cases) {
        for (int simd = 0; simd < 2; simd++) {
            compose_terrain c(64);
            std::vector<unsigned char> tile(4 * mip_chain_pixels(8, 8), 200);
            c.set_tile_image(0, tile, 8, 8);
            c.start_decals();
            std::vector<unsigned char> chain(4 * mip_chain_pixels(2, 2));
            for (size_t k = 0; k < chain.size(); k += 4) {
                // Green and blue of the decal stay 0, so those channels show how much of the tile
                // is left.
                chain[k] = 100;
                chain[k + 3] = (unsigned char)a.alpha;
            }
            // The centre at 4 ft falls on pixel 32. The decal is turned, but reaches 8 pixels from
            // its centre to each side, so pixel (32, 32) is well within it.
            c.add_decal(4.0f, 4.0f, 2.0f, 1.0f, 0.3f, chain, 2, 2);
            use_mmx = simd;
            compose_ground_texture(c.t.get(), 0, 0, 4);
            EXPECT_EQ(c.pixel(32, 32)[0], a.expected) << a.alpha << " simd " << simd;
            EXPECT_EQ(c.pixel(32, 32)[1], a.alpha == 255 ? 0 : (200 * (255 - a.alpha)) / 255)
                << a.alpha;
            // Far outside the decal, the tile must come through unchanged.
            EXPECT_EQ(c.pixel(2, 2)[0], 200);
        }
    }
}

TEST(GroundCompose, OneTexelWideDecalsReadOnlyTheirOwnTexels)
{
    // Bilinear magnification of an image one texel wide (and one of one texel high): the
    // missing neighbour gets no weight and nothing outside the image is read.
    struct side_case {
        int w, h;
    } cases[] = {{1, 4}, {4, 1}, {1, 1}};
    for (const side_case& sc : cases) {
        for (int simd = 0; simd < 2; simd++) {
            // Holds exactly one level and no smaller ones, so there are no spare texels behind the
            // image to hide a read past its end.
            std::vector<unsigned char> texels(4 * (size_t)sc.w * sc.h);
            for (size_t k = 0; k < texels.size(); k += 4) {
                // Red is the same in each texel, so a correct blend gives 90 whatever the weights,
                // while a share from elsewhere would generally alter it. Green differs per texel
                // but is not checked.
                texels[k] = 90;
                texels[k + 1] = (unsigned char)(k / 4 * 50);
                texels[k + 3] = 255;
            }
            std::vector<unsigned char> image(3 * 32 * 32, 0);
            use_mmx = simd;
            span_point top = {4.0f, 4.0f}, left = {4.0f, 28.0f}, bottom = {28.0f, 28.0f},
                       right = {28.0f, 4.0f};
            // The square is 24 pixels wide, so steps of w / 24 and h / 24 texels per pixel spread
            // the whole image across it once.
            raster_ground_span(image.data(), 32, texels.data(), sc.w, sc.h, top, left, bottom,
                right, top, {(float)sc.w / 24.0f, 0.0f}, {0.0f, (float)sc.h / 24.0f});
            EXPECT_EQ(image[3 * (10 * 32 + 10)], 90) << sc.w << "x" << sc.h;
            // Column 27 is the last one inside the square, where the right-hand neighbour is
            // missing.
            EXPECT_EQ(image[3 * (5 * 32 + 27)], 90) << sc.w << "x" << sc.h;
            EXPECT_EQ(image[3 * (2 * 32 + 2)], 0);
        }
    }
    // No compose_terrain is built in this test, so nothing else resets the flag.
    use_mmx = 0;
}

TEST(GroundCompose, SimdRoutinesMatchThePlainOnes)
{
    // A fixed seed makes each run draw the same cases, so a failing trial number can be repeated.
    std::mt19937 random(77);
    auto byte = [&] { return (unsigned char)(random() & 255); };
    // Row routines on random images, positions and steps.
    for (int trial = 0; trial < 400; trial++) {
        // Sides are powers of two from 1 to 64, chosen separately, so narrow and one-texel images
        // occur too.
        int w = 1 << (random() % 7), h = 1 << (random() % 7);
        std::vector<unsigned char> texels(4 * (size_t)w * h);
        for (unsigned char& t : texels)
            t = byte();
        for (size_t k = 3; k < texels.size(); k += 4) {
            int kind = random() % 4;
            // About a quarter of the texels are fully transparent and a quarter fully opaque;
            // purely random alpha would seldom hit these two extremes.
            texels[k] = kind == 0 ? 0 : kind == 1 ? 255 : texels[k];
        }
        std::vector<unsigned char> plain(3 * 64), simd;
        for (unsigned char& p : plain)
            p = byte();
        // Blending depends on what is already in the row, so both routines must begin with the
        // same pixels.
        simd = plain;
        // Taking 1 << 16 as one texel, starts run from half an image before the first texel to
        // half an image past the last, so positions outside the image are covered as well.
        int32_t u = (int32_t)(random() % (w << 17)) - (w << 15),
                v = (int32_t)(random() % (h << 17)) - (h << 15);
        // Steps lie between -1.5 and 1.5 texels per pixel on the same scale, so rows are also
        // walked backwards.
        int32_t du = (int32_t)(random() % 0x30000) - 0x18000,
                dv = (int32_t)(random() % 0x30000) - 0x18000;
        if (trial % 2) {
            blend_span_bilinear(plain.data(), 64, texels.data(), w, h, u, v, du, dv);
            blend_span_bilinear_mmx(simd.data(), 64, texels.data(), w, h, u, v, du, dv);
        } else {
            blend_span_nearest(plain.data(), 64, texels.data(), w, h, u, v, du, dv);
            blend_span_nearest_mmx(simd.data(), 64, texels.data(), w, h, u, v, du, dv);
        }
        // A difference above 1 ends the test at once; a difference of 1 is still a failure through
        // the next line, but lets the remaining trials run.
        ASSERT_LE(largest_difference(plain, simd), 1) << trial;
        EXPECT_EQ(plain, simd) << trial;
    }
    // Shading rows on random light.
    std::vector<unsigned char> light(3 * 129 * 129);
    for (unsigned char& l : light)
        l = byte();
    for (int trial = 0; trial < 200; trial++) {
        std::vector<unsigned char> plain(3 * 128), simd;
        for (unsigned char& p : plain)
            p = byte();
        simd = plain;
        uint32_t x = random() % (64 << 16), z = random() % (128 << 16), step = random() % (1 << 16);
        modulate_shading_span(plain.data(), 128, light.data(), 129, x, step, z);
        modulate_shading_span_mmx(simd.data(), 128, light.data(), 129, x, step, z);
        ASSERT_LE(largest_difference(plain, simd), 1) << trial;
        EXPECT_EQ(plain, simd) << trial;
    }
}

TEST(GroundCompose, SimdCompositionMatchesThePlainOne)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 12; trial++) {
        // Cycles through texture sizes 32, 64, 128 and 256, three trials each.
        int size = 32 << (trial % 4);
        compose_terrain c(size);
        for (size_t k = 0; k < 3 * (size_t)c.t->dim * c.t->dim; k++)
            c.t->shading[k] = (unsigned char)(random() & 255);
        for (int type = 0; type < 3; type++) {
            int side = 4 << (random() % 5);
            std::vector<unsigned char> chain(4 * mip_chain_pixels(side, side));
            for (unsigned char& b : chain)
                b = (unsigned char)(random() & 255);
            c.set_tile_image(type, chain, side, side);
        }
        for (int k = 0; k < 64 * 64; k++)
            c.t->tile_map[k] = (unsigned char)(random() % 3);
        c.start_decals();
        for (int d = 0; d < 30; d++) {
            int w = 1 << (random() % 7), h = 1 << (random() % 7);
            std::vector<unsigned char> chain(4 * mip_chain_pixels(w, h));
            for (unsigned char& b : chain)
                b = (unsigned char)(random() & 255);
            // The order in which these arguments draw their random numbers is up to the compiler.
            // That is harmless here, since both compositions use the one scene that results.
            c.add_decal(128.0f * unit(random), 128.0f * unit(random), 0.2f + 20.0f * unit(random),
                0.2f + 3.0f * unit(random), 6.3f * unit(random), chain, w, h);
        }
        int n = 1 << (random() % 7);
        // The corner is a multiple of n, which keeps the square within the 64 x 64 tiles: for n =
        // 16 it can be 0, 16, 32 or 48.
        int x = (int)(random() % (64 / n)) * n, z = (int)(random() % (64 / n)) * n;
        compose_ground_texture(c.t.get(), x, z, n);
        // Saved before the second call, which composes into the same buffer.
        std::vector<unsigned char> plain = c.image();
        use_mmx = 1;
        compose_ground_texture(c.t.get(), x, z, n);
        // Whole images may differ by 1 per channel, a looser demand than the exact match asked of
        // the single rows above.
        EXPECT_LE(largest_difference(plain, c.image()), 1) << trial;
    }
}

TEST(GroundCompose, MmxFlagFollowsEdxBit23AndIsNeverCleared)
{
    int saved = use_mmx;
    const unsigned int mmx = 1u << 23;
    // The flag before the call, whether the processor query was answered, the EDX bits it gave,
    // and the flag expected afterwards.
    struct Case {
        int before;
        int answered;
        unsigned int edx;
        int after;
    } cases[] = {
        {0, 1, mmx, 1}, {0, 1, ~mmx, 0}, // every other feature, not this one
        {0, 0, mmx, 0},                  // no answer: registers mean nothing
        {1, 1, 0, 1},                    // --nommx clears it, nothing here does
        {0, 1, mmx >> 1, 0},             // a neighbouring bit
    };
    for (const Case& c : cases) {
        use_mmx = c.before;
        note_processor_features(c.answered, c.edx);
        EXPECT_EQ(use_mmx, c.after) << c.before << " " << c.answered << " " << std::hex << c.edx;
    }
    // Has to start from 0: as the flag is never cleared, an earlier 1 would hide a wrong answer.
    use_mmx = 0;
    cpu_has_mmx(); // this processor's own answer leads to the same choice
    unsigned int a, b, c, d;
    int answered = __get_cpuid(1, &a, &b, &c, &d);
    // When the query is not supported, __get_cpuid returns 0 and leaves d unset; the && then keeps
    // d from being read.
    EXPECT_EQ(use_mmx, answered && (d & mmx) ? 1 : 0);
    use_mmx = saved;
}
