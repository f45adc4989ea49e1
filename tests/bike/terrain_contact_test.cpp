// Wheel and sphere contacts with small in-memory terrains.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bike/physics_world.h"
#include "bike/rider_state.h"
#include "bike/terrain_contact.h"
#include "support/physics_fixture.h"
#include "support/shape_fixture.h"
#include "support/terrain_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_files.h"
#include "terrain/tick_length.h"

namespace {

const float ring_radius = 0.8333333f;
const float tube_radius = 0.3333333f;

class terrain_contact_test : public physics_test {
  protected:
    // A wheel of the given mass, upright (axle along x), its centre at c.
    wheel_contact make_wheel(
        float x, float y, float z, float mass = 1.0f, float inertia_radius = 1.0f)
    {
        wheel_contact w = {};
        w.body = dBodyCreate(physics_world);
        dMass m;
        dMassSetSphereTotal(&m, mass, inertia_radius);
        dBodySetMass(w.body, &m);
        dBodySetPosition(w.body, x, y, z);
        w.axle[0] = 1.0f;
        w.torus_radius = ring_radius;
        w.tube_radius = tube_radius;
        return w;
    }
};

float length3(const float v[3]) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

struct terrain_case {
    const char* name;
    std::function<float(int i, int j)> height;
};

std::vector<terrain_case> shaped_terrains()
{
    std::vector<float> noise(33 * 33);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    for (float& h : noise)
        h = spread(random);
    return {
        {"flat", [](int, int) { return 0.0f; }},
        {"raised", [](int, int) { return 3.5f; }},
        {"slope", [](int i, int j) { return 0.3f * i + 0.1f * j; }},
        {"step", [](int i, int) { return i < 16 ? 0.0f : 4.0f; }},
        {"bumps", [](int i, int j) { return 2.0f * sinf(i * 0.7f) * cosf(j * 0.5f); }},
        {"wall", [](int i, int) { return i == 16 ? 20.0f : 0.0f; }},
        {"noise", [noise](int i, int j) { return noise[i + 33 * j]; }},
    };
}

// Distance, as a fraction of the cell, from a point to the nearest edge of the triangle under
// it: the cell's sides and the diagonal that terrain_height_at splits it along.
float edge_margin(float x, float z, float spacing)
{
    float fx = x / spacing, fz = z / spacing;
    float cx = floorf(fx), cz = floorf(fz);
    float u = fx - cx, v = fz - cz;
    bool same_parity = (((int)cx ^ (int)cz) & 1) == 0;
    float diagonal = same_parity ? fabsf(u - v) : fabsf(u + v - 1.0f);
    return fminf(fminf(fminf(u, 1.0f - u), fminf(v, 1.0f - v)), diagonal * 0.70710678f);
}

// Presses small spheres known depths into the ground along its normal at random points, in the
// grid and beyond its border, and expects those depths back.
void expect_pressed_depths(const terrain_data* terrain, int points, unsigned seed)
{
    const float radius = 0.05f, spacing = terrain->sample_spacing;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-10.0f, terrain->world_size + 10.0f);
    std::uniform_real_distribution<float> press(0.002f, 0.045f);
    int tested = 0;
    while (tested < points) {
        float x = place(random), z = place(random);
        if (edge_margin(x, z, spacing) < 0.1f)
            continue;
        tested++;
        float depth = press(random);
        float n[3];
        terrain_normal_at(terrain, x, z, n);
        float k = (radius - depth) / length3(n);
        float ground = terrain_height_at(terrain, x, z);
        float centre[3] = {x + n[0] * k, ground + n[1] * k, z + n[2] * k};
        float point[3], normal[3], found = 0.0f;
        ASSERT_TRUE(sphere_terrain_contact(terrain, centre, radius, point, normal, &found))
            << x << ", " << z;
        EXPECT_NEAR(found, depth, 2e-4f) << x << ", " << z;
        float unit = 1.0f / length3(n);
        EXPECT_GT((normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2]) * unit, 0.9999f);
    }
}

} // namespace

// The contact triangles are the ones terrain_height_at uses, split along the same diagonals.
TEST_F(terrain_contact_test, SpherePressedIntoTheGroundReportsItsDepth)
{
    unsigned seed = 11;
    for (const terrain_case& c : shaped_terrains()) {
        SCOPED_TRACE(c.name);
        test_terrain terrain(4, 2.0f);
        terrain.set_heights(c.height);
        expect_pressed_depths(terrain.get(), 300, seed++);
    }
}

TEST_F(terrain_contact_test, SpherePressedIntoTheSampleTrackReportsItsDepth)
{
    test_terrain terrain(1, 1.0f);
    free_terrain(terrain.get());
    std::string track = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";
    ASSERT_EQ(load_terrain(terrain.get(), track.c_str(), 1), 1);
    expect_pressed_depths(terrain.get(), 3000, 5);
}

TEST_F(terrain_contact_test, SphereAboveTheGroundOrNotFiniteHasNoContact)
{
    test_terrain terrain(4, 2.0f);
    const float inf = INFINITY, nan = NAN;
    struct {
        float centre[3];
        float radius;
    } cases[] = {
        {{10, 1.01f, 10}, 1.0f},
        {{nan, 0, 10}, 1.0f},
        {{10, 0, inf}, 1.0f},
        {{-inf, 0, 10}, 1.0f},
        {{10, 0, 10}, nan},
        {{10, 0, 10}, 1e30f}, // far too big to walk
        {{1e30f, 0, 10}, 1.0f},
    };
    for (auto& c : cases) {
        float point[3] = {7, 7, 7}, normal[3] = {7, 7, 7}, depth = 7;
        EXPECT_FALSE(
            sphere_terrain_contact(terrain.get(), c.centre, c.radius, point, normal, &depth));
        EXPECT_EQ(depth, 7.0f);
    }
}

TEST_F(terrain_contact_test, ShapeSpheresTouchAtTheirPlacedCentres)
{
    test_terrain terrain(4, 2.0f);
    // Two spheres 1 ft either side of the body's x axis; turned a quarter about z, one goes
    // down into the ground and one up.
    test_shape shape({test_sphere(1, 0, 0, 0.5f), test_sphere(-1, 0, 0, 0.5f)});
    float position[3] = {10, 1.2f, 10};
    float turned[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    float upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(collide_shape_terrain(shape.get(), nullptr, position, upright, terrain.get()));
    EXPECT_TRUE(collide_shape_terrain(shape.get(), nullptr, position, turned, terrain.get()));
    EXPECT_FLOAT_EQ(shape->spheres[1].y, 0.2f);
    EXPECT_FLOAT_EQ(shape->spheres[0].y, 2.2f);

    // With a body, one joint per touching sphere.
    dBodyID body = dBodyCreate(physics_world);
    EXPECT_TRUE(collide_shape_terrain(shape.get(), body, position, turned, terrain.get()));
    EXPECT_EQ(dBodyGetNumJoints(body), 1);
}

// Friction by sliding speed: a heavy wheel sliding along its axle is held by friction at its
// limit, so the contact force's ratio of sideways to normal force is the joint's mu.
TEST_F(terrain_contact_test, FrictionFollowsTheSlidingSpeed)
{
    test_terrain terrain(4, 2.0f);
    terrain->friction_values[0][0] = 0.8f;
    terrain->friction_speeds[0][0] = 1.0f;
    terrain->friction_values[0][1] = 0.4f;
    terrain->friction_speeds[0][1] = 9.0f;
    terrain->friction_values[1][0] = 0.7f; // a material without friction points
    terrain->tile_map[2 + 16 * 2] = 1;
    struct {
        float x, z;
        float velocity[3];
        float factor;
        float mu;
    } cases[] = {
        {16, 16, {0.5f, 0, 0}, 1.0f, 0.8f},
        {16, 16, {5, 0, 0}, 1.0f, 0.68f},
        {16, 16, {20, 0, 0}, 1.0f, 0.4f},
        {16, 16, {5, 0, 0}, 0.625f, 0.425f},
        // Sliding across both friction directions: the first runs across the sliding, so the
        // whole friction stays mu, not mu times the square root of 2.
        {16, 16, {3.5355339f, 0, 3.5355339f}, 1.0f, 0.68f},
        {10, 10, {5, 0, 0}, 1.0f, 0.7f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mu);
        wheel_contact w = make_wheel(c.x, 1.0f, c.z, 100.0f, 5.0f);
        dBodySetLinearVel(w.body, c.velocity[0], c.velocity[1], c.velocity[2]);
        ASSERT_TRUE(add_wheel_terrain_contact(terrain.get(), &w, c.factor));
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
        const dReal* f = w.feedback.f1;
        EXPECT_GT(f[1], 0.0);
        EXPECT_NEAR(sqrt(f[0] * f[0] + f[2] * f[2]) / f[1], c.mu, 1e-4);
        // Against the sliding.
        EXPECT_LT(f[0] * c.velocity[0] + f[2] * c.velocity[2], 0.0);
        dBodyDestroy(w.body);
    }
}

TEST_F(terrain_contact_test, ContactFieldsDescribeTheTick)
{
    test_terrain terrain(4, 2.0f);
    wheel_contact w = make_wheel(16, 1.0f, 16);
    dBodySetLinearVel(w.body, 0, 0, -6);
    dBodySetAngularVel(w.body, 2, 0, 0);
    ASSERT_TRUE(add_wheel_terrain_contact(terrain.get(), &w, 1.0f));
    EXPECT_NEAR(w.depth, tube_radius - (1.0f - ring_radius), 1e-6f);
    EXPECT_NEAR(w.contact_point[1], -w.depth, 1e-6f);
    EXPECT_NEAR(w.normal[1], 1.0f, 1e-6f);
    // The tyre's surface: the body's velocity plus the spin at the contact point.
    EXPECT_NEAR(w.contact_velocity[2], -6.0f - 2.0f * (1.0f + w.depth), 1e-5f);
    EXPECT_EQ(dBodyGetNumJoints(w.body), 1);

    // Lifted clear: depth 0, no joint, no force, the rest as it was.
    dJointGroupEmpty(contact_joint_group);
    dBodySetPosition(w.body, 16, 1.3f, 16);
    dBodySetForce(w.body, 0, 0, 0);
    float old_point = w.contact_point[1];
    EXPECT_FALSE(add_wheel_terrain_contact(terrain.get(), &w, 1.0f));
    EXPECT_EQ(w.depth, 0.0f);
    EXPECT_EQ(w.contact_point[1], old_point);
    EXPECT_EQ(dBodyGetNumJoints(w.body), 0);
    const dReal* force = dBodyGetForce(w.body);
    EXPECT_EQ(force[0] * force[0] + force[1] * force[1] + force[2] * force[2], 0.0);
}

// A wheel resting on flat ground sinks until its spring, which stiffens with the cube of the
// depth, carries its weight.
TEST_F(terrain_contact_test, RestingWheelSettlesAtTheDepthOfItsSoftness)
{
    test_terrain terrain(4, 2.0f);
    terrain->friction_values[0][0] = 1.0f;
    for (float mass : {0.5f, 5.0f, 20.0f, 40.0f}) {
        SCOPED_TRACE(mass);
        wheel_contact w = make_wheel(16, ring_radius + tube_radius + 0.05f, 16, mass);
        for (int tick = 0; tick < 1280; tick++) {
            add_wheel_terrain_contact(terrain.get(), &w, 1.0f);
            dWorldStep(physics_world, tick_length);
            dJointGroupEmpty(contact_joint_group);
            // A lone wheel would topple; only its height is of interest.
            const dReal upright[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            dBodySetRotation(w.body, upright);
            dBodySetAngularVel(w.body, 0, 0, 0);
        }
        double weight = 32.0 * mass, lo = 0, hi = tube_radius * 2;
        for (int i = 0; i < 60; i++) {
            double d = (lo + hi) / 2, q = fmin(1.0, d / tube_radius);
            ((24000 * q * q * q + 1000) * d < weight ? lo : hi) = d;
        }
        float centre = (float)dBodyGetPosition(w.body)[1];
        EXPECT_NEAR(ring_radius + tube_radius - centre, lo, 1e-4);
        EXPECT_NEAR(w.depth, lo, 1e-4);
        EXPECT_NEAR(dBodyGetLinearVel(w.body)[1], 0.0, 1e-4);
        dBodyDestroy(w.body);
    }
}

// The rolling resistance pushes against the motion along the ground, interpolated by speed and
// by how far the tube is pressed in, and fades out below 1 ft/s.
TEST_F(terrain_contact_test, RollingResistanceOpposesTheMotion)
{
    test_terrain terrain(4, 2.0f);
    float(*roll)[2] = terrain->roll_values[0];
    float* speed = terrain->roll_speeds[0];
    roll[0][0] = 10;
    roll[0][1] = 30;
    speed[0] = 2;
    roll[1][0] = 20;
    roll[1][1] = 60;
    speed[1] = 10;
    struct {
        float velocity[3];
        float touching, pressed, scale;
    } cases[] = {
        {{0, 0, -6}, 15, 45, 1},
        {{0, -3, -6}, 15, 45, 1}, // motion into the ground does not count
        {{4.8f, 0, -3.6f}, 15, 45, 1},
        {{0, 0, -1.5f}, 10, 30, 1},
        {{0, 0, -0.5f}, 10, 30, 0.5f},
        {{0, 0, -30}, 20, 60, 1},
    };
    for (auto& c : cases) {
        wheel_contact w = make_wheel(16, 1.0f, 16);
        dBodySetLinearVel(w.body, c.velocity[0], c.velocity[1], c.velocity[2]);
        ASSERT_TRUE(add_wheel_terrain_contact(terrain.get(), &w, 1.0f));
        float q = w.depth / tube_radius;
        float f = c.touching + (c.pressed - c.touching) * q;
        float along[3] = {c.velocity[0], 0, c.velocity[2]};
        float s = length3(along);
        const dReal* force = dBodyGetForce(w.body);
        EXPECT_NEAR(force[1], 0.0, 1e-9);
        EXPECT_NEAR(force[0], -along[0] / s * f * c.scale, 1e-4);
        EXPECT_NEAR(force[2], -along[2] / s * f * c.scale, 1e-4);
        dJointGroupEmpty(contact_joint_group);
        dBodyDestroy(w.body);
    }
}

// Beyond the grid the border heights continue and the border tiles give the material; a
// contact on a tile boundary belongs to the tile with the higher index. The material shows in
// the rolling resistance, which differs per tile type here.
TEST_F(terrain_contact_test, BorderHeightsAndTilesContinueOutward)
{
    test_terrain terrain(4, 2.0f); // 16 x 16 tiles of 4 ft, 64 ft across
    terrain.set_heights([](int i, int) { return 0.25f * i; });
    for (int t = 0; t < 16; t++) {
        terrain->roll_values[t][0][0] = terrain->roll_values[t][0][1] = 10.0f * (t + 1);
        for (int k = 0; k < 16; k++)
            terrain->tile_map[t + 16 * k] = (unsigned char)t;
    }
    // Across z the heights do not change, so a wheel beyond the z border touches as it does
    // inside; beyond +x and -x the ground is flat at the border heights.
    wheel_contact inside = make_wheel(30, 4.75f, 30);
    ASSERT_TRUE(add_wheel_terrain_contact(terrain.get(), &inside, 1.0f));
    dJointGroupEmpty(contact_joint_group);
    float flat_depth = tube_radius - (1.0f - ring_radius);
    struct {
        float x, z;
        float ground;
        int tile;
        float depth, normal_y;
    } cases[] = {
        {84, 30, 8, 15, flat_depth, 1},
        {-20, 30, 0, 0, flat_depth, 1},
        {30, -40, 3.75f, 7, inside.depth, inside.normal[1]},
        {30, 100, 3.75f, 7, inside.depth, inside.normal[1]},
    };
    for (auto& c : cases) {
        wheel_contact w = make_wheel(c.x, c.ground + 1.0f, c.z);
        dBodySetLinearVel(w.body, 0, 0, -6);
        ASSERT_TRUE(add_wheel_terrain_contact(terrain.get(), &w, 1.0f)) << c.x << ", " << c.z;
        EXPECT_NEAR(w.depth, c.depth, 1e-5f);
        EXPECT_NEAR(w.normal[1], c.normal_y, 1e-6f);
        EXPECT_NEAR(dBodyGetForce(w.body)[2], 10.0f * (c.tile + 1), 1e-3) << c.x << ", " << c.z;
        dJointGroupEmpty(contact_joint_group);
        dBodyDestroy(w.body);
    }

    test_terrain flat(4, 2.0f);
    for (int t = 0; t < 16; t++) {
        flat->roll_values[t][0][0] = flat->roll_values[t][0][1] = 10.0f * (t + 1);
        flat->tile_map[t + 16 * 4] = (unsigned char)t;
    }
    wheel_contact w = make_wheel(8.0f, 1.0f, 18);
    dBodySetLinearVel(w.body, 0, 0, -6);
    ASSERT_TRUE(add_wheel_terrain_contact(flat.get(), &w, 1.0f));
    EXPECT_EQ(w.contact_point[0], 8.0f);
    EXPECT_NEAR(dBodyGetForce(w.body)[2], 30.0, 1e-3);
}

TEST_F(terrain_contact_test, FirstContactFromTheMiddleAgreesOnEvenGround)
{
    for (const terrain_case& c : shaped_terrains()) {
        if (c.name != std::string("flat") && c.name != std::string("slope"))
            continue;
        SCOPED_TRACE(c.name);
        test_terrain terrain(4, 2.0f);
        terrain.set_heights(c.height);
        float x = 17.3f, z = 21.1f;
        wheel_contact w = make_wheel(x, terrain_height_at(terrain.get(), x, z) + 1.1f, z);
        float p1[3], n1[3], d1 = 0, p2[3], n2[3], d2 = 0;
        ASSERT_TRUE(wheel_terrain_contact(terrain.get(), &w, p1, n1, &d1));
        ASSERT_TRUE(deepest_wheel_terrain_contact(terrain.get(), &w, p2, n2, &d2));
        EXPECT_NEAR(d1, d2, 1e-5f);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(p1[i], p2[i], 1e-4f);
            EXPECT_NEAR(n1[i], n2[i], 1e-5f);
        }
        EXPECT_NEAR(length3(n1), 1.0f, 1e-6f);

        // Clear of the ground: the outputs stay as they were.
        dBodySetPosition(w.body, x, terrain_height_at(terrain.get(), x, z) + 3.0f, z);
        float p[3] = {1, 2, 3}, n[3] = {4, 5, 6}, d = 7;
        EXPECT_FALSE(wheel_terrain_contact(terrain.get(), &w, p, n, &d));
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(n[2], 6);
        EXPECT_EQ(d, 7);
        dBodyDestroy(w.body);
    }
}
