// Ground deformation: which samples change, by how much, and when nothing may change.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "support/terrain_fixture.h"
#include "terrain/terrain_deform.h"

namespace {

// The expected share of the amount at distance d: 1 at the centre, 0 at the rim, and at half the
// radius 2 * 0.125 - 3 * 0.25 + 1 = 0.5.
double falloff(double d, double r)
{
    // Needed because the cubic climbs again past the rim: at twice the radius it would give 16 -
    // 12 + 1 = 5.
    if (d > r)
        return 0.0;
    double t = d / r;
    return 2 * t * t * t - 3 * t * t + 1;
}

TEST(DeformTerrain, ChangesExactlyTheSamplesWithinTheRadius)
{
    struct Case {
        float spacing, x, z, radius, amount;
    };
    // Covers a centre on a sample, centres between samples, lowering as well as raising, and a
    // circle that leaves the grid: 3.1 - 7.5 is below 0.
    const Case cases[] = {
        {1.0f, 40.0f, 40.0f, 4.0f, 1.0f},
        {1.5f, 30.3f, 61.8f, 5.0f, -0.7f},
        {2.0f, 100.9f, 3.1f, 7.5f, 2.5f},
    };
    for (const Case& c : cases) {
        test_terrain t(6, c.spacing);
        t.set_heights([](int i, int j) { return 0.1f * i - 0.05f * j; });
        std::vector<float> before(t->heights, t->heights + (size_t)t->dim * t->dim);
        int generation = t->heights_generation;
        deform_terrain(t.get(), c.x, c.z, c.radius, c.amount);
        // Centre and radius are given in world units; dividing by the spacing turns them into
        // samples, so 30.3 at spacing 1.5 becomes 20.2.
        double cx = c.x / c.spacing, cz = c.z / c.spacing, r = c.radius / c.spacing;
        int changed = 0;
        for (int j = 0; j < t->dim; j++) {
            for (int i = 0; i < t->dim; i++) {
                double d = sqrt((cx - i) * (cx - i) + (cz - j) * (cz - j));
                double expected = before[i + (size_t)t->dim * j] + c.amount * falloff(d, r);
                ASSERT_NEAR(t.height(i, j), expected, 1e-4) << i << ", " << j;
                // Counted by exact comparison, since the tolerance above would also accept a call
                // that changed nothing if the amounts were tiny.
                changed += t.height(i, j) != before[i + (size_t)t->dim * j];
            }
        }
        EXPECT_GT(changed, 0);
        // One call counts as one new generation, however many samples it moved.
        EXPECT_EQ(t->heights_generation, generation + 1);
        EXPECT_EQ(t->modified, 1);
    }
}

TEST(DeformTerrain, HalvesAtHalfTheRadius)
{
    test_terrain t(6, 1.0f);
    deform_terrain(t.get(), 20.0f, 20.0f, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(t.height(20, 20), 1.0f);
    EXPECT_FLOAT_EQ(t.height(22, 20), 0.5f);
    EXPECT_FLOAT_EQ(t.height(20, 18), 0.5f);
    // Exactly on the rim, 4 samples from the centre, the falloff has reached 0.
    EXPECT_FLOAT_EQ(t.height(24, 20), 0.0f);
    EXPECT_FLOAT_EQ(t.height(16, 20), 0.0f);
    EXPECT_FLOAT_EQ(t->max_height, 1.0f);
}

TEST(DeformTerrain, ChangesNothingWhileLockedOrWhenNothingWouldChange)
{
    struct Case {
        const char* what;
        bool lock;
        float x, z, radius, amount;
    };
    // The last case passes each range check, yet adding 1e-12 to a height of 18 rounds back to 18
    // in a float. So the generation and the modified flag must depend on heights that really
    // changed.
    const Case cases[] = {
        {"locked", true, 20.0f, 20.0f, 4.0f, 1.0f},
        {"amount 0", false, 20.0f, 20.0f, 4.0f, 0.0f},
        {"radius 0", false, 20.0f, 20.0f, 0.0f, 1.0f},
        {"negative radius", false, 20.0f, 20.0f, -3.0f, 1.0f},
        {"far outside", false, -500.0f, 20.0f, 4.0f, 1.0f},
        {"NaN centre", false, NAN, 20.0f, 4.0f, 1.0f},
        {"infinite radius", false, 20.0f, 20.0f, INFINITY, 1.0f},
        {"NaN amount", false, 20.0f, 20.0f, 4.0f, NAN},
        {"too small to show", false, 20.0f, 20.0f, 4.0f, 1e-12f},
    };
    for (const Case& c : cases) {
        test_terrain t(6, 1.0f);
        // A slope gives the terrain distinct lowest and highest values, so a needless update of
        // either limit can be noticed.
        t.set_heights([](int i, int j) { return 3.0f + 0.25f * i + 0.5f * j; });
        t->edit_lock = c.lock;
        std::vector<float> before(t->heights, t->heights + (size_t)t->dim * t->dim);
        float max_height = t->max_height, min_height = t->min_height;
        deform_terrain(t.get(), c.x, c.z, c.radius, c.amount);
        // Also catches a NaN written into the heights, as NaN equals nothing.
        EXPECT_TRUE(std::equal(before.begin(), before.end(), t->heights)) << c.what;
        EXPECT_EQ(t->heights_generation, 1) << c.what;
        EXPECT_EQ(t->modified, 0) << c.what;
        EXPECT_EQ(t->max_height, max_height) << c.what;
        EXPECT_EQ(t->min_height, min_height) << c.what;
    }
}

TEST(DeformTerrain, AtTheCornerChangesOnlySamplesInsideTheGrid)
{
    test_terrain t(6, 1.0f);
    deform_terrain(t.get(), 0.0f, 0.0f, 3.0f, -2.0f);
    EXPECT_FLOAT_EQ(t.height(0, 0), -2.0f);
    EXPECT_LT(t.height(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(t.height(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(t->min_height, -2.0f);
    // The limits cover the whole terrain: untouched ground at 0 remains the highest.
    EXPECT_FLOAT_EQ(t->max_height, 0.0f);

    int last = t->dim - 1;
    // The centre lies half a sample beyond the last one on both axes. The corner sample is about
    // 0.71 away, within the radius of 2, and rises by roughly 3.6.
    deform_terrain(t.get(), last * 1.0f + 0.5f, last * 1.0f + 0.5f, 2.0f, 5.0f);
    EXPECT_GT(t.height(last, last), 0.0f);
    EXPECT_GT(t->max_height, 0.0f);
}

} // namespace
