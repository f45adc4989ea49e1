// The rider body as drawn: the reach tilt of a copy that leaves the physics alone, the torso
// bone, and the head's aim, finite whatever the pose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bike/body_frame.h"
#include "bike/rider_state.h"
#include "presentation/rider_posture.h"
#include "support/physics_fixture.h"

namespace {

// Checks the rider's drawn pose against the physics bodies it is taken from. Each test places or
// moves the rider's body, takes a body_frame snapshot of it, passes that to the posture functions
// and compares the results in world space with small vector helpers. The fixture builds a fresh
// rider for each test, so changes to position, rotation or velocity don't carry over between
// tests, though they do between the cases of one loop.
struct vec {
    double x, y, z;
};
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(vec a) { return std::sqrt(dot(a, a)); }

// Reads the live physics body, so it follows every move made since; frame_world below works on a
// snapshot instead and can therefore also measure a tilted copy that no physics body has.
vec world_point(dBodyID body, const float p[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
    return {w[0], w[1], w[2]};
}

vec frame_world(const body_frame& f, const float p[3])
{
    float w[3];
    frame_point(f, p, w);
    return {w[0], w[1], w[2]};
}

// Column k of a rotation stored in rows of four floats, hence the steps of 4: the body's x, y or z
// axis in world space.
vec axis(const body_frame& f, int k)
{
    return {f.rotation[k], f.rotation[4 + k], f.rotation[8 + k]};
}

class rider_posture_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        rider = create_rider_state("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        move_rider(rider, 60, 6, 60);
    }
    void TearDown() override
    {
        // The rider goes before the base fixture is torn down, the reverse of the order in SetUp.
        free_rider_state(rider);
        physics_test::TearDown();
    }
    // Slides the rider body along the line from its chest to the bar centre until they are d
    // apart.
    void put_chest_from_bars(double d)
    {
        const float* g = rider->bike.grips[0];
        const float c[3] = {0, rider->bike.shoulders[0][1], rider->bike.shoulders[0][2]};
        const float b[3] = {0, g[1], g[2]};
        vec at = world_point(rider->rider, c), bars = world_point(rider->fork_upper, b);
        vec to = bars - at;
        // Moving by k of the gap leaves 1 - k of it, which is d: from 2 apart to 0.5, k is 0.75. A
        // d beyond the present gap makes k negative and pushes the rider away. Chest and bars must
        // not coincide, or this divides by zero.
        double k = 1 - d / norm(to);
        const dReal* p = dBodyGetPosition(rider->rider);
        dBodySetPosition(rider->rider, p[0] + k * to.x, p[1] + k * to.y, p[2] + k * to.z);
        ASSERT_NEAR(norm(bars - world_point(rider->rider, c)), d, 1e-5);
    }
    rider_state* rider = nullptr;
};

TEST_F(rider_posture_test, ReachTiltLeansACopyBackNearTheBars)
{
    struct Case {
        double distance;
        // Expected to be 0 from 1.3 outwards, half of 0.375 at 0.75, and held at 0.375 from 0.25
        // inwards.
        double slope; // of the new y axis along the old z
    } cases[] = {{2.0, 0}, {1.3, 0}, {0.75, 0.375 * 0.5}, {0.25, 0.375}, {0.05, 0.375}};
    for (const Case& c : cases) {
        put_chest_from_bars(c.distance);
        body_frame before = frame_of_body(rider->rider);
        body_frame tilted = reach_tilted_body(rider);
        // The physics body is not touched, to the bit.
        body_frame after = frame_of_body(rider->rider);
        EXPECT_EQ(memcmp(&before, &after, sizeof before), 0) << c.distance;
        vec x = axis(before, 0), y = axis(before, 1), z = axis(before, 2);
        vec ty = axis(tilted, 1);
        // The tilted y axis is y + slope * z scaled back to unit length. At slope 0.375 the length
        // is 1.068, so its parts along the old y and z are 0.936 and 0.351.
        double length = std::sqrt(1 + c.slope * c.slope);
        EXPECT_NEAR(dot(ty, y), 1 / length, 1e-5) << c.distance;
        EXPECT_NEAR(dot(ty, z), c.slope / length, 1e-5) << c.distance;
        EXPECT_NEAR(dot(axis(tilted, 0), x), 1, 1e-6) << c.distance;
        EXPECT_NEAR(dot(axis(tilted, 2), axis(tilted, 1)), 0, 1e-5) << c.distance;
        // Leaning back about the left hip, which stays put.
        vec hip = frame_world(before, rider->bike.hips[0]);
        EXPECT_NEAR(norm(frame_world(tilted, rider->bike.hips[0]) - hip), 0, 1e-4) << c.distance;
    }
}

TEST_F(rider_posture_test, TorsoBoneRunsFromTheHipsToTheChest)
{
    body_frame body = frame_of_body(rider->rider);
    float at[3], r[9];
    pose_rider_torso(rider, body, at, r);
    // The x of 0 puts the point midway between the hips, on the rider's centre plane; the chest
    // below is taken the same way.
    const float hips[3] = {0, rider->bike.hips[0][1], rider->bike.hips[0][2]};
    vec centre = frame_world(body, hips);
    const float chest[3] = {0, rider->bike.shoulders[0][1], rider->bike.shoulders[0][2]};
    vec up = frame_world(body, chest) - centre;
    EXPECT_NEAR(norm(vec{at[0], at[1], at[2]} - centre), 0, 1e-5);
    // The torso's axes are the rows of r, with row 1 along the bone; the head's matrix in the
    // later tests keeps its axes in columns.
    EXPECT_NEAR(dot({r[3], r[4], r[5]}, up) / norm(up), 1, 1e-5);
    EXPECT_NEAR(dot({r[0], r[1], r[2]}, axis(body, 0)), 1, 1e-6);
    EXPECT_NEAR(dot({r[6], r[7], r[8]}, {r[3], r[4], r[5]}), 0, 1e-5);
}

TEST_F(rider_posture_test, HeadLooksAgainstTheMotionAndStaysFinite)
{
    struct Case {
        const char* what;
        double axis[3], angle;
        // Forward is -z. Zero velocity has no direction to normalise, vertical motion lies along
        // the upright body's own up axis, and 1e30 overflows a float once squared.
        double velocity[3];
    } cases[] = {
        {"riding on", {1, 0, 0}, 0, {0, 0, -60}},
        {"standing", {1, 0, 0}, 0, {0, 0, 0}},
        {"dropping straight down", {1, 0, 0}, 0, {0, -80, 0}},
        {"rising straight up", {1, 0, 0}, 0, {0, 32, 0}},
        {"facing the sky, falling", {1, 0, 0}, M_PI / 2, {0, -40, 0}},
        {"facing the ground", {1, 0, 0}, -M_PI / 2, {0, 0, 0}},
        {"upside down, riding on", {0, 0, 1}, M_PI, {0, 0, -60}},
        {"on its side", {0, 0, 1}, M_PI / 2, {0, 1e30, 0}},
        {"backwards fast", {0, 1, 0}, 0.3, {5, 2, 400}},
    };
    for (const Case& c : cases) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, c.axis[0], c.axis[1], c.axis[2], c.angle);
        dBodySetRotation(rider->rider, r);
        dBodySetLinearVel(rider->rider, c.velocity[0], c.velocity[1], c.velocity[2]);
        body_frame body = frame_of_body(rider->rider);
        float at[3], m[9];
        aim_rider_head(rider, body, at, m);
        for (float v : at)
            EXPECT_TRUE(std::isfinite(v)) << c.what;
        vec columns[3];
        for (int k = 0; k < 3; k++) {
            // Fatal, so a NaN or infinity ends the test before it reaches the length and angle
            // checks.
            for (int i = 0; i < 3; i++)
                ASSERT_TRUE(std::isfinite(m[3 * i + k])) << c.what;
            columns[k] = {m[k], m[3 + k], m[6 + k]};
            EXPECT_NEAR(norm(columns[k]), 1, 1e-4) << c.what;
        }
        EXPECT_NEAR(dot(columns[0], columns[1]), 0, 1e-4) << c.what;
        EXPECT_NEAR(dot(columns[0], columns[2]), 0, 1e-4) << c.what;
        EXPECT_NEAR(
            norm(vec{at[0], at[1], at[2]} - world_point(rider->rider, rider->bike.head_point)), 0,
            1e-4)
            << c.what;
    }
}

TEST_F(rider_posture_test, RidingOnTheHeadFacesTheWayAhead)
{
    dBodySetLinearVel(rider->rider, 0, 0, -60);
    float at[3], m[9];
    aim_rider_head(rider, frame_of_body(rider->rider), at, m);
    // The head's back axis points back and a little up, its up axis mostly up.
    EXPECT_GT(m[8], 0.5f);
    // Column 2 is the back axis, so m[8] and m[5] are its z and y parts; m[4] is the y part of the
    // up axis in column 1.
    EXPECT_GT(m[5], 0.0f);
    EXPECT_GT(m[4], 0.5f);
    EXPECT_NEAR(m[0], 1, 1e-3f);
}

} // namespace
