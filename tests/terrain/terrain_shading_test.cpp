// Terrain shading from the sun, the sky and the shadows; the lightmap blocks, their texels and
// their uploads; and how a height change reaches the ground textures.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/memory.h"
#include "resources/track_lighting.h"
#include "support/terrain_fixture.h"
#include "terrain/ground_rings.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_settings.h"
#include "terrain/terrain_shading.h"

namespace {

// A terrain with shading and shadow bytes, lit by a sun overhead.
struct shaded_terrain {
    test_terrain t;
    track_lighting_state saved_light = track_lighting;

    explicit shaded_terrain(int levels) : t(levels, 1.0f)
    {
        size_t samples = (size_t)t->dim * t->dim;
        t->shading = (unsigned char*)xmalloc(3 * samples);
        t->shadows = (unsigned char*)xmalloc(samples);
        memset(t->shading, 0, 3 * samples);
        memset(t->shadows, 0, samples);
        track_lighting.sun_vector[0] = 0.0f;
        track_lighting.sun_vector[1] = 1.0f;
        track_lighting.sun_vector[2] = 0.0f;
        for (int c = 0; c < 3; c++) {
            track_lighting.sun_color[c] = 1.0f;
            track_lighting.ambient[c] = 0.5f;
        }
    }
    ~shaded_terrain() { track_lighting = saved_light; }

    const unsigned char* shade(int x, int z)
    {
        return t->shading + 3 * ((size_t)x + (size_t)t->dim * z);
    }

    // Ground blocks and their stamps for the software back end.
    void use_software_textures()
    {
        int blocks = 1 << (t->levels - 6);
        t->back_end = 1;
        t->block_stamps = (int*)xmalloc((size_t)blocks * blocks * sizeof(int));
        memset(t->block_stamps, 0, (size_t)blocks * blocks * sizeof(int));
        memset(t->ring_stamps, 0, sizeof t->ring_stamps);
    }

    // Lightmap blocks for a GPU back end, without textures (no GL context).
    void use_lightmap_blocks()
    {
        use_software_textures();
        t->back_end = 2;
        ASSERT_TRUE(create_lightmap_textures(t.get()));
    }

    int dirty(int bx, int bz)
    {
        int index = bx + t->lightmap_blocks_per_side * bz;
        return (t->lightmap_dirty_bits[index >> 3] >> (index & 7)) & 1;
    }
};

} // namespace

TEST(TerrainShading, LightFromSunSkyAndShadow)
{
    struct light_case {
        const char* what;
        float sun[3];
        int shadow;
        float colour[3];
        unsigned char expected[3];
    } cases[] = {
        {"lit", {0.0f, 1.0f, 0.0f}, 0, {1.0f, 1.0f, 1.0f}, {191, 191, 191}},
        {"fully shadowed: only the ambient light", {0.0f, 1.0f, 0.0f}, 255, {1.0f, 1.0f, 1.0f},
            {63, 63, 63}},
        {"facing away from the sun", {0.0f, -1.0f, 0.0f}, 0, {1.0f, 1.0f, 1.0f}, {63, 63, 63}},
        {"half shadowed, coloured sun", {0.0f, 1.0f, 0.0f}, 51, {2.0f, 0.5f, 0.0f}, {255, 114, 63}},
        {"low sun", {0.8f, 0.6f, 0.0f}, 0, {1.0f, 1.0f, 1.0f}, {140, 140, 140}},
        {"coloured sun", {0.0f, 1.0f, 0.0f}, 0, {0.9f, 1.0f, 0.0f}, {178, 191, 63}},
    };
    for (const light_case& c : cases) {
        shaded_terrain s(6);
        memcpy(track_lighting.sun_vector, c.sun, sizeof c.sun);
        memcpy(track_lighting.sun_color, c.colour, sizeof c.colour);
        s.t->shadows[20 + s.t->dim * 30] = (unsigned char)c.shadow;
        update_terrain_shading(s.t.get(), 20, 30, 20, 30);
        for (int ch = 0; ch < 3; ch++)
            EXPECT_EQ(s.shade(20, 30)[ch], c.expected[ch]) << c.what << " channel " << ch;
    }
}

TEST(TerrainShading, WorksOnTheClampedRectangleOnly)
{
    shaded_terrain s(6);
    update_terrain_shading(s.t.get(), -10, 120, 3, 500);
    int last = s.t->dim - 1;
    for (int z = 0; z <= last; z++) {
        for (int x = 0; x <= last; x++) {
            bool inside = x <= 3 && z >= 120;
            EXPECT_EQ(s.shade(x, z)[1], inside ? 191 : 0) << x << " " << z;
        }
    }
}

TEST(TerrainShading, FollowsHeightChanges)
{
    shaded_terrain s(7);
    s.use_software_textures();
    update_terrain_shading(s.t.get(), 0, 0, s.t->dim - 1, s.t->dim - 1);
    memset(s.t->block_stamps, 0, 4 * sizeof(int));
    std::vector<unsigned char> before(s.t->shading, s.t->shading + 3 * (size_t)s.t->dim * s.t->dim);
    s.t->frame_counter = 9;
    // A bump at sample (200, 60): block (1, 0) of the 2 x 2 ground blocks.
    deform_terrain(s.t.get(), 200.0f, 60.0f, 6.0f, 3.0f);
    int changed = 0;
    for (int z = 0; z < s.t->dim; z++) {
        for (int x = 0; x < s.t->dim; x++) {
            bool differs =
                memcmp(s.shade(x, z), &before[3 * ((size_t)x + (size_t)s.t->dim * z)], 3) != 0;
            changed += differs;
            if (differs) {
                EXPECT_LE(abs(x - 200), 7) << x << " " << z;
                EXPECT_LE(abs(z - 60), 7) << x << " " << z;
            }
        }
    }
    EXPECT_GT(changed, 50);
    // On the slopes of the bump the light drops.
    EXPECT_LT(s.shade(197, 60)[0] + s.shade(203, 60)[0], 2 * 191);
    EXPECT_EQ(s.t->block_stamps[0], 0);
    EXPECT_EQ(s.t->block_stamps[1], 9);
    EXPECT_EQ(s.t->block_stamps[2], 0);
    EXPECT_EQ(s.t->block_stamps[3], 0);
}

// With normal maps on, each sample also keeps its normal's x and z and the light that reaches
// it, and the lightmap blocks carry those bytes in place of the shading.
TEST(TerrainShading, NormalBytesWithNormalMaps)
{
    shaded_terrain s(6);
    size_t samples = (size_t)s.t->dim * s.t->dim;
    s.t->normal_maps_on = 1;
    s.t->normal_bytes = (unsigned char*)xmalloc(3 * samples);
    memset(s.t->normal_bytes, 0, 3 * samples);
    // Flat on the left, a slope down toward +x and +z on the right.
    s.t.set_heights([](int i, int j) { return i < 64 ? 0.0f : -0.75f * (i - 64) - 0.25f * j; });
    s.t->shadows[70 + (size_t)s.t->dim * 20] = 100;
    update_terrain_shading(s.t.get(), 0, 0, s.t->dim - 1, s.t->dim - 1);
    auto bytes = [&](int x, int z) { return s.t->normal_bytes + 3 * ((size_t)x + s.t->dim * z); };
    EXPECT_EQ(bytes(20, 20)[0], 128);
    EXPECT_EQ(bytes(20, 20)[1], 255);
    EXPECT_EQ(bytes(20, 20)[2], 128);
    float n[3];
    sample_normal(s.t.get(), 70, 20, n);
    EXPECT_GT(n[0], 0.5f);
    EXPECT_EQ(bytes(70, 20)[0], (int)(n[0] * 127.0f) + 128);
    EXPECT_EQ(bytes(70, 20)[1], 155);
    EXPECT_EQ(bytes(70, 20)[2], (int)(n[2] * 127.0f) + 128);
    EXPECT_GT(bytes(70, 20)[2], 128);
    // The shading is still kept for the software back end.
    EXPECT_EQ(s.shade(20, 20)[0], 191);

    s.use_lightmap_blocks();
    build_lightmap_block(s.t.get(), 0, 0);
    const unsigned char* texel = s.t->pixel_buffer + 3 * ((64 + 70) + 256 * (size_t)(64 + 20));
    EXPECT_EQ(memcmp(texel, bytes(70, 20), 3), 0);
}

TEST(TerrainShading, LightmapBlocksCoverTheSamplesWithMargins)
{
    struct size_case {
        int levels, blocks;
        std::vector<int> texels;
    } cases[] = {
        {6, 1, {256}},
        {7, 1, {512}},
        {8, 2, {512, 256}},
        {10, 6, {512, 512, 512, 512, 512, 256}},
    };
    for (const size_case& c : cases) {
        test_terrain t(c.levels, 1.0f);
        ASSERT_EQ(lightmap_blocks_for(t.get()), c.blocks) << c.levels;
        for (int b = 0; b < c.blocks; b++)
            EXPECT_EQ(lightmap_block_texels(t.get(), b), c.texels[b]) << c.levels << " block " << b;
    }
    // Sample 384 + k lies in texel 64 + k of block 1; the margins repeat the border samples.
    shaded_terrain s(8);
    for (int z = 0; z < s.t->dim; z++) {
        for (int x = 0; x < s.t->dim; x++) {
            unsigned char* p = s.t->shading + 3 * ((size_t)x + (size_t)s.t->dim * z);
            p[0] = (unsigned char)x;
            p[1] = (unsigned char)(x >> 8);
            p[2] = (unsigned char)z;
        }
    }
    s.use_lightmap_blocks();
    EXPECT_FLOAT_EQ(s.t->lightmap_texel, 1.0f / 256.0f);
    build_lightmap_block(s.t.get(), 1, 0);
    const unsigned char* texels = s.t->pixel_buffer;
    auto texel = [&](int tx, int tz) { return texels + 3 * ((size_t)tx + 256 * (size_t)tz); };
    EXPECT_EQ(texel(64, 64)[0] + 256 * texel(64, 64)[1], 384);
    EXPECT_EQ(texel(64, 64)[2], 0);
    EXPECT_EQ(texel(0, 0)[0] + 256 * texel(0, 0)[1], 320);
    EXPECT_EQ(texel(0, 0)[2], 0);                              // z clamped to 0
    EXPECT_EQ(texel(255, 0)[0] + 256 * texel(255, 0)[1], 512); // x clamped to the last sample
    build_lightmap_block(s.t.get(), 0, 1);
    EXPECT_EQ(texels[3 * (10 + 512 * 100) + 2], (unsigned char)(384 - 64 + 100));
}

TEST(TerrainShading, EditsDirtyTheirLightmapBlocksAndUploadsMarkTheGround)
{
    shaded_terrain s(10); // 6 x 6 lightmap blocks, 16 x 16 ground blocks
    s.use_lightmap_blocks();
    s.t->frame_counter = 4;
    // Samples 380..390 span block columns 0 and 1; the ground textures wait for the upload.
    invalidate_ground_textures(s.t.get(), 380, 10, 390, 20);
    EXPECT_EQ(s.dirty(0, 0), 1);
    EXPECT_EQ(s.dirty(1, 0), 1);
    EXPECT_EQ(s.dirty(2, 0), 0);
    EXPECT_EQ(s.dirty(0, 1), 0);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(s.t->block_stamps[b], 0);

    // One block per call, from the cursor on.
    upload_dirty_lightmap_blocks(s.t.get(), 1);
    EXPECT_EQ(s.dirty(0, 0), 0);
    EXPECT_EQ(s.dirty(1, 0), 1);
    EXPECT_EQ(s.t->lightmap_upload_cursor, 1);
    // Block 0 covers samples 0..384: ground block columns 0 to 3 (384 >> 7), row 0 to 3.
    for (int bz = 0; bz < 16; bz++) {
        for (int bx = 0; bx < 16; bx++)
            EXPECT_EQ(s.t->block_stamps[bz * 16 + bx], bx <= 3 && bz <= 3 ? 4 : 0)
                << bx << " " << bz;
    }
    upload_dirty_lightmap_blocks(s.t.get(), 1);
    EXPECT_EQ(s.dirty(1, 0), 0);
    EXPECT_EQ(s.t->lightmap_upload_cursor, 2);
    EXPECT_EQ(s.t->block_stamps[6], 4); // 768 >> 7 = 6: the far edge of block 1
    EXPECT_EQ(s.t->block_stamps[7], 0);

    // Nothing dirty: every block is examined and the cursor comes back where it started.
    upload_dirty_lightmap_blocks(s.t.get(), 1);
    EXPECT_EQ(s.t->lightmap_upload_cursor, 2);
    // Limit 0 uploads every dirty block in one call.
    invalidate_ground_textures(s.t.get(), 0, 0, 2048, 2048);
    upload_dirty_lightmap_blocks(s.t.get(), 0);
    for (int bz = 0; bz < 6; bz++) {
        for (int bx = 0; bx < 6; bx++)
            EXPECT_EQ(s.dirty(bx, bz), 0);
    }
    EXPECT_EQ(s.t->lightmap_upload_cursor, 2);
}

TEST(TerrainShading, SoftwareTexturesAreMarkedAtOnce)
{
    shaded_terrain s(8);
    s.use_software_textures();
    int saved = ground_ring_level;
    ground_ring_level = 2;
    s.t->eye_cell[0] = 300;
    s.t->eye_cell[1] = 40;
    s.t->frame_counter = 12;
    s.t->ring_stamps[3][0] = 2;
    // Level 3 ring: cells of 16 samples from cell ((300 - 8) >> 4) - 1 = 17 along x and
    // ((40 - 8) >> 4) - 1 = 1 along z.
    invalidate_ground_textures(s.t.get(), 285, 20, 300, 20);
    EXPECT_EQ(s.t->block_stamps[2], 12); // 285 >> 7 = 2, row 0
    EXPECT_EQ(s.t->block_stamps[1], 0);
    EXPECT_EQ(s.t->ring_stamps[3][0], 2);  // samples 272..288: stale already, keeps its stamp
    EXPECT_EQ(s.t->ring_stamps[3][1], 12); // 288..304
    EXPECT_EQ(s.t->ring_stamps[3][2], 0);  // 304..320
    EXPECT_EQ(s.t->ring_stamps[3][5], 0);  // z 32..48
    // The level-2 ring starts at z sample 24, past the rectangle.
    for (int slot = 0; slot < 16; slot++)
        EXPECT_EQ(s.t->ring_stamps[2][slot], 0) << slot;
    ground_ring_level = saved;
}
