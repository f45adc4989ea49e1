// The sample track of the game data: it loads, saves and loads again unchanged, its ground is
// a closed loop of track inside a run-off area, and every material answers lookups.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/data_folders_fixture.h"
#include "support/file_fixture.h"
#include "support/terrain_fixture.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_files.h"
#include "terrain/track_loader.h"

namespace {

// Each test loads the riverside track through load_terrain into a fresh test_terrain and holds the
// record against numbers written down here. Tile types are numbered in the order of the track's
// tileinfo, and is_track_tile splits them into track and the rest; the flood fill and the slope
// check both rest on that split. The material tables near the end are picked through
// expected_values and compared with the loaded ones. A change to the track's data therefore needs
// the matching constants changed too.
const std::string track = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";

// The track's tile types in tileinfo order.
enum {
    // The order fixes the numbers: the six plain types take 0 to 5, the fourteen transitions 6 to
    // 19, bank_face 20 and bank_clay 21, which makes type_count 22. A type inserted in tileinfo
    // shifts those after it.
    dirt,
    grass,
    mud,
    sand,
    dirt_alt,
    grass_alt,
    first_transition,
    bank_face = first_transition + 14, // the slick turf of the bank round the run-off area
    bank_clay,                         // the sticky clay along the bank's foot
    type_count
};

bool is_track_tile(int type)
{
    // Transitions count as track because each has dirt at some corner; the half-open range takes 6
    // to 19 and leaves out bank_face at 20. Sand counts as ground off the track.
    return type == dirt || type == dirt_alt || type == mud ||
        (type >= first_transition && type < bank_face);
}

void load_sample(test_terrain& t) { ASSERT_EQ(load_terrain(t.get(), track.c_str(), 1), 1); }

// Regions of 4-connected tiles whose track-ness equals `track_tiles`.
int count_regions(const terrain_data* t, bool track_tiles)
{
    int n = 1 << t->levels;
    // A tile is marked when it is put on the open list, not when it is taken off, so it enters the
    // list once however many neighbours reach it.
    std::vector<char> seen((size_t)n * n, 0);
    int regions = 0;
    for (int start = 0; start < n * n; start++) {
        if (seen[start] || is_track_tile(t->tile_map[start]) != track_tiles)
            continue;
        regions++;
        std::vector<int> open = {start};
        seen[start] = 1;
        while (!open.empty()) {
            int k = open.back();
            open.pop_back();
            int x = k % n, z = k / n;
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                int a = x + s[0], b = z + s[1];
                // Without this test a step left from x = 0 would reach the last tile of the row
                // before and join regions across the map's edge.
                if (a < 0 || b < 0 || a >= n || b >= n)
                    continue;
                int next = a + n * b;
                if (!seen[next] && is_track_tile(t->tile_map[next]) == track_tiles) {
                    seen[next] = 1;
                    open.push_back(next);
                }
            }
        }
    }
    return regions;
}

TEST(SampleTrack, LoadsWithEveryMaterialAndItsDecals)
{
    test_terrain t(6, 1.0f);
    load_sample(t);
    // The record started with 6 levels, so these sizes can only come from the file: 256 tiles a
    // side and 2 * 256 + 1 = 513 samples.
    EXPECT_EQ(t->levels, 8);
    EXPECT_EQ(t->dim, 513);
    EXPECT_EQ(t->sample_spacing, 1.5f);
    EXPECT_EQ(t->tile_type_count, type_count);
    std::vector<int> tiles(type_count, 0);
    int n = 1 << t->levels;
    for (int k = 0; k < n * n; k++)
        tiles[t->tile_map[k]]++;
    // Every material and variant and the bank's turf and clay lie on the ground; of the
    // transitions, all but the two whose grass corners face each other across the tile.
    int transitions = 0;
    for (int type = 0; type < type_count; type++) {
        if (type < first_transition || type >= bank_face)
            EXPECT_GT(tiles[type], 0) << "tile type " << type;
        else
            transitions += tiles[type] > 0;
    }
    EXPECT_GE(transitions, 12);
    ASSERT_EQ(t->decals.count, 3);
    const decal* d = (const decal*)t->decals.items;
    EXPECT_STREQ(d[0].name, "@tracks/riverside/startline.png");
    EXPECT_EQ(t->min_height, 0.0f);
    EXPECT_EQ(t->max_height, 40.0f);
}

TEST(SampleTrack, IsAClosedLoopOfTrackInsideARunOffArea)
{
    test_terrain t(6, 1.0f);
    load_sample(t);
    // One region means there are no stray pieces of track. A gap in the ring would let infield and
    // outside touch and bring the next count down to one.
    EXPECT_EQ(count_regions(t.get(), true), 1);
    // Outside the loop and its infield.
    EXPECT_EQ(count_regions(t.get(), false), 2);
    int n = 1 << t->levels;
    for (int k = 0; k < n; k++) {
        EXPECT_FALSE(is_track_tile(t->tile_map[k]));
        EXPECT_FALSE(is_track_tile(t->tile_map[k * n]));
    }
}

TEST(SampleTrack, HasFiniteGroundWithoutCliffsOnTheTrack)
{
    test_terrain t(6, 1.0f);
    load_sample(t);
    int dim = t->dim;
    float s = t->sample_spacing;
    float steepest = 0.0f;
    for (int j = 0; j + 1 < dim; j++) {
        for (int i = 0; i + 1 < dim; i++) {
            float h = t.height(i, j);
            ASSERT_TRUE(isfinite(h));
            ASSERT_GE(h, 0.0f);
            ASSERT_LE(h, 40.0f);
            // A tile spans two samples each way, and dim / 2 = 256 is the width of the tile map,
            // so sample (511, 3) belongs to tile (255, 1).
            if (!is_track_tile(t->tile_map[(i / 2) + (dim / 2) * (j / 2)]))
                continue;
            steepest = fmaxf(steepest, fabsf(t.height(i + 1, j) - h) / s);
            steepest = fmaxf(steepest, fabsf(t.height(i, j + 1) - h) / s);
        }
    }
    EXPECT_LT(steepest, 1.5f);
    EXPECT_GT(steepest, 0.3f); // the jumps are there
}

TEST(SampleTrack, SavesAndLoadsAgainToTheSameHeightsTilesAndDecals)
{
    test_terrain t(6, 1.0f);
    load_sample(t);
    std::string copy = make_temporary_folder("riverside");
    ASSERT_EQ(write_terrain_files(t.get(), copy.c_str()), 1);
    // write_terrain_files writes no tileinfo, and a folder without a list of tile types does not
    // load, so the copy gets the original's.
    write_whole_file(copy + "/tileinfo", read_whole_file(track + "/tileinfo"));
    test_terrain again(6, 1.0f);
    ASSERT_EQ(load_terrain(again.get(), copy.c_str(), 1), 1);
    size_t samples = (size_t)t->dim * t->dim;
    EXPECT_EQ(memcmp(again->heights, t->heights, samples * sizeof(float)), 0);
    EXPECT_EQ(memcmp(again->shading, t->shading, 3 * samples), 0);
    size_t tiles = (size_t)1 << (2 * t->levels);
    EXPECT_EQ(memcmp(again->tile_map, t->tile_map, tiles), 0);
    EXPECT_EQ(again->min_height, t->min_height);
    EXPECT_EQ(again->max_height, t->max_height);
    ASSERT_EQ(again->decals.count, t->decals.count);
    const decal* a = (const decal*)t->decals.items;
    const decal* b = (const decal*)again->decals.items;
    for (int k = 0; k < t->decals.count; k++) {
        EXPECT_STREQ(a[k].name, b[k].name);
        // Decals are saved as text with six decimals, so position and angle may come back slightly
        // off. Size and aspect are held to exact equality, which asks for values that survive that
        // rounding.
        EXPECT_NEAR(a[k].x, b[k].x, 1e-5);
        EXPECT_NEAR(a[k].z, b[k].z, 1e-5);
        EXPECT_NEAR(a[k].angle, b[k].angle, 1e-6);
        EXPECT_EQ(a[k].size, b[k].size);
        EXPECT_EQ(a[k].aspect, b[k].aspect);
    }
}

TEST(SampleTrack, LoadsByItsFolderNameAndSavesIntoTheUserFolder)
{
    test_folders folders = use_game_data_folders();
    test_terrain t(6, 1.0f);
    ASSERT_EQ(load_terrain(t.get(), "@tracks/riverside", 1), 1);
    // At a spacing of 1.5, sample (160, 100) lies at 240, 150 in the world, the centre of the dent
    // made next, where its full depth of 1 applies.
    float before = t.height(160, 100);
    deform_terrain(t.get(), 240.0f, 150.0f, 6.0f, -1.0f);
    float rut = t.height(160, 100);
    EXPECT_FLOAT_EQ(rut, before - 1.0f);
    // save_terrain takes its destination from this global, so it is set for the one call and
    // cleared again before other tests run.
    track_folder = "tracks/riverside";
    EXPECT_EQ(save_terrain(t.get()), 1);
    track_folder = nullptr;
    EXPECT_TRUE(file_exists(folders.user + "tracks/riverside/terrain.hf"));
    EXPECT_TRUE(file_exists(folders.user + "tracks/riverside/decals"));
    EXPECT_FALSE(file_exists(folders.user + "tracks/riverside/tileinfo"));

    test_terrain again(6, 1.0f);
    // The same name now finds the saved heights in the user folder, while tileinfo, absent there,
    // still comes from the game data.
    ASSERT_EQ(load_terrain(again.get(), "@tracks/riverside", 1), 1);
    // Heights are saved as 16-bit steps over the height range, about 40 / 65535 = 0.0006 each, so
    // one step fits in the tolerance.
    EXPECT_NEAR(again.height(160, 100), rut, 1e-3);
    EXPECT_EQ(again->tile_type_count, type_count);
    EXPECT_EQ(again->decals.count, 3);
}

// What the track's tileinfo gives each material.
struct material_values {
    float friction[3][2]; // value, speed; speed 0 ends the list
    float roll[2][3];     // touching, pressed in, speed
    int first_roost_kind;
    float first_roost_count;
    float erode_depth;
};

const material_values dirt_values = {
    {{1.15f, 1}, {0.95f, 10}, {0.8f, 30}}, {{4, 14, 1}, {6, 20, 40}}, 1, 12, 1};
// The test compares the slots behind the end of a list too, so they spell out what the loaded
// tables hold there: friction 1 at speed 0, and roll 5 and 15 at speed 0.
const material_values grass_values = {
    {{0.9f, 1}, {0.6f, 15}, {1, 0}}, {{6, 18, 1}, {5, 15, 0}}, 1, 6, 0.3f};
const material_values mud_values = {
    {{0.6f, 1}, {0.45f, 10}, {1, 0}}, {{10, 40, 1}, {14, 50, 20}}, 2, 20, 2.5f};
const material_values sand_values = {
    {{0.8f, 1}, {0.7f, 20}, {1, 0}}, {{12, 45, 1}, {5, 15, 0}}, 1, 25, 2};
const material_values bank_values = {
    {{0.02f, 1}, {1, 0}, {1, 0}}, {{1, 3, 1}, {5, 15, 0}}, 1, 6, 0};
const material_values clay_values = {
    {{1.5f, 1}, {1, 0}, {1, 0}}, {{6, 18, 1}, {5, 15, 0}}, 1, 4, 0};
const material_values transition_values = {
    {{1.0f, 1}, {0.8f, 12}, {1, 0}}, {{5, 16, 1}, {5, 15, 0}}, 1, 8, 0.6f};

const material_values& expected_values(int type)
{
    switch (type) {
    case dirt:
    case dirt_alt:
        return dirt_values;
    case grass:
    case grass_alt:
        return grass_values;
    case mud:
        return mud_values;
    case sand:
        return sand_values;
    case bank_face:
        return bank_values;
    case bank_clay:
        return clay_values;
    default:
        return transition_values;
    }
}

TEST(SampleTrack, AnswersMaterialLookupsOnEveryMaterialAndTransition)
{
    test_terrain t(6, 1.0f);
    load_sample(t);
    int n = 1 << t->levels;
    float tile = t->tile_size;
    for (int type = 0; type < type_count; type++) {
        int k = 0;
        while (k < n * n && t->tile_map[k] != type)
            k++;
        if (k == n * n)
            continue;
        int tx = k % n, tz = k / n;
        // Points across the tile, corners included from inside.
        const float offsets[5][2] = {
            {0.5f, 0.5f}, {0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f}};
        // The 0.01 margin keeps the corner points off the neighbours: with tiles 3 wide, tile 10
        // is probed from x = 30.03 to 32.97.
        for (const auto& o : offsets) {
            float x = (tx + o[0]) * tile, z = (tz + o[1]) * tile;
            int found = tile_type_at(t.get(), x, z);
            ASSERT_EQ(found, type) << x << ", " << z;
            const material_values& v = expected_values(type);
            for (int p = 0; p < 3; p++) {
                EXPECT_FLOAT_EQ(t->friction_values[found][p], v.friction[p][0])
                    << type << " point " << p;
                EXPECT_FLOAT_EQ(t->friction_speeds[found][p], v.friction[p][1])
                    << type << " point " << p;
            }
            for (int p = 0; p < 2; p++) {
                EXPECT_FLOAT_EQ(t->roll_values[found][p][0], v.roll[p][0]) << type;
                EXPECT_FLOAT_EQ(t->roll_values[found][p][1], v.roll[p][1]) << type;
                EXPECT_FLOAT_EQ(t->roll_speeds[found][p], v.roll[p][2]) << type;
            }
            EXPECT_EQ(t->roost_types[found][0].kind, v.first_roost_kind) << type;
            EXPECT_EQ(t->roost_types[found][0].count, v.first_roost_count) << type;
            EXPECT_FLOAT_EQ(t->erode_params[found][erode_depth], v.erode_depth) << type;
        }
        // A code is A * 65536 + B * 256 + corner mask. Type 6 gives 257 and type 19 gives 270; a
        // plain type names itself twice with mask 0, so mud gives 131584. The alternates carry the
        // code of the material they vary.
        int code = t->material_codes[type];
        if (type >= first_transition && type < bank_face) {
            // Dirt (A) to grass (B); the mask's set bits are the grass corners.
            EXPECT_EQ(code, 0 * 65536 + 1 * 256 + (type - first_transition + 1)) << type;
        } else if (type == dirt_alt) {
            EXPECT_EQ(code, 0);
        } else if (type == grass_alt) {
            EXPECT_EQ(code, 65536 + 256);
        } else {
            EXPECT_EQ(code, type * 65536 + type * 256);
        }
    }
}

} // namespace
