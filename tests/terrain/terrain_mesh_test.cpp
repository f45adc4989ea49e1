// The terrain mesh of a view: crack-free fans over random terrains and eyes, the rings that are
// always split around the eye, culling behind the eye and the vertices of single fans.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "support/terrain_fixture.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_mesh.h"
#include "terrain/terrain_settings.h"

namespace {

struct mesh_triangle {
    int x[3];
    int z[3];
};

struct mesh_fan {
    int level, j, k, start, count, texture_level;
};

struct collected_mesh {
    std::vector<mesh_triangle> triangles;
    std::vector<mesh_fan> fans;
};

void collect_fan(terrain_data* terrain, int level, int j, int k, int start, int count,
    int texture_level, void* context)
{
    collected_mesh* mesh = (collected_mesh*)context;
    mesh->fans.push_back({level, j, k, start, count, texture_level});
    int xs[max_fan_vertices], zs[max_fan_vertices];
    int n = build_terrain_fan(terrain, level, j, k, start, count, xs, zs);
    for (int e = 1; e + 1 < n; e++)
        mesh->triangles.push_back({{xs[0], xs[e], xs[e + 1]}, {zs[0], zs[e], zs[e + 1]}});
}

collected_mesh walk_mesh(terrain_data* terrain)
{
    collected_mesh mesh;
    mark_terrain_mesh(terrain);
    terrain_fan_sink sink = {collect_fan, &mesh};
    walk_terrain_node(terrain, 0, 0, 0, &sink);
    return mesh;
}

void set_eye(terrain_data* t, float x, float y, float z, float dx, float dy, float dz)
{
    t->eye_position[0] = x;
    t->eye_position[1] = y;
    t->eye_position[2] = z;
    t->view_direction[0] = dx;
    t->view_direction[1] = dy;
    t->view_direction[2] = dz;
}

uint64_t edge_key(int ax, int az, int bx, int bz)
{
    return ((uint64_t)ax << 48) | ((uint64_t)az << 32) | ((uint64_t)bx << 16) | (uint64_t)bz;
}

// The fans tile the whole square without overlap, and every edge inside the terrain is shared
// by exactly two triangles that meet it from both sides: no vertex of one fan lies on the edge
// of another, so no crack can open between them.
void expect_watertight(const collected_mesh& mesh, int samples, const char* what)
{
    std::map<uint64_t, int> edges;
    long long area = 0;
    int orientation = 0;
    for (const mesh_triangle& t : mesh.triangles) {
        long long cross = (long long)(t.x[1] - t.x[0]) * (t.z[2] - t.z[0]) -
            (long long)(t.z[1] - t.z[0]) * (t.x[2] - t.x[0]);
        ASSERT_NE(cross, 0) << what;
        int sign = cross > 0 ? 1 : -1;
        if (orientation == 0)
            orientation = sign;
        ASSERT_EQ(sign, orientation) << what;
        area += cross * sign;
        for (int e = 0; e < 3; e++)
            edges[edge_key(t.x[e], t.z[e], t.x[(e + 1) % 3], t.z[(e + 1) % 3])]++;
    }
    EXPECT_EQ(area, 2LL * samples * samples) << what;
    for (const auto& [key, count] : edges) {
        ASSERT_EQ(count, 1) << what;
        int ax = (int)(key >> 48), az = (int)((key >> 32) & 0xffff);
        int bx = (int)((key >> 16) & 0xffff), bz = (int)(key & 0xffff);
        if (edges.count(edge_key(bx, bz, ax, az)))
            continue;
        bool on_border =
            (ax == bx && (ax == 0 || ax == samples)) || (az == bz && (az == 0 || az == samples));
        ASSERT_TRUE(on_border) << what << ": open edge (" << ax << "," << az << ")-(" << bx << ","
                               << bz << ")";
    }
}

} // namespace

TEST(TerrainMesh, CrackFreeOverRandomTerrainsAndEyes)
{
    std::mt19937 random(20240613);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int terrain_case = 0; terrain_case < 12; terrain_case++) {
        int levels = 6 + terrain_case % 3;
        float spacing = 0.5f + 2.0f * unit(random);
        test_terrain t(levels, spacing);
        // Small noise and a few hills; some terrains are flat with a coarse detail.
        float roughness = terrain_case % 4 == 0 ? 0.0f : 5.0f * unit(random);
        std::vector<float> hill(12);
        for (float& v : hill)
            v = unit(random);
        t.set_heights([&](int i, int j) {
            float h = roughness * unit(random);
            for (int b = 0; b < 4; b++) {
                float cx = hill[3 * b] * (float)t->dim, cz = hill[3 * b + 1] * (float)t->dim;
                float r2 = ((float)i - cx) * ((float)i - cx) + ((float)j - cz) * ((float)j - cz);
                h += 40.0f * hill[3 * b + 2] * expf(-r2 / (float)(t->dim * 4));
            }
            return h;
        });
        t->detail = powf(10.0f, -3.0f + 3.5f * unit(random));
        start_terrain_lod(t.get());
        int samples = t->dim - 1;
        for (int eye_case = 0; eye_case < 8; eye_case++) {
            float w = t->world_size;
            float x = (-0.3f + 1.6f * unit(random)) * w;
            float z = (-0.3f + 1.6f * unit(random)) * w;
            if (eye_case == 0) {
                x = 0.0f;
                z = w;
            }
            set_eye(t.get(), x, t->max_height + 1.0f + 200.0f * unit(random), z, 0.0f, -1.0f, 0.0f);
            collected_mesh mesh = walk_mesh(t.get());
            char what[96];
            snprintf(what, sizeof what, "terrain %d eye %d (%g, %g)", terrain_case, eye_case, x, z);
            expect_watertight(mesh, samples, what);
            // Every fan vertex after the centre is counted for the statistics.
            EXPECT_EQ((size_t)t->fan_vertex_count, mesh.triangles.size() + mesh.fans.size())
                << what;
        }
    }
}

TEST(TerrainMesh, SplitMarksFollowDistanceNotHeight)
{
    test_terrain t(6, 1.0f);
    t->detail = 1.0f;
    start_terrain_lod(t.get());
    memset(t->split_bits, 0, (terrain_node_count(6) + 7) / 8);
    // Root centre at (64, 64): a value of exactly d^2 does not split.
    t->lod_values[0] = 100.0f;
    set_eye(t.get(), 54.0f, 500.0f, 64.0f, 0.0f, -1.0f, 0.0f);
    mark_terrain_splits(t.get(), 0, 0, 0);
    EXPECT_EQ(terrain_split_bit(t.get(), 0, 0, 0), 0);
    t->lod_values[0] = 100.00001f;
    mark_terrain_splits(t.get(), 0, 0, 0);
    EXPECT_EQ(terrain_split_bit(t.get(), 0, 0, 0), 1);
}

TEST(TerrainMesh, TilesAroundTheEyeAreAlwaysDrawn)
{
    struct eye_case {
        float x, z;
        int tile_x0, tile_z0;
    } cases[] = {
        {50.5f, 70.2f, 23, 33},   // eye cell (50, 70)
        {0.0f, 0.0f, 0, 0},       // corner: the ring clamps to the terrain
        {-500.0f, 300.0f, 0, 60}, // outside the terrain
        {127.9f, 3.0f, 60, 0},
    };
    for (const eye_case& c : cases) {
        test_terrain t(6, 1.0f);
        t->detail = 1.0f;
        start_terrain_lod(t.get());
        size_t nodes = terrain_node_count(6);
        memset(t->lod_values, 0, nodes * sizeof(float));
        set_eye(t.get(), c.x, 10.0f, c.z, 0.0f, -1.0f, 0.0f);
        collected_mesh mesh = walk_mesh(t.get());
        std::set<std::pair<int, int>> tiles;
        for (const mesh_fan& f : mesh.fans) {
            if (f.level == 6)
                tiles.insert({f.j, f.k});
        }
        std::set<std::pair<int, int>> ring;
        for (int k = 0; k < 4; k++) {
            for (int j = 0; j < 4; j++)
                ring.insert({c.tile_x0 + j, c.tile_z0 + k});
        }
        EXPECT_EQ(tiles, ring) << c.x << " " << c.z;
        expect_watertight(mesh, t->dim - 1, "zero values");
    }
}

TEST(TerrainMesh, NodesBehindTheEyeAreDropped)
{
    test_terrain t(7, 1.0f);
    t->detail = 0.01f;
    t.set_heights([](int i, int j) { return (float)((i * 31 + j * 17) % 11) * 0.3f; });
    start_terrain_lod(t.get());
    float eye_x = 100.0f;
    set_eye(t.get(), eye_x, 5.0f, 128.0f, 1.0f, 0.0f, 0.0f);
    collected_mesh mesh = walk_mesh(t.get());
    ASSERT_FALSE(mesh.fans.empty());
    for (const mesh_fan& f : mesh.fans) {
        int h = 1 << (7 - f.level);
        EXPECT_GE((float)(2 * (f.j + 1) * h), eye_x) << f.level << " " << f.j << " " << f.k;
    }
    set_eye(t.get(), eye_x, 5.0f, 128.0f, 0.0f, -1.0f, 0.0f);
    collected_mesh whole = walk_mesh(t.get());
    EXPECT_GT(whole.fans.size(), mesh.fans.size());
}

TEST(TerrainMesh, FanVerticesFollowTheNeighbours)
{
    test_terrain t(6, 1.0f);
    t->detail = 1.0f;
    start_terrain_lod(t.get());
    size_t bytes = (terrain_node_count(6) + 7) / 8;
    int xs[max_fan_vertices], zs[max_fan_vertices];
    struct fan_case {
        int j, k;
        bool neighbours_split;
        int vertices;
    } cases[] = {
        {10, 10, false, 6}, // centre and the five corners of a closed fan
        {10, 10, true, 10}, // every midpoint too: eight triangles
        {0, 0, false, 8},   // the two edge midpoints on the terrain's border stay
        {31, 20, false, 7},
    };
    for (const fan_case& c : cases) {
        memset(t->split_bits, c.neighbours_split ? 0xff : 0, bytes);
        t->fan_vertex_count = 0;
        EXPECT_EQ(build_terrain_fan(t.get(), 5, c.j, c.k, 1, 9, xs, zs), c.vertices)
            << c.j << " " << c.k;
        EXPECT_EQ(t->fan_vertex_count, c.vertices - 1);
        // Level 5 nodes are 2 tiles (4 samples) wide; the centre comes first.
        EXPECT_EQ(xs[0], 4 * c.j + 2);
        EXPECT_EQ(zs[0], 4 * c.k + 2);
        EXPECT_EQ(xs[1], 4 * c.j);
        EXPECT_EQ(zs[1], 4 * c.k);
    }
    EXPECT_EQ(build_terrain_fan(t.get(), 5, 3, 3, 2, 0, xs, zs), 0);
}

TEST(TerrainMesh, TextureLevelIsTheFinestReadyRing)
{
    test_terrain t(7, 1.0f);
    t->detail = 1.0f;
    start_terrain_lod(t.get());
    set_eye(t.get(), 100.0f, 10.0f, 100.0f, 0.0f, -1.0f, 0.0f);
    mark_terrain_mesh(t.get());
    // Eye cell (100, 100): ring origins 48 (level 0), 23 (level 1), 11 (level 2), 4 (level 3);
    // tile 50 lies in slot 2 of levels 0, 1 and 3.
    int saved = ground_ring_level;
    ground_ring_level = 1;
    memset(t->ring_ready, 0, sizeof t->ring_ready);
    EXPECT_EQ(node_texture_level(t.get(), 7, 50, 50), 6);
    t->ring_ready[3][2 * 4 + 2] = 1;
    EXPECT_EQ(node_texture_level(t.get(), 7, 50, 50), 3);
    t->ring_ready[1][2 * 4 + 2] = 1;
    EXPECT_EQ(node_texture_level(t.get(), 7, 50, 50), 1);
    // A node coarser than a ring's cells cannot use that ring.
    EXPECT_EQ(node_texture_level(t.get(), 5, 12, 12), 3);
    // Level 0 is finer than the finest ring level in use.
    t->ring_ready[0][2 * 4 + 2] = 1;
    EXPECT_EQ(node_texture_level(t.get(), 7, 50, 50), 1);
    ground_ring_level = 0;
    EXPECT_EQ(node_texture_level(t.get(), 7, 50, 50), 0);
    ground_ring_level = saved;
}
