// Tile-map painting: pure tiles along the stroke, fitted transitions around them.
#include "editor/tile_painting.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/editor_tools.h"
#include "support/editor_fixture.h"
#include "terrain/terrain_data.h"

#include <set>
#include <vector>

namespace {

// Tile types: dirt, grass, mud, two dirt variants, then the dirt-grass transitions by the mask
// of their grass corners (1..14). No mud transition exists.
enum { dirt, grass, mud, dirt_alt1, dirt_alt2, first_transition };
constexpr int tiles = 64;

class tile_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        terrain_data* t = ground();
        int codes[] = {0, 1 << 16 | 1 << 8, 2 << 16 | 2 << 8, 0, 0};
        int count = 0;
        for (int code : codes)
            t->material_codes[count++] = code;
        for (int mask = 1; mask <= 14; mask++)
            t->material_codes[count++] = 1 << 8 | mask;
        t->tile_type_count = count;
        fill(grass);
        start_editor();
        tile_slider.max = 2;
    }
    void fill(int type)
    {
        for (int k = 0; k < tiles * tiles; k++)
            ground()->tile_map[k] = (unsigned char)type;
    }
    int tile(int tx, int tz) { return ground()->tile_map[tz * tiles + tx]; }
    // The tile map's centre of tile (tx, tz).
    static float centre(int t) { return 4.0f * t + 2.0f; }
    std::vector<unsigned char> map()
    {
        return std::vector<unsigned char>(ground()->tile_map, ground()->tile_map + tiles * tiles);
    }
    // The grass corners of a dirt-grass type as its mask; 15 for grass, 0 for dirt.
    int grass_mask(int type)
    {
        if (type == grass)
            return 15;
        if (type == dirt || type == dirt_alt1 || type == dirt_alt2)
            return 0;
        return type >= first_transition ? type - first_transition + 1 : -1;
    }
};

TEST_F(tile_test, dirt_painted_into_grass_blends_its_eight_neighbours)
{
    tile_slider.value = dirt;
    paint_tilemap(centre(10), centre(20), centre(10), centre(20), 1.0f);
    EXPECT_EQ(grass_mask(tile(10, 20)), 0);
    // Each neighbour shows dirt on the corners it shares with the painted tile.
    struct Case {
        int dx, dz, mask;
    } cases[] = {{-1, -1, 15 & ~1}, {0, -1, 15 & ~3}, {1, -1, 15 & ~2}, {-1, 0, 15 & ~5},
        {1, 0, 15 & ~10}, {-1, 1, 15 & ~4}, {0, 1, 15 & ~12}, {1, 1, 15 & ~8}};
    for (const Case& c : cases)
        EXPECT_EQ(grass_mask(tile(10 + c.dx, 20 + c.dz)), c.mask) << c.dx << " " << c.dz;
    EXPECT_EQ(tile(12, 20), grass);
    EXPECT_EQ(ground()->modified, 1);
}

TEST_F(tile_test, a_painted_stroke_leaves_only_fitting_borders)
{
    tile_slider.value = dirt;
    paint_tilemap(40, 40, 120, 100, 10.0f);
    // Every tile's corners agree with its neighbours' corners where they meet.
    auto corner = [&](int tx, int tz, int bit) { return grass_mask(tile(tx, tz)) >> bit & 1; };
    for (int tz = 0; tz < tiles; tz++) {
        for (int tx = 0; tx + 1 < tiles; tx++) {
            ASSERT_GE(grass_mask(tile(tx, tz)), 0);
            // The +x corners (bits 4 and 1) meet the right neighbour's -x corners (8 and 2).
            ASSERT_EQ(corner(tx, tz, 2), corner(tx + 1, tz, 3)) << tx << " " << tz;
            ASSERT_EQ(corner(tx, tz, 0), corner(tx + 1, tz, 1)) << tx << " " << tz;
        }
    }
}

TEST_F(tile_test, variants_scatter_and_count_as_their_material)
{
    tile_slider.value = dirt;
    paint_tilemap(40, 40, 200, 40, 30.0f);
    std::set<int> used;
    for (int tz = 8; tz < 12; tz++)
        for (int tx = 15; tx < 45; tx++)
            used.insert(tile(tx, tz));
    EXPECT_EQ(used, (std::set<int>{dirt, dirt_alt1, dirt_alt2}));
    // Painting dirt over dirt rewrites the tiles (with other variants) and fits nothing anew.
    std::vector<unsigned char> before = map();
    paint_tilemap(40, 40, 200, 40, 30.0f);
    int changed = 0;
    for (int k = 0; k < tiles * tiles; k++) {
        changed += map()[k] != before[k];
        if (map()[k] != before[k]) {
            EXPECT_EQ(grass_mask(map()[k]), 0);
        }
    }
    EXPECT_GT(changed, 0);
}

TEST_F(tile_test, mud_beside_grass_keeps_a_hard_edge)
{
    tile_slider.value = mud;
    paint_tilemap(centre(30), centre(30), centre(30), centre(30), 1.0f);
    EXPECT_EQ(tile(30, 30), mud);
    for (int dz = -1; dz <= 1; dz++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx || dz) {
                EXPECT_EQ(tile(30 + dx, 30 + dz), grass);
            }
}

TEST_F(tile_test, the_last_row_and_column_paint_and_nothing_outside_the_disc)
{
    tile_slider.value = mud;
    // A disc about the far corner tile's centre reaching one tile in every direction.
    float c = centre(tiles - 1);
    paint_tilemap(c, c, c, c, 4.0f);
    for (int tz = 0; tz < tiles; tz++)
        for (int tx = 0; tx < tiles; tx++) {
            bool inside =
                tx >= tiles - 2 && tz >= tiles - 2 && (tx == tiles - 1 || tz == tiles - 1);
            EXPECT_EQ(tile(tx, tz), inside ? mud : grass) << tx << " " << tz;
        }
    // The same disc in the middle reaches as far on the high side as on the low one.
    fill(grass);
    paint_tilemap(centre(20), centre(20), centre(20), centre(20), 4.0f);
    for (auto [dx, dz] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}})
        EXPECT_EQ(tile(20 + dx, 20 + dz), mud) << dx << " " << dz;
    EXPECT_EQ(tile(21, 21), grass); // 5.66 away
}

TEST_F(tile_test, a_stroke_along_the_edge_paints_the_edge_tiles)
{
    tile_slider.value = mud;
    paint_tilemap(0, centre(0), 256, centre(0), 1.0f);
    for (int tx = 0; tx < tiles; tx++) {
        EXPECT_EQ(tile(tx, 0), mud) << tx;
        EXPECT_EQ(tile(tx, 1), grass) << tx;
    }
}

TEST_F(tile_test, a_tile_value_that_names_no_type_and_the_edit_lock_paint_nothing)
{
    std::vector<unsigned char> before = map();
    // A value kept from a track with more materials.
    tile_slider.value = ground()->tile_type_count;
    paint_tilemap(100, 100, 100, 100, 20.0f);
    EXPECT_EQ(map(), before);
    tile_slider.value = dirt;
    ground()->edit_lock = 1;
    paint_tilemap(100, 100, 100, 100, 20.0f);
    EXPECT_EQ(map(), before);
    EXPECT_EQ(ground()->modified, 0);
}

TEST_F(tile_test, corners_no_type_has_leave_the_tile_as_it_was)
{
    ground()->tile_map[5 * tiles + 5] = mud;
    set_tile_corners(ground(), 5, 5, dirt, 8);
    EXPECT_EQ(tile(5, 5), mud);
    // Outside the map nothing is written, though the clamped tile is read.
    std::vector<unsigned char> before = map();
    set_tile_corners(ground(), -1, 0, dirt, 1);
    set_tile_corners(ground(), tiles, tiles, dirt, 8);
    EXPECT_EQ(map(), before);
}

TEST_F(tile_test, tilemap_edit_paints_each_32nd_tick_along_the_stroke)
{
    tile_slider.value = dirt;
    editor.mode = mode_tilemap_edit;
    editor.tool_ticks = 0;
    // From tile 10 to tile 30 along row 20 over 33 ticks: the second application joins the two.
    for (int t = 0; t <= 32; t++)
        run_editor_tool(t < 32 ? centre(10) : centre(30), centre(20), 0.01f);
    for (int tx = 10; tx <= 30; tx++)
        EXPECT_EQ(grass_mask(tile(tx, 20)), 0) << tx;
    EXPECT_EQ(editor.line_anchor_x, centre(30));
}

} // namespace
