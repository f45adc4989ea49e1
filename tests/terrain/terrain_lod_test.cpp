// The level-of-detail values: their worth on flat and rough ground, the budget that spreads a
// pass over frames, and the hand-over of a finished pass.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <vector>

#include "support/terrain_fixture.h"
#include "terrain/terrain_lod.h"

namespace {

float value_of(const terrain_data* t, int level, int j, int k)
{
    return t->lod_values[first_node_index(level) + ((size_t)k << level) + j];
}

std::vector<float> published(const terrain_data* t)
{
    return std::vector<float>(t->lod_values, t->lod_values + terrain_node_count(t->levels));
}

} // namespace

TEST(TerrainLod, FlatGroundValues)
{
    // Tiles of 2 ft, 1024 per side: W = 2048.
    test_terrain t(10, 1.0f);
    t->detail = 0.0025f;
    start_terrain_lod(t.get());
    EXPECT_FLOAT_EQ(value_of(t.get(), 10, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(value_of(t.get(), 10, 517, 1023), 2.0f);
    EXPECT_FLOAT_EQ(value_of(t.get(), 9, 100, 200), 20.972548f);
    EXPECT_FLOAT_EQ(value_of(t.get(), 9, 0, 0), 20.972548f);
    // Coarser nodes are at least as worth splitting as their children.
    for (int level = 0; level < 10; level++)
        EXPECT_GE(value_of(t.get(), level, 0, 0), value_of(t.get(), level + 1, 0, 0)) << level;
}

TEST(TerrainLod, ErrorOfARaisedSample)
{
    test_terrain t(6, 1.0f);
    t->detail = 0.5f;
    // The centre sample of tile (3, 5) stands 1 ft above its flat neighbours.
    t.height(7, 11) = 1.0f;
    t->max_height = 1.0f;
    start_terrain_lod(t.get());
    float radius = 1.4142135f;
    EXPECT_FLOAT_EQ(value_of(t.get(), 6, 3, 5), (2.0f + radius) * (2.0f + radius));
    EXPECT_FLOAT_EQ(value_of(t.get(), 6, 4, 5), radius * radius);
    // A raised corner sample tilts the planes of the four tiles around it; the midpoints of
    // the edges that meet there lie half its height away.
    t.height(4, 4) = 0.25f;
    t->heights_generation++;
    update_lod_values(t.get(), INT_MAX);
    for (int k = 1; k <= 2; k++) {
        for (int j = 1; j <= 2; j++)
            EXPECT_FLOAT_EQ(value_of(t.get(), 6, j, k), (0.25f + radius) * (0.25f + radius));
    }
}

TEST(TerrainLod, BudgetStopsAndResumesAtTheSameTile)
{
    test_terrain t(10, 1.0f);
    t->detail = 0.0025f;
    start_terrain_lod(t.get());
    std::vector<float> full = published(t.get());

    t->heights_generation++;
    EXPECT_EQ(update_lod_values(t.get(), 8000), 0);
    // A tile costs 20; the 400th runs out in its second triangle.
    EXPECT_EQ(t->lod_pass.level, 10);
    EXPECT_EQ(t->lod_pass.row, 0);
    EXPECT_EQ(t->lod_pass.column, 399);
    EXPECT_EQ(t->lod_pass.phase, 1);
    EXPECT_EQ(t->lod_pass.done_generation, -t->heights_generation);
    // The published values stay whole while the pass runs.
    EXPECT_EQ(published(t.get()), full);

    EXPECT_EQ(update_lod_values(t.get(), 8000), 0);
    EXPECT_EQ(t->lod_pass.column, 799);
    int calls = 2;
    while (!update_lod_values(t.get(), 8000))
        calls++;
    // The tiles alone cost 20 x 1024^2.
    EXPECT_GT(calls, 20 * 1024 * 1024 / 8000);
    EXPECT_EQ(published(t.get()), full);
    EXPECT_EQ(t->lod_pass.done_generation, t->heights_generation);
    EXPECT_EQ(update_lod_values(t.get(), 0), 1);
}

TEST(TerrainLod, BudgetedPassEqualsOneUnlimitedPass)
{
    test_terrain t(7, 1.5f);
    t->detail = 0.01f;
    t.set_heights([](int i, int j) { return (float)((i * 7919 + j * 104729) % 97) * 0.1f; });
    start_terrain_lod(t.get());
    std::vector<float> full = published(t.get());
    for (int budget : {1, 37, 8000}) {
        t->heights_generation++;
        while (!update_lod_values(t.get(), budget)) {}
        EXPECT_EQ(published(t.get()), full) << budget;
    }
}

TEST(TerrainLod, PassUnderWayFinishesBeforeTheNextStarts)
{
    test_terrain t(6, 1.0f);
    t->detail = 0.25f;
    start_terrain_lod(t.get());
    float flat = value_of(t.get(), 6, 10, 10);

    t->heights_generation++; // generation 2
    ASSERT_EQ(update_lod_values(t.get(), 100), 0);
    // The ground changes while the pass is under way: the pass does not see tile (10, 10) yet.
    t.height(21, 21) = 3.0f;
    t->max_height = 3.0f;
    t->heights_generation++; // generation 3
    while (!update_lod_values(t.get(), 100000)) {}
    EXPECT_EQ(t->lod_pass.done_generation, 2);
    // The generation no longer matches, so the next pass starts at once.
    EXPECT_EQ(update_lod_values(t.get(), 10), 0);
    EXPECT_EQ(t->lod_pass.done_generation, -3);
    while (!update_lod_values(t.get(), 10)) {}
    EXPECT_EQ(t->lod_pass.done_generation, 3);
    EXPECT_GT(value_of(t.get(), 6, 10, 10), flat);
}
