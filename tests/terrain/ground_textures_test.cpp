// The ground texture cache without a GL context: which texture each update builds, how the
// rings follow the eye, and the order in which stale textures come back. Textures of name 0
// are composed but not uploaded, so the order shows in the cache's state.
#include <gtest/gtest.h>

#include <string.h>

#include "platform/memory.h"
#include "support/terrain_fixture.h"
#include "terrain/ground_rings.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_settings.h"

namespace {

struct cache_terrain {
    test_terrain t;
    int saved_ring_level = ground_ring_level;

    explicit cache_terrain(int levels, int ring_level = 1) : t(levels, 1.0f)
    {
        ground_ring_level = ring_level;
        t->back_end = 1;
        t->ground_texture_size = 8;
        size_t samples = (size_t)t->dim * t->dim;
        t->shading = (unsigned char*)xmalloc(3 * samples);
        memset(t->shading, 128, 3 * samples);
        start_ground_texture_state(t.get());
    }
    ~cache_terrain() { ground_ring_level = saved_ring_level; }

    void eye_at(float x, float z)
    {
        t->eye_position[0] = x;
        t->eye_position[2] = z;
    }

    int unbuilt(int level)
    {
        int count = 0;
        for (int slot = 0; slot < 16; slot++)
            count += t->ring_ready[level][slot] == 0;
        return count;
    }
};

} // namespace

TEST(GroundTextures, FirstUpdatesBuildBlocksThenRingsCoarseFirst)
{
    cache_terrain c(7);
    c.eye_at(100.0f, 60.0f);
    update_ground_textures(c.t.get());
    for (int b = 0; b < 4; b++)
        EXPECT_EQ(c.t->block_stamps[b], 0);
    // A terrain of 128 tiles: the level-5 ring covers all of it from origin 0.
    EXPECT_EQ(ring_origin(c.t->eye_cell[0], 5, 7), 0);
    EXPECT_EQ(c.t->ring_ready[5][0], 1);
    EXPECT_EQ(c.unbuilt(5), 15);
    EXPECT_EQ(c.t->decal_quad_count, 32 * 32);
    for (int call = 1; call < 16; call++)
        update_ground_textures(c.t.get());
    EXPECT_EQ(c.unbuilt(5), 0);
    EXPECT_EQ(c.unbuilt(4), 16);
    // Then levels 4, 3, 2 and 1; level 0 is finer than the finest ring level.
    for (int call = 0; call < 64; call++)
        update_ground_textures(c.t.get());
    for (int level = 1; level <= 5; level++)
        EXPECT_EQ(c.unbuilt(level), 0) << level;
    EXPECT_EQ(c.unbuilt(0), 16);
    // Nothing stale: an update builds nothing.
    update_ground_textures(c.t.get());
    EXPECT_EQ(c.t->decal_quad_count, 0);
}

TEST(GroundTextures, MovingTheEyeRebuildsTheSlotsThatScrollIn)
{
    cache_terrain c(8);
    c.eye_at(300.0f, 300.0f); // eye cell (300, 300)
    for (int call = 0; call < 100; call++)
        update_ground_textures(c.t.get());
    for (int level = 1; level <= 5; level++)
        ASSERT_EQ(c.unbuilt(level), 0);
    unsigned int ids[6][16];
    for (int level = 0; level < 6; level++) {
        for (int slot = 0; slot < 16; slot++)
            c.t->ring_textures[level][slot] = 1000 * level + slot; // stand-ins to follow the torus
    }
    memcpy(ids, c.t->ring_textures, sizeof ids);
    // Two samples along +x cross a cell border of level 1 (cells of 4 samples), whose origin
    // moves from 73 to 74, and no border of the coarser levels.
    int before[6];
    for (int level = 0; level < 6; level++)
        before[level] = ring_origin(300, level, 8);
    c.eye_at(302.0f, 300.0f);
    update_ground_textures(c.t.get());
    for (int level = 2; level <= 5; level++) {
        EXPECT_EQ(ring_origin(302, level, 8), before[level]) << level;
        EXPECT_EQ(c.unbuilt(level), 0) << level;
    }
    ASSERT_EQ(ring_origin(302, 1, 8), before[1] + 1);
    // The new column 3 was unbuilt; its first slot was built by this call.
    EXPECT_EQ(c.unbuilt(1), 3);
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.t->ring_textures[1][j * 4 + i], ids[1][j * 4 + i + 1]) << j << " " << i;
        // The texture of the column that scrolled out is reused for the one that came in.
        EXPECT_EQ(c.t->ring_textures[1][j * 4 + 3], ids[1][j * 4]) << j;
    }
    EXPECT_EQ(c.t->ring_ready[1][3], 1);
    for (int call = 0; call < 3; call++)
        update_ground_textures(c.t.get());
    EXPECT_EQ(c.unbuilt(1), 0);
    memset(c.t->ring_textures, 0, sizeof c.t->ring_textures);
}

TEST(GroundTextures, OldestStaleTextureComesBackFirst)
{
    cache_terrain c(8, 4);
    c.eye_at(10.0f, 10.0f);
    for (int call = 0; call < 40; call++)
        update_ground_textures(c.t.get());
    ASSERT_EQ(c.unbuilt(4), 0);
    ASSERT_EQ(c.unbuilt(5), 0);
    // Equal stamps: the ring slot before the block, and blocks by row.
    c.t->block_stamps[5] = 3;
    c.t->block_stamps[2] = 3;
    c.t->ring_stamps[5][7] = 3;
    c.t->ring_stamps[4][9] = 4;
    update_ground_textures(c.t.get());
    EXPECT_EQ(c.t->ring_stamps[5][7], 0);
    EXPECT_EQ(c.t->decal_quad_count, 32 * 32);
    update_ground_textures(c.t.get());
    EXPECT_EQ(c.t->block_stamps[2], 0);
    EXPECT_EQ(c.t->block_stamps[5], 3);
    EXPECT_EQ(c.t->decal_quad_count, 64 * 64);
    update_ground_textures(c.t.get());
    EXPECT_EQ(c.t->block_stamps[5], 0);
    update_ground_textures(c.t.get());
    EXPECT_EQ(c.t->ring_stamps[4][9], 0);
    EXPECT_EQ(c.t->decal_quad_count, 16 * 16);
}

TEST(GroundTextures, RingsExistOnlyWhereTheyFit)
{
    struct ring_case {
        int levels, ring_level;
        int first_ring, last_ring; // -1: none
    } cases[] = {
        {6, 1, 1, 4}, // 64 tiles: level 5 has two cells per side, no ring
        {8, 1, 1, 5},
        {8, 6, -1, -1}, // blocks only
        {7, 0, 0, 5},
    };
    for (const ring_case& rc : cases) {
        cache_terrain c(rc.levels, rc.ring_level);
        c.eye_at(50.0f, 50.0f);
        for (int call = 0; call < 120; call++)
            update_ground_textures(c.t.get());
        for (int level = 0; level < 6; level++) {
            bool used = rc.first_ring >= 0 && level >= rc.first_ring && level <= rc.last_ring;
            EXPECT_EQ(ring_level_used(c.t.get(), level), used) << rc.levels << " level " << level;
            EXPECT_EQ(c.unbuilt(level), used ? 0 : 16) << rc.levels << " level " << level;
        }
    }
}

TEST(GroundTextures, RingsArePlacedAnewAfterTheEditor)
{
    cache_terrain c(7);
    c.eye_at(100.0f, 60.0f);
    for (int call = 0; call < 100; call++)
        update_ground_textures(c.t.get());
    ASSERT_EQ(c.unbuilt(3), 0);
    c.t->eye_cell[0] = far_eye_cell;
    update_ground_textures(c.t.get());
    EXPECT_EQ(c.unbuilt(5), 15);
    EXPECT_EQ(c.unbuilt(1), 16);
}
