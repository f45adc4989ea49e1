// Sphere pairs, shape pairs and shapes against wheel rings: tests, joints and forces.
#include <gtest/gtest.h>

#include <math.h>

#include "bike/physics_world.h"
#include "bike/rider_state.h"
#include "bike/shape_contact.h"
#include "support/physics_fixture.h"
#include "support/shape_fixture.h"
#include "terrain/tick_length.h"

namespace {

class shape_contact_test : public physics_test {
  protected:
    dBodyID make_body(float x, float y, float z)
    {
        dBodyID body = dBodyCreate(physics_world);
        dMass m;
        dMassSetSphereTotal(&m, 1.0, 0.5);
        dBodySetMass(body, &m);
        dBodySetPosition(body, x, y, z);
        return body;
    }
};

const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

TEST_F(shape_contact_test, SpherePairGeometry)
{
    struct {
        float bx;
        int touching;
        float depth, point_x;
    } cases[] = {
        {2.0f, 0, 0, 0}, // exactly touching is no contact
        {2.5f, 0, 0, 0},
        {1.5f, 1, 0.5f, 0.75f},
        {0.5f, 1, 1.5f, 0.25f},
    };
    for (auto& c : cases) {
        shape_sphere a = test_sphere(0, 0, 0, 1), b = test_sphere(c.bx, 0, 0, 1);
        dBodyID body = make_body(0, 0, 0);
        wheel_contact record = {};
        record.feedback.f1[0] = 9;
        EXPECT_EQ(collide_spheres(&a, body, &b, nullptr, contact_test_only, &record), c.touching);
        if (c.touching) {
            EXPECT_FLOAT_EQ(record.depth, c.depth);
            EXPECT_FLOAT_EQ(record.normal[0], 1.0f);
            EXPECT_FLOAT_EQ(record.contact_point[0], c.point_x);
            EXPECT_EQ(record.feedback.f1[0], 0.0);
        }
        EXPECT_EQ(dBodyGetNumJoints(body), 0); // test only
        dBodyDestroy(body);
    }

    // Two static spheres touch, but nothing is written.
    shape_sphere a = test_sphere(0, 0, 0, 1), b = test_sphere(1.5f, 0, 0, 1);
    wheel_contact record = {};
    record.depth = 7;
    EXPECT_TRUE(collide_spheres(&a, nullptr, &b, nullptr, contact_joint_mode, &record));
    EXPECT_EQ(record.depth, 7.0f);
}

// Spheres with one centre have no direction between them: in every mode they give no contact,
// leave the record alone and no value that is not finite reaches the bodies.
TEST_F(shape_contact_test, SpheresWithOneCentreGiveNoContact)
{
    const int modes[] = {contact_test_only, contact_joint_mode, contact_force_mode};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        dBodyID body_a = make_body(1, 2, 3), body_b = make_body(1, 2, 3);
        shape_sphere a = test_sphere(1, 2, 3, 0.5f), b = test_sphere(1, 2, 3, 0.7f);
        wheel_contact record = {};
        record.depth = 7;
        EXPECT_EQ(collide_spheres(&a, body_a, &b, body_b, mode, &record), 0);
        EXPECT_EQ(collide_spheres(&a, nullptr, &b, nullptr, mode, &record), 0);
        EXPECT_EQ(record.depth, 7.0f);
        EXPECT_EQ(dBodyGetNumJoints(body_a), 0);
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
        for (dBodyID body : {body_a, body_b}) {
            for (int i = 0; i < 3; i++) {
                EXPECT_TRUE(isfinite(dBodyGetPosition(body)[i])) << i;
                EXPECT_TRUE(isfinite(dBodyGetLinearVel(body)[i])) << i;
            }
        }
        dBodyDestroy(body_a);
        dBodyDestroy(body_b);
    }
}

// In force mode the push is the smaller stiffness times the depth plus the smaller damping
// times the closing speed, at most 1000, and only enabled bodies receive it.
TEST_F(shape_contact_test, ForceModeUsesTheSofterSphereAndIsBounded)
{
    struct {
        float stiffness_a, stiffness_b, damping_a, damping_b;
        float bx, closing;
        bool disable_a;
        float force;
    } cases[] = {
        {1000, 2000, 50, 10, 1.5f, 0, false, 500},
        {1000, 2000, 50, 10, 1.5f, 2, false, 520},
        {1000, 2000, 50, 10, 1.5f, -2, false, 480},
        {5000, 9000, 10, 10, 1.0f, 0, false, 1000},
        {5000, 9000, 10, 10, 1.0f, -700, false, -1000}, // parting fast: pulled, at most 1000
        {1000, 2000, 50, 10, 1.5f, 0, true, 500},
    };
    for (auto& c : cases) {
        dBodyID body_a = make_body(0, 0, 0), body_b = make_body(c.bx, 0, 0);
        dBodySetLinearVel(body_a, c.closing, 0, 0);
        if (c.disable_a)
            dBodyDisable(body_a);
        shape_sphere a = test_sphere(0, 0, 0, 1, 0.3f, c.stiffness_a, c.damping_a);
        shape_sphere b = test_sphere(c.bx, 0, 0, 1, 0.9f, c.stiffness_b, c.damping_b);
        EXPECT_TRUE(collide_spheres(&a, body_a, &b, body_b, contact_force_mode, nullptr));
        EXPECT_NEAR(dBodyGetForce(body_b)[0], c.force, 1e-3);
        EXPECT_NEAR(dBodyGetForce(body_a)[0], c.disable_a ? 0.0f : -c.force, 1e-3);
        EXPECT_EQ(dBodyGetNumJoints(body_a), 0);
        dBodyDestroy(body_a);
        dBodyDestroy(body_b);
    }
}

TEST_F(shape_contact_test, JointModePushesTheSecondSphereAway)
{
    dBodyID body_a = make_body(0, 0, 0), body_b = make_body(1.5f, 0, 0);
    dWorldSetGravity(physics_world, 0, 0, 0);
    shape_sphere a = test_sphere(0, 0, 0, 1), b = test_sphere(1.5f, 0, 0, 1);
    EXPECT_TRUE(collide_spheres(&a, body_a, &b, body_b, contact_joint_mode, nullptr));
    ASSERT_EQ(dBodyGetNumJoints(body_a), 1);
    dJointID joint = dBodyGetJoint(body_a, 0);
    EXPECT_EQ(dJointGetBody(joint, 0), body_b);
    EXPECT_EQ(dJointGetBody(joint, 1), body_a);
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    EXPECT_GT(dBodyGetLinearVel(body_b)[0], 0.0);
    EXPECT_LT(dBodyGetLinearVel(body_a)[0], 0.0);

    // A static second sphere: the joint holds the first body alone.
    dBodyID lone = make_body(0, 0, 0);
    EXPECT_TRUE(collide_spheres(&a, lone, &b, nullptr, contact_joint_mode, nullptr));
    joint = dBodyGetJoint(lone, 0);
    EXPECT_EQ(dJointGetBody(joint, 0), nullptr);
    EXPECT_EQ(dJointGetBody(joint, 1), lone);
}

TEST_F(shape_contact_test, ShapesTestEverySpherePairOnceTheyAreNear)
{
    test_shape a({test_sphere(0, 0, 0, 0.5f), test_sphere(0, 2, 0, 0.5f)});
    test_shape b({test_sphere(0, 0, 0, 0.5f)});
    float near_b[3] = {0.5f, 2.5f, 0}, origin[3] = {0, 0, 0};
    EXPECT_TRUE(collide_shapes(
        a.get(), nullptr, origin, identity, b.get(), nullptr, near_b, identity, contact_test_only));
    EXPECT_FLOAT_EQ(b->spheres[0].y, 2.5f);

    // Apart by their bounding radii (2.5 + 0.5): nothing is placed.
    float far_b[3] = {3.0f, 0, 0}, moved_a[3] = {0, 7, 0};
    EXPECT_FALSE(collide_shapes(
        a.get(), nullptr, moved_a, identity, b.get(), nullptr, far_b, identity, contact_test_only));
    EXPECT_FLOAT_EQ(b->spheres[0].x, 0.5f);
    EXPECT_FLOAT_EQ(a->spheres[1].y, 2.0f);
}

// A wheel meets a shape through the ring point nearest each sphere. Off the ground, the wheel
// takes the deepest such contact as its contact, normal into the shape; on the ground it keeps
// its ground contact.
TEST_F(shape_contact_test, ShapeAgainstAWheelRing)
{
    wheel_contact wheel = {};
    wheel.body = make_body(0, 2, 0);
    wheel.axle[0] = 1;
    wheel.torus_radius = 0.8333333f;
    wheel.tube_radius = 0.3333333f;
    // A post in front of the wheel: the deeper sphere is the lower one, level with the axle.
    test_shape post({test_sphere(0, 0, 0, 0.3f), test_sphere(0, 0.5f, 0, 0.3f)});
    float at[3] = {0, 2, -1.3f};
    EXPECT_TRUE(collide_shape_wheel(post.get(), nullptr, at, identity, &wheel, contact_test_only));
    EXPECT_NEAR(wheel.depth, 0.3f + 0.3333333f - (1.3f - 0.8333333f), 1e-5f);
    EXPECT_NEAR(wheel.normal[2], -1.0f, 1e-6f);
    EXPECT_NEAR(wheel.contact_point[1], 2.0f, 1e-6f);

    wheel.depth = 0.1f;
    wheel.normal[2] = 0;
    wheel.normal[1] = 1;
    EXPECT_TRUE(collide_shape_wheel(post.get(), nullptr, at, identity, &wheel, contact_test_only));
    EXPECT_EQ(wheel.depth, 0.1f);
    EXPECT_EQ(wheel.normal[1], 1.0f);

    // Beyond the reach of ring, tube and the shape's bounding radius.
    float far_away[3] = {0, 2, -3.0f};
    EXPECT_FALSE(
        collide_shape_wheel(post.get(), nullptr, far_away, identity, &wheel, contact_joint_mode));
    EXPECT_EQ(dBodyGetNumJoints(wheel.body), 0);
    EXPECT_TRUE(collide_shape_wheel(post.get(), nullptr, at, identity, &wheel, contact_joint_mode));
    EXPECT_EQ(dBodyGetNumJoints(wheel.body), 2);
}
