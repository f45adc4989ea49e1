// Height, normal and tile queries of the terrain record against independent evaluations.
#include <gtest/gtest.h>

#include <math.h>

#include <random>

#include "support/terrain_fixture.h"
#include "terrain/terrain_data.h"

namespace {

// The ground by its definition: each cell split along the diagonal chosen by the parity of its
// indices, evaluated in double precision from the plane through the triangle's corners.
double reference_height(test_terrain& t, double x, double z)
{
    double s = t->sample_spacing;
    int dim = t->dim;
    // Clamping the indices repeats the border samples, so a cell at the far edge still has four
    // corners: for ix = dim - 1 the corner ix + 1 reads sample dim - 1 again.
    auto h = [&](int i, int j) -> double {
        i = i < 0 ? 0 : (i > dim - 1 ? dim - 1 : i);
        j = j < 0 ? 0 : (j > dim - 1 ? dim - 1 : j);
        return t.height(i, j);
    };
    // floor keeps u and v between 0 and 1 for negative coordinates too, where a plain cast would
    // round towards zero: x / s = -0.25 gives ix = -1 and u = 0.75.
    int ix = (int)floor(x / s);
    int iz = (int)floor(z / s);
    double u = x / s - ix;
    double v = z / s - iz;
    double h00 = h(ix, iz), h10 = h(ix + 1, iz), h01 = h(ix, iz + 1), h11 = h(ix + 1, iz + 1);
    // In a cell of even parity the triangle with u >= v has the corners h00, h10 and h11, so its
    // slope along x comes from the first two and its slope along z from the last two.
    if (((ix + iz) & 1) == 0) {
        // Diagonal from (ix, iz) to (ix + 1, iz + 1).
        if (u >= v)
            return h00 + u * (h10 - h00) + v * (h11 - h10);
        // This triangle has the corners h00, h01 and h11: the slope along z is read on the edge u
        // = 0 and the slope along x on the edge v = 1.
        return h00 + v * (h01 - h00) + u * (h11 - h01);
    }
    // Diagonal from (ix + 1, iz) to (ix, iz + 1).
    if (u + v <= 1.0)
        return h00 + u * (h10 - h00) + v * (h01 - h00);
    // Worked backwards from the corner h11: u = 0, v = 1 gives h01 and u = 1, v = 0 gives h10, so
    // both triangles agree along the diagonal they share.
    return h11 + (1.0 - u) * (h01 - h11) + (1.0 - v) * (h10 - h11);
}

void fill_random(test_terrain& t, unsigned seed)
{
    // The lambda below holds the generator by reference, so it moves on with every sample, while
    // the fixed seed repeats the same ground from run to run.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-20.0f, 40.0f);
    t.set_heights([&](int, int) { return height(random); });
}

TEST(TerrainHeightAt, AgreesWithTheTwoTrianglesOfEachCell)
{
    for (float spacing : {1.0f, 1.5f, 2.0f}) {
        test_terrain t(6, spacing);
        fill_random(t, 7);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(0.0f, t->world_size);
        for (int k = 0; k < 20000; k++) {
            float x = coordinate(random), z = coordinate(random);
            double expected = reference_height(t, x, z);
            // The reference takes the same float x and z but works in double, hence a tolerance.
            // Heights are continuous across the diagonal, so a point that rounding puts in the
            // neighbouring triangle still agrees; normals are not, and their test has to skip such
            // points.
            EXPECT_NEAR(terrain_height_at(t.get(), x, z), expected, 2e-3)
                << "spacing " << spacing << " at " << x << ", " << z;
        }
    }
}

TEST(TerrainHeightAt, IsExactAtSamples)
{
    // With powers of two, i * spacing and the way back to the index are both exact in float, so
    // the comparison can ask for equality. A spacing of 1.5 has no exact reciprocal and could land
    // just beside the sample.
    for (float spacing : {0.5f, 1.0f, 2.0f}) {
        test_terrain t(6, spacing);
        fill_random(t, 3);
        for (int j = 0; j < t->dim; j++)
            for (int i = 0; i < t->dim; i++)
                ASSERT_EQ(terrain_height_at(t.get(), i * spacing, j * spacing), t.height(i, j));
    }
}

TEST(TerrainHeightAt, CellOfEqualParityUsesTheRisingDiagonal)
{
    test_terrain t(6, 1.0f);
    t.set_heights([](int i, int) { return (float)i; });
    // ix = 2, iz = 4, u = v = 0.25: on the plane h = x the result is x itself.
    EXPECT_FLOAT_EQ(terrain_height_at(t.get(), 2.25f, 4.25f), 2.25f);
    // With equal parity the diagonal runs from (2, 4) to (3, 5): a bump at (3, 4) lifts the
    // triangle below it and leaves the one above it flat.
    t.set_heights([](int i, int j) { return i == 3 && j == 4 ? 8.0f : 0.0f; });
    // u = 0.75 and v = 0.5 give 0.75 * 8 + 0.5 * (0 - 8) = 2; a cell split along the opposite
    // diagonal would give 4.
    EXPECT_FLOAT_EQ(terrain_height_at(t.get(), 2.75f, 4.5f), 2.0f);
    // Here u < v, and the three corners of that triangle are 0. The opposite diagonal would give
    // 0.25 * 8 = 2.
    EXPECT_FLOAT_EQ(terrain_height_at(t.get(), 2.25f, 4.5f), 0.0f);
}

TEST(TerrainHeightAt, ClampsOutsideTheGrid)
{
    test_terrain t(6, 2.0f);
    fill_random(t, 5);
    float w = t->world_size;
    struct Case {
        float x, z, edge_x, edge_z;
    };
    // A coordinate outside 0 to w is paired with the nearer edge and one inside is kept, so the
    // two axes must clamp independently.
    const Case cases[] = {
        {-10.0f, 33.3f, 0.0f, 33.3f},
        {w + 50.0f, 17.1f, w, 17.1f},
        {40.7f, -1e6f, 40.7f, 0.0f},
        {12.9f, w + 3.0f, 12.9f, w},
        {-3.0f, -3.0f, 0.0f, 0.0f},
        {w + 1e9f, w + 1e9f, w, w},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(terrain_height_at(t.get(), c.x, c.z),
            terrain_height_at(t.get(), c.edge_x, c.edge_z), 1e-4)
            << c.x << ", " << c.z;
    }
    // Converting NaN or an infinity to int is undefined in C++, so the query has to settle on a
    // cell before such a cast. Which height comes back is left open as long as it is finite.
    EXPECT_TRUE(isfinite(terrain_height_at(t.get(), NAN, 5.0f)));
    EXPECT_TRUE(isfinite(terrain_height_at(t.get(), INFINITY, -INFINITY)));
}

TEST(TerrainNormalAt, IsScaledSoThatYIsSpacingSquared)
{
    struct Case {
        float spacing;
        float expected[3];
    };
    // The ground rises 2 per unit of x, so the upward normal is (-2, 1, 0) times the spacing
    // squared: for spacing 2 that is (-8, 4, 0).
    const Case cases[] = {{1.0f, {-2.0f, 1.0f, 0.0f}}, {2.0f, {-8.0f, 4.0f, 0.0f}}};
    for (const Case& c : cases) {
        test_terrain t(6, c.spacing);
        t.set_heights([&](int i, int) { return 2.0f * i * c.spacing; });
        for (float x : {3.3f, 10.8f, 51.2f}) {
            float n[3];
            terrain_normal_at(t.get(), x, 7.7f, n);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(n[k], c.expected[k], 1e-4)
                    << "spacing " << c.spacing << " component " << k;
        }
    }
}

TEST(TerrainNormalAt, IsTheScaledNormalOfTheTriangleUnderThePoint)
{
    const float s = 1.5f;
    test_terrain t(6, s);
    fill_random(t, 9);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> coordinate(0.0f, t->world_size);
    for (int k = 0; k < 5000; k++) {
        float x = coordinate(random), z = coordinate(random);
        int ix = (int)floor(x / s), iz = (int)floor(z / s);
        double u = x / s - ix, v = z / s - iz;
        double h00 = t.height(ix, iz), h10 = t.height(ix + 1, iz);
        double h01 = t.height(ix, iz + 1), h11 = t.height(ix + 1, iz + 1);
        // Slopes per sample along x and z of the triangle's plane, by the cell's diagonal.
        double du, dv;
        if (((ix + iz) & 1) == 0) {
            // Normals jump at the diagonal, and rounding could put the query in the other
            // triangle, so points this close to it are left out.
            if (fabs(u - v) < 1e-3)
                continue;
            du = u > v ? h10 - h00 : h11 - h01;
            dv = u > v ? h11 - h10 : h01 - h00;
        } else {
            if (fabs(u + v - 1.0) < 1e-3)
                continue;
            du = u + v < 1.0 ? h10 - h00 : h11 - h01;
            dv = u + v < 1.0 ? h01 - h00 : h11 - h10;
        }
        float n[3];
        terrain_normal_at(t.get(), x, z, n);
        // The slope is du / s, and scaling by s * s leaves -s * du: du = 2 at spacing 1.5 gives
        // -3.
        EXPECT_NEAR(n[0], -s * du, 1e-3);
        EXPECT_FLOAT_EQ(n[1], s * s);
        EXPECT_NEAR(n[2], -s * dv, 1e-3);
    }
}

TEST(SampleNormal, FollowsTheSlopeAndTiltsLessAtTheBorder)
{
    test_terrain t(6, 1.0f);
    float n[3];
    // No heights have been set yet: this part counts on the fixture starting with level ground.
    sample_normal(t.get(), 10, 10, n);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], 1.0f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);

    // With a slope of 0.75 the length is 1.25, so the expected unit normal is (-0.6, 0.8, 0).
    const float k = 0.75f;
    t.set_heights([&](int i, int) { return k * i; });
    sample_normal(t.get(), 20, 30, n);
    float length = sqrtf(1.0f + k * k);
    EXPECT_NEAR(n[0], -k / length, 1e-6);
    EXPECT_NEAR(n[1], 1.0f / length, 1e-6);
    EXPECT_NEAR(n[2], 0.0f, 1e-6);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6);

    float border[3];
    // The last column has no sample beyond it to take a slope from. The exact tilt there is left
    // open: the normal must stand more upright than the inner one and still lean towards -x.
    sample_normal(t.get(), t->dim - 1, 30, border);
    EXPECT_GT(border[1], n[1]);
    EXPECT_LT(border[0], 0.0f);
}

TEST(TileTypeAt, ClampsToTheBorderTilesAndSplitsAtTileBoundaries)
{
    test_terrain t(6, 1.5f);
    int n = 1 << t->levels;
    // Neighbours along x differ by 1 and neighbours along z by 3, modulo 7, so a query that is one
    // tile off on either axis returns a different type: tile (6, 3) has type 1, tile (5, 3) type
    // 0.
    for (int tz = 0; tz < n; tz++)
        for (int tx = 0; tx < n; tx++)
            t->tile_map[tx + n * tz] = (unsigned char)((tx + 3 * tz) % 7);
    auto type = [&](int tx, int tz) { return (tx + 3 * tz) % 7; };
    float tile = t->tile_size;
    struct Case {
        float x, z;
        int tx, tz;
    };
    // Far coordinates must end at the last tile and NaN at tile 0 of its own axis, without
    // disturbing the other axis.
    const Case cases[] = {
        {0.1f, 0.1f, 0, 0},
        {5 * tile + 0.01f, 2 * tile + 1.0f, 5, 2},
        {6 * tile, 3 * tile, 6, 3}, // a boundary belongs to the higher tile
        {-50.0f, 10 * tile + 1.0f, 0, 10},
        {1e9f, 1e9f, n - 1, n - 1},
        {NAN, 4 * tile + 1.0f, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile_type_at(t.get(), c.x, c.z), type(c.tx, c.tz)) << c.x << ", " << c.z;
}

} // namespace
