// Gradients: the profile's slopes, segments and heights, the linear and radial forms, the
// triangle grid at full and coarser levels, and the editor's operations on the current
// gradient (flatten, end-point pick, point pick and insert, Set From Terrain).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "editor/triangle_grid.h"
#include "support/editor_fixture.h"
#include "terrain/terrain_data.h"

namespace {

// Short names keep the profile literals readable: an entry such as {10, 5, C} is distance, height
// and type, and the type belongs to the segment that starts at that point.
constexpr int L = segment_line, C = segment_curve;

// One row of the table. It owns its gradient, so whoever runs the row must free g after measure
// has read it.
struct profile_case {
    const char* what;
    gradient g;
    std::function<float(const gradient*)> measure;
    float expected;
};

// Builds the table from small closures. The inputs are picked so that the results can be compared
// for exact equality, without a tolerance; a changed number may need a tolerance that the loop in
// EdgeCases doesn't have.
std::vector<profile_case> profile_cases()
{
    // The inner lambdas capture by value because the outer parameter is gone by the time measure
    // is called.
    auto height = [](float d) {
        return [d](const gradient* g) { return gradient_height_at(g, d); };
    };
    auto slope = [](int k) { return [k](const gradient* g) { return gradient_slope_at(g, k); }; };
    // The height depends on the distance along the axis, not on the offset to the side. For the
    // slanted axis (0, 0)-(6, 8), the point (3, 4) projects to (3 * 6 + 4 * 8) / 10 = 5.
    auto linear = [](float x, float z) {
        return [x, z](const gradient* g) { return linear_gradient_height(g, x, z); };
    };
    auto radial = [](float x, float z) {
        return [x, z](const gradient* g) { return radial_gradient_height(g, x, z); };
    };
    // With a single segment there is no neighbour to average with, so both ends take the chord, 5
    // / 10 = 0.5.
    auto two_curve = [] { return make_test_gradient(0, 0, 10, 0, {{0, 0, C}, {10, 5, C}}); };
    // The middle segment rises 10 over a distance of 10 between two level Lines, so both its end
    // slopes are 0. At distance 12.5, u = 0.25 and 3u^2 - 2u^3 = 0.15625, which gives 1.5625.
    auto s_curve = [] {
        return make_test_gradient(0, 0, 30, 0, {{0, 0, L}, {10, 0, C}, {20, 10, L}, {30, 10, L}});
    };
    // The chords are +1 and -1, so the top gets their mean, 0. Halfway up, the rise alone gives 5
    // and the starting slope of 1 adds 10 * (u^3 - 2u^2 + u) = 1.25, hence 6.25.
    auto peak = [] {
        return make_test_gradient(0, 0, 20, 0, {{0, 0, C}, {10, 10, C}, {20, 0, C}});
    };
    // Line segments whose chord does not come out exact at its own end in single precision.
    auto awkward = [] {
        return make_test_gradient(0, 0, 1, 0, {{0, 0.1f, L}, {0.1f, 0.2f, L}, {0.2f, 0.5f, L}});
    };
    // Height equals distance here, so an expected value in the linear and radial cases is simply
    // the distance used, clamped to 0..10.
    auto ramp = [] { return make_test_gradient(0, 0, 10, 0, {{0, 0, L}, {10, 10, L}}); };
    auto point = [] { return make_test_gradient(0, 0, 10, 0, {{0, 3, L}}); };
    auto empty = [] { return make_test_gradient(0, 0, 10, 0, {}); };
    // Both ends coincide, so there is no axis direction, although the profile itself spans 10.
    // From (5, 5) to (8, 9) is 5 units, and the radial form gives 2 + 5 = 7.
    auto still = [] { return make_test_gradient(5, 5, 5, 5, {{0, 2, L}, {10, 12, L}}); };
    return {
        {"two Curve points: the chord at both ends", two_curve(), slope(0), 0.5f},
        {"two Curve points: the chord at the far end", two_curve(), slope(1), 0.5f},
        {"two Curve points make a straight line", two_curve(), height(5), 2.5f},
        {"Curve after a Line leaves with its slope", s_curve(), slope(1), 0.0f},
        {"Curve before a Line arrives with its slope", s_curve(), slope(2), 0.0f},
        {"S-curve middle", s_curve(), height(15), 5.0f},
        {"S-curve quarter: 3u^2 - 2u^3 of the rise", s_curve(), height(12.5f), 1.5625f},
        {"two Curves meet with the mean chord", peak(), slope(1), 0.0f},
        {"Curve with slope 1 into a level top", peak(), height(5), 6.25f},
        {"a point's distance uses the segment it starts", awkward(), height(0.1f), 0.2f},
        {"the last distance gives the last height", awkward(), height(0.2f), 0.5f},
        {"beyond the last point", awkward(), height(7), 0.5f},
        {"before the first point", awkward(), height(-1), 0.1f},
        {"the last segment's Hermite is its height", awkward(),
            [](const gradient* g) { return hermite_profile_height(g, 2, 0.5f); }, 0.5f},
        {"linear form, 100 to the side", ramp(), linear(5, 100), 5.0f},
        {"linear form, behind the first end", ramp(), linear(-4, 3), 0.0f},
        {"linear form past the last point", ramp(), linear(20, -7), 10.0f},
        {"linear form along a slanted axis",
            make_test_gradient(0, 0, 6, 8, {{0, 0, L}, {10, 10, L}}), linear(3, 4), 5.0f},
        {"radial form: a right angle counts as ahead", ramp(), radial(0, 7), 7.0f},
        {"radial form behind: distance from the axis line", ramp(), radial(-3, 4), 4.0f},
        {"radial form ahead: distance from the first end", ramp(), radial(3, 4), 5.0f},
        {"one point: no slope", point(), slope(0), 0.0f},
        {"one point: its height everywhere", point(), linear(-50, 9), 3.0f},
        {"empty profile: linear form", empty(), linear(1, 1), 0.0f},
        {"empty profile: radial form", empty(), radial(1, 1), 0.0f},
        {"empty profile: height", empty(), height(1), 0.0f},
        {"zero length: linear form gives the first height", still(), linear(40, -3), 2.0f},
        {"zero length: radial form by the distance from the end", still(), radial(8, 9), 7.0f},
    };
}

TEST(gradient_profile, EdgeCases)
{
    // The reference is not const because free_gradient takes the row's own gradient. The loop
    // keeps the returned vector alive until it ends.
    for (profile_case& c : profile_cases()) {
        EXPECT_EQ(c.measure(&c.g), c.expected) << c.what;
        free_gradient(&c.g);
    }
    // Both forms accept a missing gradient and answer 0, the same as for an empty profile.
    EXPECT_EQ(linear_gradient_height(nullptr, 1, 1), 0.0f);
    EXPECT_EQ(radial_gradient_height(nullptr, 1, 1), 0.0f);
}

TEST(gradient_profile, CurvesMeetTheirEndsAndStayFinite)
{
    // The segments have unequal lengths (10, 24, 36 and 30) and mixed types, so a tangent scaled
    // by the wrong length would miss the next point.
    gradient g = make_test_gradient(
        0, 0, 90, 0, {{0, 0, L}, {10, 0, C}, {34, 6, L}, {70, 6, C}, {100, 0.5f, L}});
    // Stops one short of the last point, since the body reads p[k + 1].
    for (int k = 0; k + 1 < profile_point_count(&g); k++) {
        const profile_point* p = profile_points(&g);
        // The start must be exact; the far end is a rounded sum of polynomial terms, so it gets a
        // small tolerance.
        EXPECT_EQ(hermite_profile_height(&g, k, 0), p[k].height) << k;
        EXPECT_NEAR(hermite_profile_height(&g, k, 1), p[k + 1].height, 1e-5f) << k;
    }
    // Steps of 0.25 are exact in floating point and cover 0 to 100 with both ends included.
    for (int i = 0; i <= 400; i++)
        ASSERT_TRUE(std::isfinite(gradient_height_at(&g, i * 0.25f))) << i;
    free_gradient(&g);
}

// A terrain of N = 2 (9 x 9 samples, spacing 2) whose heights tell every sample apart.
class triangle_grid_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        terrain = std::make_unique<test_terrain>(2, 2.0f);
        // The assignment above replaces the terrain the base fixture set up, so the global pointer
        // has to be moved to the new one before anything uses it.
        active_terrain = terrain->get();
        terrain->set_heights([](int i, int j) { return H(i, j); });
        start_editor();
    }
    // The two diagonals of every block give different means.
    static float H(int i, int j) { return (float)(i * i + 16 * j * j + 5 * i * j); }
};

TEST_F(triangle_grid_test, FullLevelGivesEverySampleExactly)
{
    int n = ground()->levels;
    for (int j = 0; j < ground()->dim; j++) {
        for (int i = 0; i < ground()->dim; i++) {
            // The heights are whole numbers no larger than H(8, 8) = 1408, which a float holds
            // exactly, so equality is a fair demand.
            ASSERT_EQ(grid_height_at_level(ground(), n, i, j), H(i, j)) << i << "," << j;
            ASSERT_EQ(world_height_at_level(ground(), n, 2.0f * i, 2.0f * j), H(i, j));
        }
    }
}

TEST_F(triangle_grid_test, BlocksOfTwoSplitAlongAlternatingDiagonals)
{
    int coarser = ground()->levels - 1; // b = 2
    // Parity is that of the block's column plus row. Sample (3, 1) lies in block (1, 0), which is
    // odd, so its diagonal joins (4, 0) and (2, 2). The choice shows in the result: at the centre
    // of block (0, 0) one diagonal gives (0 + 88) / 2 = 44, the other (4 + 64) / 2 = 34.
    struct grid_case {
        const char* what;
        int i, j;
        float expected;
    } cases[] = {
        {"even block, on its diagonal", 1, 1, (H(0, 0) + H(2, 2)) / 2},
        {"even block, lower triangle", 1, 0, (H(0, 0) + H(2, 0)) / 2},
        {"even block, upper triangle", 0, 1, (H(0, 0) + H(0, 2)) / 2},
        {"odd block, on its diagonal", 3, 1, (H(4, 0) + H(2, 2)) / 2},
        {"odd block, its first edge", 3, 0, (H(2, 0) + H(4, 0)) / 2},
        {"odd block corner", 2, 0, H(2, 0)},
        {"past the grid reads the border", 8, 8, H(8, 8)},
    };
    for (const grid_case& c : cases) {
        EXPECT_EQ(grid_height_at_level(ground(), coarser, c.i, c.j), c.expected) << c.what;
        // The same points in world units must agree with the index form, so the two functions
        // can't drift apart in their choice of diagonal.
        EXPECT_EQ(world_height_at_level(ground(), coarser, 2.0f * c.i, 2.0f * c.j), c.expected)
            << c.what;
    }
    // Between samples (world = 2 x sample units): the far triangle of an odd block and the
    // upper triangle of an even one.
    EXPECT_EQ(world_height_at_level(ground(), coarser, 7, 3),
        H(4, 2) + (H(2, 2) - H(4, 2)) * 0.25f + (H(4, 0) - H(4, 2)) * 0.25f);
    // World (1, 3) is sample (0.5, 1.5). Starting from corner (0, 2), it is half a sample along
    // each side of a block two samples wide, so both weights are 0.25: 64 + 6 - 16 = 54.
    EXPECT_EQ(world_height_at_level(ground(), coarser, 1, 3),
        H(0, 2) + (H(2, 2) - H(0, 2)) * 0.25f + (H(0, 0) - H(0, 2)) * 0.25f);
}

TEST_F(triangle_grid_test, WorldPointsInterpolateWithinTheirTriangle)
{
    // On a plane every triangle gives the plane itself.
    terrain->set_heights([](int i, int j) { return 2.0f * i + 3.0f * j; });
    start_editor();
    // With a spacing of 2, the plane 2i + 3j is x + 1.5z in world units. The points stay inside
    // the 16 x 16 map, because outside it the border height would replace the plane.
    for (int level = 0; level <= ground()->levels; level++)
        for (float x : {0.5f, 3.0f, 7.25f, 11.5f})
            for (float z : {0.25f, 5.0f, 9.75f})
                EXPECT_NEAR(world_height_at_level(ground(), level, x, z), x + 1.5f * z, 1e-5f)
                    << level << " " << x << " " << z;
    // Far outside, non-finite or not, the border answers.
    EXPECT_EQ(world_height_at_level(ground(), 2, -1e30f, NAN), 0.0f);
    // Both coordinates clamp to index 8, giving 40. In the check before it, the NaN has to land on
    // index 0 for the result to be 0.
    EXPECT_EQ(world_height_at_level(ground(), 2, INFINITY, 1e30f), 2.0f * 8 + 3.0f * 8);
}

class gradient_editing_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        start_editor();
        zoom_slider.value = 1; // pick radius 0.5 x max(256 / 2 x 0.01, 1) = 0.64
    }
    // Looked up afresh on each call, so it follows the editor's current gradient when an operation
    // changes it.
    gradient* current() { return current_gradient_record(); }
    // Copies the profile as (distance, height, type) tuples, so one comparison covers the count,
    // the order and the contents.
    std::vector<std::tuple<float, float, int>> profile()
    {
        std::vector<std::tuple<float, float, int>> out;
        for (int k = 0; k < profile_point_count(current()); k++)
            out.emplace_back(profile_points(current())[k].distance,
                profile_points(current())[k].height, segment_types(current())[k]);
        return out;
    }
    using points = std::vector<std::tuple<float, float, int>>;
};

TEST_F(gradient_editing_test, NewGradientsAreFlatAndFlattenFollowsTheLength)
{
    EXPECT_FLOAT_EQ(pick_radius(), 0.64f);
    new_gradient(10, 20);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(editor.current_gradient, 0);
    EXPECT_EQ(current()->x1, 60.0f);
    EXPECT_EQ(current()->z1, 20.0f);
    EXPECT_EQ(profile(), (points{{0, 0, L}, {50, 0, L}}));

    // From (10, 20) to (13, 24) is 3 by 4, a length of 5, which must become the distance of the
    // last point.
    current()->x1 = 13;
    current()->z1 = 24;
    editor.selected_point = 1;
    flatten_gradient();
    EXPECT_EQ(profile(), (points{{0, 0, L}, {5, 0, L}}));
    EXPECT_EQ(editor.selected_point, -1);

    // Without a length there is no segment, so one point.
    current()->x1 = 10;
    current()->z1 = 20;
    flatten_gradient();
    EXPECT_EQ(profile(), (points{{0, 0, L}}));

    editor.current_gradient = 5;
    flatten_gradient(); // no current gradient: nothing
    // The index is put back so that profile() can read the gradient again and show that it was
    // left untouched.
    editor.current_gradient = 0;
    EXPECT_EQ(profile(), (points{{0, 0, L}}));
}

TEST_F(gradient_editing_test, GradientListIsBounded)
{
    for (int i = 0; i < max_gradients; i++)
        ASSERT_EQ(add_gradient(0, 0, 1, 1), 1);
    EXPECT_EQ(add_gradient(0, 0, 1, 1), 0);
    // With the list full, this must neither add a gradient nor move the current index away from
    // the last one added.
    new_gradient(0, 0);
    EXPECT_EQ(editor.gradients.count, max_gradients);
    EXPECT_EQ(editor.current_gradient, max_gradients - 1);
}

TEST_F(gradient_editing_test, EndPointPickTakesTheLastNearGradient)
{
    new_gradient(0, 0);        // 0: (0, 0) - (50, 0)
    new_gradient(50, 0);       // 1: shares the end point (50, 0)
    new_gradient(100, 100);    // 2
    editor.selected_point = 1; // of gradient 2
    // About 0.42 from (50, 0), which is the second end of gradient 0 and the first end of gradient
    // 1; the later one wins. The selected point is dropped because its index referred to gradient
    // 2.
    pick_gradient_end(50.3f, 0.3f);
    EXPECT_EQ(editor.current_gradient, 1);
    EXPECT_EQ(editor.selected_point, -1);
    editor.selected_point = 0;
    pick_gradient_end(25, 0); // near no end point
    EXPECT_EQ(editor.current_gradient, 1);
    EXPECT_EQ(editor.selected_point, 0);
    pick_gradient_end(0.6f, 0); // within 0.64 of gradient 0's first end
    EXPECT_EQ(editor.current_gradient, 0);
}

TEST_F(gradient_editing_test, PointPressSelectsOrInsertsOnTheGraph)
{
    // The graph: point k at (x0 + d, z0 - h).
    add_gradient(100, 50, 140, 50);
    append_profile_point(current(), 0, 0, C);
    append_profile_point(current(), 20, 4, L);
    append_profile_point(current(), 40, 0, L);

    // Point 1 is drawn at (100 + 20, 50 - 4) = (120, 46), about 0.22 from the press, so it is
    // selected rather than a new point inserted.
    edit_gradient_point(120.2f, 46.1f); // on point 1
    EXPECT_EQ(editor.selected_point, 1);
    EXPECT_EQ(editor.drag_state, 1);
    EXPECT_EQ(segment_type_choice.current, L);

    // The press maps back to distance 110 - 100 = 10 and height 50 - 47 = 3. The new point becomes
    // index 1 and is selected for dragging at once.
    edit_gradient_point(110, 47); // between points 0 and 1: a Curve point like point 0
    EXPECT_EQ(profile(), (points{{0, 0, C}, {10, 3, C}, {20, 4, L}, {40, 0, L}}));
    EXPECT_EQ(editor.selected_point, 1);
    EXPECT_EQ(editor.drag_state, 1);
    EXPECT_EQ(segment_type_choice.current, C);

    // These are distances -10 and 50, outside the profile's 0..40. The selection stays as it was,
    // but the drag left over from the insertion ends.
    for (float x : {90.0f, 150.0f}) { // left of the first, right of the last
        editor.selected_point = 2;
        edit_gradient_point(x, 0);
        EXPECT_EQ(profile_point_count(current()), 4);
        EXPECT_EQ(editor.selected_point, 2);
        EXPECT_EQ(editor.drag_state, 0);
    }
    // Inserting here would put two points at distance 20 and leave a segment without length
    // between them, so the press must add nothing.
    edit_gradient_point(120, 10); // exactly on point 2's distance, far from it
    EXPECT_EQ(profile_point_count(current()), 4);
    EXPECT_TRUE(profile_is_sound(current()));
}

TEST_F(gradient_editing_test, SetFromTerrainSimplifiesToTheGroundsShape)
{
    struct ground_case {
        const char* what;
        std::function<float(int i, int j)> height; // of sample (i, j); spacing 2
        float x0, z0, x1, z1;
        std::function<void(const points&)> check;
    } cases[] = {
        {"flat ground: two points and a Line", [](int, int) { return 3.0f; }, 20, 30, 120, 30,
            [](const points& p) {
                // One Line spans the whole length; the last point starts no segment and is left as
                // Curve.
                EXPECT_EQ(p, (points{{0, 3, L}, {100, 3, C}}));
            }},
        {"a straight slope: two points and a Line",
            [](int i, int j) { return 0.25f * i - 0.5f * j; }, 10, 10, 70, 90,
            [](const points& p) {
                // The size is asserted before p[1] is read; a failure leaves only this lambda, not
                // the test.
                ASSERT_EQ(p.size(), 2u);
                EXPECT_EQ(std::get<2>(p[0]), L);
                EXPECT_NEAR(std::get<1>(p[1]), 0.125f * 70 - 0.25f * 90, 1e-4f);
                EXPECT_EQ(std::get<0>(p[1]), 100.0f);
            }},
        {"a bump keeps Curve points over it",
            [](int i, int) { return 8.0f * expf(-(i - 40) * (i - 40) / 60.0f); }, 20, 64, 140, 64,
            [](const points& p) {
                // Fewer points than samples, still following the ground.
                EXPECT_LT(p.size(), 30u);
                // Evaluates the gradient itself, since the stored points alone don't show the
                // curve between them. Sample i is at x = 2i and the gradient starts at x = 20,
                // hence the distance 2 * (i - 10).
                gradient* g = current_gradient_record();
                for (int i = 10; i <= 70; i++)
                    EXPECT_NEAR(gradient_height_at(g, 2.0f * (i - 10)),
                        8.0f * expf(-(i - 40) * (i - 40) / 60.0f), 0.1f)
                        << i;
            }},
        {"zero length: one point", [](int, int) { return 1.5f; }, 30, 30, 30, 30,
            [](const points& p) {
                EXPECT_EQ(p, (points{{0, 1.5f, C}}));
            }},
    };
    for (const ground_case& c : cases) {
        terrain->set_heights(c.height);
        start_editor();
        add_gradient(c.x0, c.z0, c.x1, c.z1);
        // A selection left from before would index into the replaced profile, so it is set here to
        // show that the operation clears it.
        editor.selected_point = 0;
        set_gradient_from_terrain();
        EXPECT_TRUE(profile_is_sound(current())) << c.what;
        EXPECT_EQ(editor.selected_point, -1) << c.what;
        // The checks don't name their case, so the trace adds it to any failure inside them.
        SCOPED_TRACE(c.what);
        c.check(profile());
    }
}

TEST_F(gradient_editing_test, SetFromTerrainOnAFarGradientStopsAtThePointLimit)
{
    // At the ground's spacing of 2 this length would take 500,000 steps, far beyond the map.
    add_gradient(0, 0, 1e6f, 0);
    set_gradient_from_terrain();
    EXPECT_LE(profile_point_count(current()), max_profile_points);
    EXPECT_TRUE(profile_is_sound(current()));
    // Even when the point limit applies, the profile must reach the gradient's full length; 1e6 is
    // exact in a float.
    EXPECT_EQ(profile_points(current())[profile_point_count(current()) - 1].distance, 1e6f);
}

} // namespace
