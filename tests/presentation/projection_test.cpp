// The projection's half-tangents by window shape, and depth-buffer values back as distances,
// also for a lighting file whose far plane equals its near one.
#include <gtest/gtest.h>

#include <cmath>

#include "presentation/projection.h"
#include "resources/track_lighting.h"
#include "support/track_fixture.h"

namespace {

class projection_test : public track_records_test {
  protected:
    void TearDown() override
    {
        reset_track_lighting();
        track_records_test::TearDown();
    }
};

TEST_F(projection_test, HalfTangentsFollowTheWindowShape)
{
    const float t90 = 1.0f, t60 = std::tan(30 * 3.14159265f / 180);
    struct Case {
        int width, height;
        float fov, tx, ty;
    } cases[] = {
        // The field of view spans a 4:3 picture across; exactly 4:3 is not wider.
        {640, 480, 90, t90, 0.75f * t90},
        {1024, 768, 60, t60, 0.75f * t60},
        // Wider pictures keep the height and show more at the sides.
        {1280, 480, 90, 0.75f * t90 * 1280 / 480, 0.75f * t90},
        {1921, 1440, 90, 0.75f * t90 * 1921 / 1440, 0.75f * t90},
        // Narrower ones keep the width and lose height.
        {480, 480, 90, t90, t90},
        {480, 640, 60, t60, t60 * 640 / 480},
        // A window not yet sized still gets a frustum.
        {0, 0, 90, t90, t90},
    };
    for (const Case& c : cases) {
        float tx = 0, ty = 0;
        projection_half_tangents(c.width, c.height, c.fov, &tx, &ty);
        EXPECT_NEAR(tx, c.tx, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(ty, c.ty, 1e-5f) << c.width << "x" << c.height;
    }
}

TEST_F(projection_test, LinearDepthRunsFromNearToFar)
{
    track_lighting.near_plane = 0.25f;
    track_lighting.far_plane = 3000;
    EXPECT_NEAR(linear_depth(0), 0, 1e-6f);
    EXPECT_NEAR(linear_depth(1), 1, 1e-6f);
    // The depth buffer value of a point 1500 ft away lies near 1; linearly it is half way.
    float n = 0.25f, f = 3000, z = 1500;
    float d = (f + n) / (f - n) / 2 - f * n / (f - n) / z + 0.5f;
    EXPECT_NEAR(linear_depth(d), (z - n) / (f - n), 1e-3f);
}

TEST_F(projection_test, FarPlaneAtTheNearOneStillHasDepth)
{
    put("t/lighting", "near_plane 0.5\nfar_plane 0.5\n");
    read_lighting("@t/lighting");
    EXPECT_GT(track_lighting.far_plane, track_lighting.near_plane);
    for (float d : {0.0f, 0.5f, 1.0f})
        EXPECT_TRUE(std::isfinite(linear_depth(d))) << d;
}

} // namespace
