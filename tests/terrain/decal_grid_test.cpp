// The decal grid: which cells a decal enters, inserts and deletes that keep the cells sorted,
// rectangle queries, and the stale marks that follow a decal's bounding box.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/memory.h"
#include "support/terrain_fixture.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_rings.h"
#include "terrain/terrain_settings.h"

namespace {

// 128 tiles of 2 ft: W = 256 ft, grid cells of 32 ft, ground blocks of 128 ft.
struct decal_terrain {
    test_terrain t{7, 1.0f};

    decal_terrain()
    {
        init_growable_array(&t->decals, sizeof(decal));
        for (growable_array& cell : t->decal_grid)
            init_growable_array(&cell, sizeof(int));
        for (growable_array& scratch : t->decal_scratch)
            init_growable_array(&scratch, sizeof(int));
    }

    // Inserts at index as the editor does.
    void insert(int index, const decal& d)
    {
        ASSERT_TRUE(array_append(&t->decals, nullptr));
        decal* list = (decal*)t->decals.items;
        memmove(
            list + index + 1, list + index, sizeof(decal) * (size_t)(t->decals.count - 1 - index));
        list[index] = d;
        renumber_decal_refs(t.get(), index, 1);
        add_decal_to_grid(t.get(), index);
    }

    void erase(int index)
    {
        remove_decal_from_grid(t.get(), index);
        renumber_decal_refs(t.get(), index, -1);
        decal* list = (decal*)t->decals.items;
        memmove(
            list + index, list + index + 1, sizeof(decal) * (size_t)(t->decals.count - 1 - index));
        t->decals.count--;
    }

    std::vector<int> cell(int column, int row)
    {
        const growable_array& c = t->decal_grid[row * 8 + column];
        return std::vector<int>((int*)c.items, (int*)c.items + c.count);
    }

    std::vector<int> query(float x0, float z0, float x1, float z1)
    {
        const growable_array* found = find_decals_in_rect(t.get(), x0, z0, x1, z1);
        return std::vector<int>((int*)found->items, (int*)found->items + found->count);
    }

    // The cells holding index, as column + 8 x row.
    std::vector<int> cells_of(int index)
    {
        std::vector<int> cells;
        for (int c = 0; c < 64; c++) {
            const growable_array& list = t->decal_grid[c];
            for (int e = 0; e < list.count; e++) {
                if (((int*)list.items)[e] == index)
                    cells.push_back(c);
            }
        }
        return cells;
    }
};

} // namespace

TEST(DecalGrid, DecalsEnterTheCellsOfTheirBoundingBox)
{
    struct grid_case {
        const char* what;
        float x, z, size, aspect, angle;
        std::vector<int> cells;
    } cases[] = {
        {"inside one cell", 48.0f, 48.0f, 10.0f, 1.0f, 0.0f, {9}},
        {"across a column border", 64.0f, 40.0f, 8.0f, 1.0f, 0.0f, {9, 10}},
        // Aspect 3 along s, which turns to run along z at a right angle.
        {"wide, turned", 16.0f, 48.0f, 4.0f, 3.0f, 1.5707964f, {8}},
        {"wide, turned across rows", 16.0f, 64.0f, 4.0f, 3.0f, 1.5707964f, {8, 16}},
        {"wide, across columns", 64.0f, 48.0f, 4.0f, 3.0f, 0.0f, {9, 10}},
        // Turned by 45 degrees, a 20 ft square reaches 14.1 ft each way.
        {"diagonal square", 40.0f, 40.0f, 20.0f, 1.0f, 0.7853982f, {0, 1, 8, 9}},
        {"outside the terrain", -50.0f, 300.0f, 4.0f, 1.0f, 0.0f, {56}},
        {"over the whole terrain", 128.0f, 128.0f, 400.0f, 1.0f, 0.0f, {}},
    };
    for (const grid_case& c : cases) {
        decal_terrain g;
        g.insert(0, make_test_decal(c.x, c.z, c.size, c.aspect, c.angle));
        std::vector<int> expected = c.cells;
        if (expected.empty()) {
            for (int cell = 0; cell < 64; cell++)
                expected.push_back(cell);
        }
        EXPECT_EQ(g.cells_of(0), expected) << c.what;
        // A query over the cells finds it; removing it empties them again.
        int column = expected[0] % 8, row = expected[0] / 8;
        EXPECT_EQ(g.query(32.0f * column + 1, 32.0f * row + 1, 32.0f * column + 2, 32.0f * row + 2),
            std::vector<int>{0})
            << c.what;
        g.erase(0);
        EXPECT_TRUE(g.cells_of(0).empty()) << c.what;
    }
}

TEST(DecalGrid, InsertsAndDeletesKeepEveryCellSorted)
{
    decal_terrain g;
    g.insert(0, make_test_decal(48.0f, 48.0f, 4.0f, 1.0f, 0.0f)); // A, cell 9
    g.insert(1, make_test_decal(64.0f, 48.0f, 4.0f, 1.0f, 0.0f)); // B, cells 9 and 10
    g.insert(2, make_test_decal(80.0f, 48.0f, 4.0f, 1.0f, 0.0f)); // C, cell 10
    EXPECT_EQ(g.cell(1, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(g.cell(2, 1), (std::vector<int>{1, 2}));
    // A new first decal D in both cells: the others move up and D comes first.
    g.insert(0, make_test_decal(64.0f, 40.0f, 2.0f, 1.0f, 0.0f));
    EXPECT_EQ(g.cell(1, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.cell(2, 1), (std::vector<int>{0, 2, 3}));
    // One in the middle of the list, in cell 10 only.
    g.insert(2, make_test_decal(90.0f, 40.0f, 2.0f, 1.0f, 0.0f));
    EXPECT_EQ(g.cell(1, 1), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(g.cell(2, 1), (std::vector<int>{0, 2, 3, 4}));
    // Deleting B (now 3) closes the gap.
    g.erase(3);
    EXPECT_EQ(g.cell(1, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(g.cell(2, 1), (std::vector<int>{0, 2, 3}));
    g.erase(0);
    EXPECT_EQ(g.cell(1, 1), (std::vector<int>{0}));
    EXPECT_EQ(g.cell(2, 1), (std::vector<int>{1, 2}));
    // Many decals in one cell grow its list past its first room.
    for (int k = 0; k < 40; k++)
        g.insert(g.t->decals.count, make_test_decal(48.0f, 52.0f, 1.0f, 1.0f, 0.0f));
    std::vector<int> many = g.cell(1, 1);
    EXPECT_EQ(many.size(), 41u);
    for (size_t e = 0; e < many.size(); e++)
        EXPECT_EQ(many[e], e == 0 ? 0 : (int)e + 2);
}

TEST(DecalGrid, RectangleQueries)
{
    decal_terrain g;
    g.insert(
        0, make_test_decal(64.0f, 64.0f, 6.0f, 1.0f, 0.0f)); // at the corner of cells 9, 10, 17, 18
    g.insert(1, make_test_decal(40.0f, 40.0f, 2.0f, 1.0f, 0.0f));   // cell 9
    g.insert(2, make_test_decal(100.0f, 100.0f, 2.0f, 1.0f, 0.0f)); // cell 27
    g.insert(3, make_test_decal(-20.0f, 10.0f, 2.0f, 1.0f, 0.0f));  // outside, cell 0
    struct query_case {
        float x0, z0, x1, z1;
        std::vector<int> found;
    } cases[] = {
        {33.0f, 33.0f, 35.0f, 35.0f, {0, 1}}, // one cell: its list, even what lies elsewhere in it
        {50.0f, 50.0f, 70.0f, 70.0f, {0, 1}}, // 2 x 2 cells that all hold decal 0: once
        {0.0f, 0.0f, 256.0f, 256.0f, {0, 1, 2, 3}},
        {70.0f, 70.0f, 120.0f, 120.0f, {0, 2}},
        {-100.0f, -100.0f, -90.0f, 5.0f, {3}}, // outside: the edge cell
        {200.0f, 200.0f, 250.0f, 250.0f, {}},
    };
    for (const query_case& c : cases)
        EXPECT_EQ(g.query(c.x0, c.z0, c.x1, c.z1), c.found) << c.x0 << " " << c.z0;
    // A single cell answers with the cell's own list.
    EXPECT_EQ(find_decals_in_rect(g.t.get(), 33.0f, 33.0f, 35.0f, 35.0f), &g.t->decal_grid[9]);
}

TEST(DecalGrid, ChangesMarkTheGroundTexturesUnderTheDecal)
{
    decal_terrain g;
    terrain_data* t = g.t.get();
    // Two blocks of 128 samples per side; rings around the eye at sample (10, 10).
    t->block_stamps = (int*)xmalloc(4 * sizeof(int));
    memset(t->block_stamps, 0, 4 * sizeof(int));
    memset(t->ring_stamps, 0, sizeof t->ring_stamps);
    t->eye_cell[0] = 10;
    t->eye_cell[1] = 10;
    int saved = ground_ring_level;
    ground_ring_level = 1;
    t->frame_counter = 7;
    t->block_stamps[1] = 3; // stale since frame 3
    // Samples 100..140 along x, 20..60 along z: blocks 0 and 1 of the first row.
    g.insert(0, make_test_decal(120.0f, 40.0f, 40.0f, 1.0f, 0.0f));
    EXPECT_EQ(t->block_stamps[0], 7);
    EXPECT_EQ(t->block_stamps[1], 3);
    EXPECT_EQ(t->block_stamps[2], 0);
    EXPECT_EQ(t->block_stamps[3], 0);
    // The level-1 ring lies at cells 1..4 (samples 4..20): out of reach. The level-4 ring's
    // cells are 32 samples wide from 0: column 3 (96..128) in rows 0 and 1 (0..64).
    for (int slot = 0; slot < 16; slot++)
        EXPECT_EQ(t->ring_stamps[1][slot], 0) << slot;
    int level4[16] = {};
    for (int j = 0; j < 2; j++)
        level4[j * 4 + 3] = 7;
    for (int slot = 0; slot < 16; slot++)
        EXPECT_EQ(t->ring_stamps[4][slot], level4[slot]) << slot;
    // Level 5: cells of 64 samples, columns 1 and 2 of row 0.
    EXPECT_EQ(t->ring_stamps[5][0], 0);
    EXPECT_EQ(t->ring_stamps[5][1], 7);
    EXPECT_EQ(t->ring_stamps[5][2], 7);
    EXPECT_EQ(t->ring_stamps[5][4], 0);
    // Level 0 is finer than the finest ring level and has no ring.
    for (int slot = 0; slot < 16; slot++)
        EXPECT_EQ(t->ring_stamps[0][slot], 0) << slot;
    ground_ring_level = saved;
}
