#include "bike/contact_geometry.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct v3 {
    float x, y, z;
};

void expect_near(const float* actual, v3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual[0], expected.x, tolerance);
    EXPECT_NEAR(actual[1], expected.y, tolerance);
    EXPECT_NEAR(actual[2], expected.z, tolerance);
}

double distance(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
        (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ContactGeometry, ClosestPointOnCircle)
{
    struct circle_case {
        v3 c, a;
        float radius;
        v3 p, expected;
    };
    const circle_case cases[] = {
        {{1, 2, 3}, {0, 0, 2}, 2, {4, 2, 8}, {3, 2, 3}}, // axis need not be unit length
        {{0, 0, 0}, {0, 1, 0}, 1, {0, -3, -5}, {0, 0, -1}},
        // On the axis every ring point is nearest: a fixed one is taken.
        {{0, 0, 0}, {0, 1, 0}, 0.5f, {0, 7, 0}, {0.5f, 0, 0}},
        {{1, 1, 1}, {1, 0, 0}, 2, {5, 1, 1}, {1, 3, 1}},
        {{0, 0, 0}, {0, 1, 0}, 1, {0, 0, 1e-4f}, {1, 0, 0}}, // within R x 1e-6 of the axis
    };
    for (const circle_case& c : cases) {
        float out[3];
        closest_point_on_circle(&c.c.x, &c.a.x, c.radius, &c.p.x, out);
        expect_near(out, c.expected);
    }
    // Along (1,1,1) the first corner (R,0,0) still leaves a direction in the plane.
    const float centre[3] = {0, 0, 0}, axis[3] = {1, 1, 1};
    float out[3];
    closest_point_on_circle(centre, axis, 3, centre, out);
    EXPECT_NEAR(std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]), 3, 1e-5);
    EXPECT_NEAR(out[0] + out[1] + out[2], 0, 1e-5);
}

TEST(ContactGeometry, AxialDistanceAndLinePlane)
{
    const float o[3] = {0, 0, 0}, a[3] = {0, 2, 0}, p[3] = {3, -4, 5};
    EXPECT_FLOAT_EQ(axial_distance(o, a, p), 4);

    const float start[3] = {0, 5, 0}, down[3] = {0, -2, 0}, along[3] = {1, 0, 0};
    const float plane_point[3] = {7, 1, 7}, up[3] = {0, 1, 0};
    float out[3];
    EXPECT_EQ(intersect_line_plane(start, down, plane_point, up, out), 1);
    expect_near(out, {0, 1, 0});
    EXPECT_EQ(intersect_line_plane(start, along, plane_point, up, out), 0);
    expect_near(out, {0, 5, 0});
}

// A right triangle in y = 0 facing up: (0,0,0), (0,0,4), (4,0,0).
const float ground[3][3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
// A triangle facing up and to -x: normal (-1, 1, 0) / sqrt 2.
const float slope[3][3] = {{0, 0, 0}, {0, 0, 4}, {4, 4, 0}};

TEST(ContactGeometry, SphereTriangle)
{
    const float r = 0.70710678f; // 1 / sqrt 2
    struct sphere_case {
        const char* what;
        const float (*triangle)[3];
        v3 centre;
        float radius;
        float depth;
        v3 point, normal;
    };
    const sphere_case cases[] = {
        {"in front of the face", ground, {1, 0.5f, 1}, 1, 0.5f, {1, -0.5f, 1}, {0, 1, 0}},
        {"behind the face", ground, {1, -0.5f, 1}, 1, 1.5f, {1, -1.5f, 1}, {0, 1, 0}},
        {"beyond a corner", ground, {-0.3f, 0, 4.4f}, 1, 0.5f, {0.3f, 0, 3.6f}, {-0.6f, 0, 0.8f}},
        {"beside an edge", ground, {-0.5f, 0.5f, 2}, 1, 1 - r, {r - 0.5f, 0.5f - r, 2}, {-r, r, 0}},
        // Past the long edge, where the short edge's line is far away: the long edge counts.
        {"past the long edge", ground, {2.1f, 0, 2.1f}, 1, 1 - 0.1414214f, {2.1f - r, 0, 2.1f - r},
            {r, 0, r}},
        // More than a diameter behind the face but still under it: a point and normal all the same.
        {"deep under the face", ground, {1, -2.5f, 1}, 1, 3.5f, {1, -3.5f, 1}, {0, 1, 0}},
        {"deep under a slope", slope, {4 / 3.0f + 1.5f * r, 4 / 3.0f - 1.5f * r, 4 / 3.0f}, 1, 2.5f,
            {4 / 3.0f + 2.5f * r, 4 / 3.0f - 2.5f * r, 4 / 3.0f}, {-r, r, 0}},
    };
    for (const sphere_case& c : cases) {
        SCOPED_TRACE(c.what);
        float point[3], normal[3];
        float depth = sphere_triangle_contact(&c.centre.x, c.radius, c.triangle, point, normal);
        EXPECT_NEAR(depth, c.depth, 1e-5);
        expect_near(point, c.point);
        expect_near(normal, c.normal);
    }
}

TEST(ContactGeometry, SphereTriangleWithoutContact)
{
    struct miss_case {
        const char* what;
        const float (*triangle)[3];
        v3 centre;
    };
    const float flat[3][3] = {{0, 0, 0}, {0, 0, 4}, {0, 0, 2}};
    // Deep behind the slope but outside its footprint from above.
    const miss_case cases[] = {
        {"above the face", ground, {1, 1.5f, 1}},
        {"far beside", ground, {-3, 0, 2}},
        {"deep behind, outside the footprint", slope, {3.101f, -0.4344f, 1.3333f}},
        {"a triangle without area", flat, {0, 0, 1}},
    };
    for (const miss_case& c : cases) {
        SCOPED_TRACE(c.what);
        float point[3], normal[3];
        EXPECT_LE(sphere_triangle_contact(&c.centre.x, 1, c.triangle, point, normal), 0);
    }
}

// A large triangle in y = 0 facing up, and an upright wheel rolling along -z.
const float plain[3][3] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}};
const float wheel_axis[3] = {1, 0, 0};
const float ring = 0.9f, tube = 0.3f;

TEST(ContactGeometry, TorusAgainstTheFace)
{
    struct torus_case {
        const char* what;
        float height;
        float depth;
        v3 point;
    };
    const torus_case cases[] = {
        {"ring in front (C)", 1.0f, 0.2f, {-2, -0.2f, -2}},
        {"ring crossing (A)", 0.8f, 0.4f, {-2, -0.4f, -2}},
        {"ring behind (B)", -1.0f, 1.8f, {-2, -1.9f, -2}},
    };
    for (const torus_case& c : cases) {
        SCOPED_TRACE(c.what);
        const float centre[3] = {-2, c.height, -2};
        float point[3], normal[3];
        EXPECT_NEAR(torus_triangle_contact(centre, wheel_axis, ring, tube, plain, point, normal),
            c.depth, 1e-5);
        expect_near(point, c.point);
        expect_near(normal, {0, 1, 0});
        EXPECT_NEAR(
            torus_triangle_contact_fallback(centre, wheel_axis, ring, tube, plain, point, normal),
            c.depth, 1e-5);
    }
    for (float height : {1.3f, 1.5f, 4.0f}) {
        const float centre[3] = {-2, height, -2};
        float point[3], normal[3];
        EXPECT_LE(
            torus_triangle_contact(centre, wheel_axis, ring, tube, plain, point, normal), 1e-6f);
        EXPECT_LE(
            torus_triangle_contact_fallback(centre, wheel_axis, ring, tube, plain, point, normal),
            1e-6f);
    }
}

TEST(ContactGeometry, TorusAcrossAnEdge)
{
    // The ring crosses the plane beyond the long edge (x + z = 0), which cuts the wheel's plane
    // at the origin, inside the ring's disc: a contact just short of the tube radius, however deep.
    const float small[3][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}};
    for (v3 centre : {v3{0, 0.5f, 0.6f}, v3{0, 0.1f, 0.3f}}) {
        float point[3], normal[3];
        float depth =
            torus_triangle_contact(&centre.x, wheel_axis, ring, tube, small, point, normal);
        EXPECT_FLOAT_EQ(depth, float(0.3f - 1.0 / 1048576));
        EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1, 1e-5);
        EXPECT_NEAR(normal[0] * 2 - normal[2] * 2, 0, 1e-5); // across the edge direction (2,0,-2)
        EXPECT_GT(normal[1], 0);
    }
}

// Brute force: the nearest distance between the ring and the triangle's edges, and between the
// ring's disc and its vertices.
double sampled_edge_vertex_distance(
    const float c[3], const float a[3], float radius, const float triangle[3][3])
{
    double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    double ax[3] = {a[0] / length, a[1] / length, a[2] / length};
    double seed[3] = {ax[1] * ax[1] + ax[2] * ax[2] > 0.1 ? 1.0 : 0.0, 1, 0};
    double dot_seed = seed[0] * ax[0] + seed[1] * ax[1] + seed[2] * ax[2];
    double u[3] = {
        seed[0] - ax[0] * dot_seed, seed[1] - ax[1] * dot_seed, seed[2] - ax[2] * dot_seed};
    double u_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& value : u)
        value /= u_length;
    double w[3] = {
        ax[1] * u[2] - ax[2] * u[1], ax[2] * u[0] - ax[0] * u[2], ax[0] * u[1] - ax[1] * u[0]};
    double best = 1e30;
    const int steps = 2000;
    for (int j = 0; j < 3; j++) {
        const float* p = triangle[j];
        const float* q = triangle[(j + 1) % 3];
        for (int i = 0; i <= steps; i++) {
            double t = double(i) / steps;
            double x[3] = {
                p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t};
            for (int k = 0; k < 720; k++) {
                double angle = k * M_PI / 360;
                double y[3];
                for (int d = 0; d < 3; d++)
                    y[d] = c[d] + radius * (std::cos(angle) * u[d] + std::sin(angle) * w[d]);
                best = std::fmin(best, distance(x, y));
            }
        }
        // Vertex against the filled disc.
        double v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        double along = v[0] * ax[0] + v[1] * ax[1] + v[2] * ax[2];
        double in_plane[3] = {v[0] - ax[0] * along, v[1] - ax[1] * along, v[2] - ax[2] * along};
        double spread = std::sqrt(
            in_plane[0] * in_plane[0] + in_plane[1] * in_plane[1] + in_plane[2] * in_plane[2]);
        double out = std::fmax(0, spread - radius);
        best = std::fmin(best, std::sqrt(out * out + along * along));
    }
    return best;
}

TEST(ContactGeometry, EdgeVertexDistanceMatchesSampling)
{
    const float small[3][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}};
    const float tilted_axis[3] = {0.8f, 0.6f, 0};
    struct distance_case {
        v3 centre;
        const float* axis;
    };
    const distance_case cases[] = {
        {{0, 0.95f, 0.7f}, wheel_axis},
        {{0.3f, 1.2f, 1.5f}, wheel_axis},
        {{2.5f, 0.4f, 0}, wheel_axis},
        {{0, 1.0f, 0.5f}, tilted_axis},
        {{-2.2f, 0.3f, 0.2f}, tilted_axis},
    };
    const float n[3] = {0, 4, 0};
    for (const distance_case& c : cases) {
        SCOPED_TRACE(c.centre.x + c.centre.y + c.centre.z);
        float point[3], normal[3];
        float found =
            torus_edge_vertex_distance(&c.centre.x, c.axis, ring, tube, small, n, point, normal);
        // Four Newton steps stop short near a double root (an edge parallel to the wheel's
        // plane), which costs a few thousandths of the distance.
        EXPECT_NEAR(found, sampled_edge_vertex_distance(&c.centre.x, c.axis, ring, small), 5e-3);
        // No primary case applies out here, so the fallback reports this distance where it gives
        // a depth, and no contact elsewhere.
        float depth =
            torus_triangle_contact_fallback(&c.centre.x, c.axis, ring, tube, small, point, normal);
        if (tube - found > 0)
            EXPECT_NEAR(depth, tube - found, 1e-6);
        else
            EXPECT_LE(depth, 0);
        EXPECT_EQ(torus_triangle_contact(&c.centre.x, c.axis, ring, tube, small, point, normal), 0);
    }
}

uint32_t next_random(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

float random_between(uint32_t* state, float lo, float hi)
{
    return lo + (hi - lo) * float(next_random(state)) / 16777216.0f;
}

TEST(ContactGeometry, FallbackLeavesOutOnlyTrianglesOutOfReach)
{
    // Wheels of every size and attitude about small triangles of every slope: where the primary
    // cases find nothing, the fallback's depth is the edge and vertex search's, and it is left
    // out (reported as 0) only where that search gives no contact.
    uint32_t seed = 11;
    int contacts = 0, left_out = 0, searched = 0;
    const int cases = 20000;
    for (int k = 0; k < cases; k++) {
        float triangle[3][3];
        for (auto& vertex : triangle)
            for (float& value : vertex)
                value = random_between(&seed, -1.5f, 1.5f);
        float c[3] = {random_between(&seed, -1.8f, 1.8f), random_between(&seed, -1.8f, 1.8f),
            random_between(&seed, -1.8f, 1.8f)};
        float a[3] = {random_between(&seed, -1, 1), random_between(&seed, -1, 1),
            random_between(&seed, -1, 1)};
        float a_length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (!(a_length > 0.1f))
            continue;
        for (float& value : a)
            value /= a_length;
        float ring = random_between(&seed, 0.2f, 1.2f), tube = random_between(&seed, 0.05f, 0.4f);
        float point[3], normal[3], primary_point[3], primary_normal[3];
        float depth = torus_triangle_contact_fallback(c, a, ring, tube, triangle, point, normal);
        float primary =
            torus_triangle_contact(c, a, ring, tube, triangle, primary_point, primary_normal);
        if (primary != 0) {
            EXPECT_EQ(depth, primary) << "case " << k;
            continue;
        }
        searched++;
        const float e1[3] = {triangle[1][0] - triangle[0][0], triangle[1][1] - triangle[0][1],
            triangle[1][2] - triangle[0][2]};
        const float e2[3] = {triangle[2][0] - triangle[0][0], triangle[2][1] - triangle[0][1],
            triangle[2][2] - triangle[0][2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
            e1[0] * e2[1] - e1[1] * e2[0]};
        float search_point[3], search_normal[3];
        float expected = tube -
            torus_edge_vertex_distance(c, a, ring, tube, triangle, n, search_point, search_normal);
        if (expected > 1e-6f) {
            contacts++;
            ASSERT_NEAR(depth, expected, 1e-6) << "case " << k;
            expect_near(point, {search_point[0], search_point[1], search_point[2]}, 1e-5f);
        } else if (depth == 0 && expected < -1e-6f) {
            left_out++;
        } else {
            ASSERT_LE(depth, 1e-6f) << "case " << k;
        }
    }
    // Both outcomes are common, and the bounds leave out a good share of the searches.
    EXPECT_GT(contacts, searched / 20);
    EXPECT_GT(left_out, searched / 10);
    EXPECT_GT(searched, cases / 4);
}

TEST(ContactGeometry, EdgeVertexDistanceResults)
{
    const float n[3] = {0, 4, 0};
    const float small[3][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}};
    float point[3], normal[3];
    // Vertex 2 at (1,0,-1) lies on the axis of a wheel standing beside the triangle: the disc is
    // nearest, and the normal is the axis pointing away from the vertex's side.
    const float beside[3] = {1.5f, 0, -1};
    float found =
        torus_edge_vertex_distance(beside, wheel_axis, ring, tube, small, n, point, normal);
    EXPECT_NEAR(found, 0.5f, 1e-5);
    expect_near(point, {1, 0, -1});
    expect_near(normal, {1, 0, 0});
    const float reversed_axis[3] = {-1, 0, 0};
    found = torus_edge_vertex_distance(beside, reversed_axis, ring, tube, small, n, point, normal);
    EXPECT_NEAR(found, 0.5f, 1e-5);
    expect_near(normal, {1, 0, 0});
    // An edge wins far from the ring: the normal runs from the edge point to the ring, unnormalised.
    const float above[3] = {0, 2.0f, -1};
    found = torus_edge_vertex_distance(above, wheel_axis, ring, tube, small, n, point, normal);
    EXPECT_NEAR(found, 1.1f, 1e-4);
    expect_near(point, {0, 0, -1}, 1e-3f);
    expect_near(normal, {0, found, 0}, 1e-3f);
}

TEST(ContactGeometry, WheelLyingFlat)
{
    // An axis along the triangle's normal gives no lowest ring point; only edges and vertices.
    const float up[3] = {0, 1, 0};
    const float centre[3] = {-2, 0.1f, -2};
    float point[3], normal[3];
    EXPECT_EQ(torus_triangle_contact(centre, up, ring, tube, plain, point, normal), 0);
    float depth = torus_triangle_contact_fallback(centre, up, ring, tube, plain, point, normal);
    EXPECT_TRUE(std::isfinite(depth));
    EXPECT_TRUE(std::isfinite(point[0]) && std::isfinite(normal[1]));
}

} // namespace
