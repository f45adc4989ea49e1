// A rider's contacts per tick: terrain, objects, other riders, bails and ramming marks.
#include <gtest/gtest.h>

#include <math.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bike/contact_joints.h"
#include "bike/limb_posing.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_placement.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "bike/shape_contact.h"
#include "bike/terrain_contact.h"
#include "resources/angles.h"
#include "support/physics_fixture.h"
#include "support/shape_fixture.h"
#include "support/terrain_fixture.h"
#include "support/world_step.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_files.h"
#include "terrain/tick_length.h"
#include "tools/sample_track_ground.h"

namespace {

// Gives each test a physics world, flat ground with its surface at height 0 and a race clock at
// tick 0. Riders made through make_rider, or pushed onto the list by a test, are freed at the end,
// so a test must not free them itself.
class rider_contacts_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(6, 2.0f); // 256 ft across, flat at 0
        for (int m = 0; m < 2; m++) {
            (*ground)->friction_values[m][0] = 1.0f;
        }
        // The contact code reads the ground through this global, so it must be set before the
        // first contact call and cleared before the terrain object goes.
        active_terrain = ground->get();
        race_tick = 0;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the riders go first, while the terrain and the physics fixture
        // they were made under still stand.
        for (rider_state* r : riders)
            free_rider_state(r);
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }
    // A bike standing in its rest pose at (x, lift, z) of the ground.
    rider_state* make_rider(float x, float lift, float z)
    {
        // The number of riders made so far is passed as the second argument, so riders of one test
        // get 0, 1, 2 and so on.
        rider_state* r = create_rider_state(
            "crf450(2013)", (int)riders.size(), "1", nullptr, nullptr, nullptr, nullptr);
        move_rider(r, x, lift, z);
        riders.push_back(r);
        return r;
    }
    std::unique_ptr<test_terrain> ground;
    std::vector<rider_state*> riders;
};

// Bike coordinates of a rider made by make_rider, moved to world coordinates.
void world_point(float x, float y, float z, float lift, float out[3])
{
    // Holds only for a rider made at x 128 and z 128, because both offsets are fixed here. With
    // lift 5, the bike point (0, 1.09, -0.173) becomes (128, 6.09, 127.827).
    out[0] = x + 128;
    out[1] = y + lift;
    out[2] = z + 128;
}

// Lists the seven bodies that make up a bike with its rider. The caller's array must have room for
// all seven.
void all_bodies(rider_state* r, dBodyID out[7])
{
    dBodyID list[7] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    for (int i = 0; i < 7; i++)
        out[i] = list[i];
}

// Checks position, linear velocity and angular velocity. A single infinite or NaN component fails
// the body, and the rotation is not looked at.
bool finite_body(dBodyID body)
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* v = dBodyGetLinearVel(body);
    const dReal* w = dBodyGetAngularVel(body);
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(p[i]) || !std::isfinite(v[i]) || !std::isfinite(w[i]))
            return false;
    return true;
}

// Turns a rider half a turn about the vertical through its frame.
void turn_around(rider_state* r)
{
    const dReal* f = dBodyGetPosition(r->frame);
    // The frame's x and z are the axis of the turn. Each body is mirrored through it: with the
    // axis at z 124, a part at z 121 goes to 2 * 124 - 121 = 127, while heights stay.
    double px = f[0], pz = f[2];
    dBodyID bodies[7];
    all_bodies(r, bodies);
    for (dBodyID b : bodies) {
        const dReal* p = dBodyGetPosition(b);
        dBodySetPosition(b, 2 * px - p[0], p[1], 2 * pz - p[2]);
        const dReal* q = dBodyGetRotation(b);
        dMatrix3 turned;
        // A half turn about y negates the x and z rows of the rotation and keeps the y row. ODE
        // stores a dMatrix3 as three rows of four, hence the steps of 4 and the fourth column
        // copied along. Velocities are left as they were, so a test sets them after turning.
        for (int j = 0; j < 4; j++) {
            turned[j] = -q[j];
            turned[4 + j] = q[4 + j];
            turned[8 + j] = -q[8 + j];
        }
        dBodySetRotation(b, turned);
    }
}

// Sets the frame alone; the other six bodies keep their velocity. The ramming cases therefore
// depend on the frame's speed.
void set_frame_speed(rider_state* r, float vz) { dBodySetLinearVel(r->frame, 0, 0, vz); }

// Adds up the joints seen from each body, so a joint between two of the bike's own bodies counts
// twice and one to something outside counts once. Compare the result with a count taken before a
// contact instead of reading it as a number of joints.
int joints_on(rider_state* r)
{
    dBodyID bodies[7];
    all_bodies(r, bodies);
    int n = 0;
    for (dBodyID b : bodies)
        n += dBodyGetNumJoints(b);
    return n;
}

// An unturned object, as nine packed floats in rows of three, unlike ODE's own matrices with their
// padding column.
const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

// Dropped from half a foot, with nothing but the contacts and its joints, a bike settles on its
// wheels and stays there: every value finite, nothing through the ground.
TEST_F(rider_contacts_test, RiderDroppedOntoFlatGroundComesToRest)
{
    rider_state* r = make_rider(128, 0.5f, 128);
    dBodyID bodies[7];
    all_bodies(r, bodies);
    for (int tick = 0; tick < 128 * 5; tick++) {
        step_test_world(&r, 1);
        // Checked after each tick, so that a failure names the first tick at which a value went
        // bad.
        for (dBodyID b : bodies)
            ASSERT_TRUE(finite_body(b)) << tick;
    }
    // 128 * 5 steps leave the clock at 640, so step_test_world advances it by one a call and the
    // test must not do so as well.
    EXPECT_EQ(race_tick, 640);
    for (dBodyID b : bodies) {
        const dReal* v = dBodyGetLinearVel(b);
        EXPECT_LT(sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-3);
    }
    for (wheel_contact* w : {&r->front_contact, &r->rear_contact}) {
        // A resting tyre is pressed in a little, yet by less than the radius of its tube.
        EXPECT_GT(w->depth, 0.0f);
        EXPECT_LT(w->depth, w->tube_radius);
        // With the ground at 0, the wheel centre sits at the full outer radius less the depth.
        // This ties the depth kept in the contact to where the body really is.
        EXPECT_NEAR(
            dBodyGetPosition(w->body)[1], w->torus_radius + w->tube_radius - w->depth, 1e-3);
    }
    // Element 5 is the second row's second column, the vertical part of the frame's own up axis.
    // It is 1 when upright, and 0.99 allows a lean of about 8 degrees.
    EXPECT_GT(dBodyGetRotation(r->frame)[5], 0.99); // upright
    collision_shape* shapes[] = {r->frame_shape, r->fork_upper_shape, r->fork_lower_shape,
        r->swingarm_shape, r->rider_shape};
    // The sphere centres are compared with the flat ground at 0, so a sphere may press into the
    // ground by less than its radius.
    for (collision_shape* shape : shapes)
        for (int k = 0; k < shape->count; k++)
            EXPECT_GT(shape->spheres[k].y, 0.0f) << get_shape_name(shape) << " " << k;
    EXPECT_EQ(r->bail_timer, 0);
}

// Dropped at points around the sample track, bikes settle or topple on its slopes, but no value
// turns non-finite and no part's centre goes below the ground.
TEST_F(rider_contacts_test, RidersDroppedAroundTheSampleTrackStayOnTheGround)
{
    // The sample track is loaded into the same terrain object after its flat ground is freed, so
    // active_terrain stays valid and TearDown needs no special case.
    free_terrain(ground->get());
    std::string track = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";
    ASSERT_EQ(load_terrain(ground->get(), track.c_str(), 1), 1);
    const terrain_data* t = ground->get();
    double length = sample_track_length();
    // Spreads six bikes evenly along the track, one each sixth of its length from the start line.
    for (int k = 0; k < 6; k++) {
        float x, z, heading;
        sample_track_centre(sample_start_line_arc + length * k / 6, &x, &z, &heading);
        // Takes the highest of 17 by 5 samples, 4 feet either way in z and 1 foot in x. Starting
        // above the highest one keeps a bike on a slope from beginning inside the ground.
        float highest = -1e30f;
        for (float dz = -4; dz <= 4; dz += 0.5f)
            for (float dx = -1; dx <= 1; dx += 0.5f)
                highest = fmaxf(highest, terrain_height_at(t, x + dx, z + dz));
        riders.push_back(
            create_rider_state("yz250f(2013)", k, "3", nullptr, nullptr, nullptr, nullptr));
        // A bike reaches from about 0 to 7 in its own z, so moving it back by 3.6 centres it on
        // the patch just sampled.
        move_rider(riders.back(), x, highest + 0.3f, z - 3.6f);
    }
    // All six riders share the world and are stepped together, so the clock moves once a tick and
    // not once a rider.
    for (int tick = 0; tick < 128 * 3; tick++)
        step_test_world(riders.data(), (int)riders.size());
    for (rider_state* r : riders) {
        dBodyID bodies[7];
        all_bodies(r, bodies);
        for (dBodyID b : bodies)
            ASSERT_TRUE(finite_body(b));
        for (wheel_contact* w : {&r->front_contact, &r->rear_contact}) {
            const dReal* c = dBodyGetPosition(w->body);
            // The ground height is taken right under the wheel, since the bike may have rolled or
            // slid far from where it was dropped.
            EXPECT_GT(c[1], terrain_height_at(t, (float)c[0], (float)c[2]));
        }
        collision_shape* shapes[] = {r->frame_shape, r->fork_upper_shape, r->fork_lower_shape,
            r->swingarm_shape, r->rider_shape};
        for (collision_shape* shape : shapes)
            for (int i = 0; i < shape->count; i++) {
                const shape_sphere& s = shape->spheres[i];
                EXPECT_GT(s.y, terrain_height_at(t, s.x, s.z)) << get_shape_name(shape) << i;
            }
    }
}

// Puts one small sphere at spots where it meets a single part and expects exactly that part's bit.
// The last spot lies in front of the front wheel and expects an empty mask.
TEST_F(rider_contacts_test, PartMaskNamesThePartsThatTouch)
{
    rider_state* r = make_rider(128, 5, 128);
    test_shape object({test_sphere(0, 0, 0, 0.2f)});
    struct {
        float x, y, z;
        int mask;
    } cases[] = {
        {0, 1.09f, -0.173f, part_front_wheel},
        {0, 1.04f, 7.2f, part_rear_wheel},
        {0, 3.13f, 3.9f, part_frame},
        {1.35f, 4.0f, 2.86f, part_fork_upper},
        {0, 2.62f, 1.14f, part_fork_lower},
        {0.687f, 1.4f, 4.78f, part_swingarm},
        {0, 6.3f, 3.02f, part_rider},
        {0, 1.09f, -1.0f, 0},
    };
    for (auto& c : cases) {
        float at[3];
        world_point(c.x, c.y, c.z, 5, at);
        // The null body stands for an object fixed in the world. The final 0 leaves the
        // front-test-only option off.
        EXPECT_EQ(
            contact_rider_pair_parts(r, object.get(), nullptr, at, identity, contact_test_only, 0),
            c.mask)
            << c.x << ", " << c.y << ", " << c.z;
    }
    EXPECT_EQ(joints_on(r), 12); // test only: just the bike's own six joints, counted twice
}

// With the front test only, the front wheel and both fork parts touch without effect; the other
// parts still make their joints.
TEST_F(rider_contacts_test, FrontTestOnlyMakesNoJointsAtTheFront)
{
    rider_state* r = make_rider(128, 5, 128);
    test_shape object({test_sphere(0, 0, 0, 0.2f)});
    struct {
        float x, y, z;
        int bit;
        dBodyID body;
    } cases[] = {
        {0, 1.09f, -0.173f, part_front_wheel, r->front_wheel},
        {1.35f, 4.0f, 2.86f, part_fork_upper, r->fork_upper},
        {0, 2.62f, 1.14f, part_fork_lower, r->fork_lower},
        {0, 1.04f, 7.2f, part_rear_wheel, r->rear_wheel},
        {0, 6.3f, 3.02f, part_rider, r->rider},
    };
    for (auto& c : cases) {
        float at[3];
        world_point(c.x, c.y, c.z, 5, at);
        // These three bits are the parts the option covers, and the expected joint counts below
        // split on them.
        bool front = c.bit & (part_front_wheel | part_fork_upper | part_fork_lower);
        int before = dBodyGetNumJoints(c.body);
        EXPECT_EQ(
            contact_rider_pair_parts(r, object.get(), nullptr, at, identity, contact_joint_mode, 1),
            c.bit);
        // With the option on, the mask still reports a front part, but its body gains no joint. A
        // rear or rider part gains one.
        EXPECT_EQ(dBodyGetNumJoints(c.body), before + (front ? 0 : 1)) << c.bit;
        EXPECT_EQ(
            contact_rider_pair_parts(r, object.get(), nullptr, at, identity, contact_joint_mode, 0),
            c.bit);
        // The second call has the option off and adds a joint to any part. Joints from the first
        // call are still there, so a front part ends one above the start and another part two
        // above.
        EXPECT_EQ(dBodyGetNumJoints(c.body), before + (front ? 1 : 2)) << c.bit;
        // Drops the contact joints made by this case, leaving the bike's own joints in place for
        // the next one.
        dJointGroupEmpty(contact_joint_group);
    }
}

// A statue hit by the rider shape bails the rider only above 20 ft/s relative speed, and only
// while no bail runs and the contact counter is not negative.
TEST_F(rider_contacts_test, ObjectHitAbove20FeetPerSecondBails)
{
    // The sphere is placed where the part mask test finds the rider shape alone, so no other part
    // can take the hit.
    test_shape statue({test_sphere(0, 0, 0, 0.2f)});
    float at[3];
    world_point(0, 6.3f, 3.02f, 5, at);
    struct {
        float speed, object_speed, counter;
        int bails;
    } cases[] = {
        {20, 0, 0, 0},
        {21, 0, 0, 1},
        {-21, 0, 0, 1},
        {21, 0, -1, 0},
        {21, 21, 0, 0}, // moving with the object
        {21, -1, 0, 1},
    };
    for (auto& c : cases) {
        // A new rider for each case, as a running bail or a raised count would spoil the next. The
        // world is not stepped, so riders standing in the same place do not disturb each other.
        rider_state* r = make_rider(128, 5, 128);
        r->contact_counter = c.counter;
        dBodySetLinearVel(r->rider, 0, 0, c.speed);
        dBodyID object = nullptr;
        // A null body means an object at rest. With a body, its velocity is taken off the rider's:
        // 21 against 21 gives 0 and no bail, while 21 against -1 gives 22 and a bail.
        if (c.object_speed != 0) {
            object = dBodyCreate(physics_world);
            dBodySetPosition(object, at[0], at[1], at[2]);
            dBodySetLinearVel(object, 0, 0, c.object_speed);
        }
        // The touched part is reported whether or not the hit starts a bail.
        EXPECT_EQ(check_object_bail(r, statue.get(), object, at, identity), part_rider);
        EXPECT_EQ(r->bail_count, c.bails) << c.speed << " " << c.object_speed;
        EXPECT_EQ(r->bail_timer, c.bails ? bail_ticks : 0);
        dJointGroupEmpty(contact_joint_group);
        if (object)
            dBodyDestroy(object);
    }
}

// Starting a bail must set the timer, count the bail, detach the rider from the bike and keep the
// two limb targets, with the rider's speed, as crash points.
TEST_F(rider_contacts_test, BailStartLetsGoOfTheBike)
{
    rider_state* r = make_rider(128, 5, 128);
    // Gives each entry its own value, so the timer tells which one was used.
    for (int i = 0; i < knockout_table_size; i++)
        knockout_ticks[i] = 10 * i;
    r->bail_count = 20;
    dBodySetLinearVel(r->rider, 1, 2, 3);
    float left[3], right[3];
    // Taken before the bail starts, while the rider is still joined to the bike, for comparison
    // with the crash points afterwards.
    compute_limb_targets(r, left, nullptr, right, nullptr);
    start_bail(r);
    // The extra 150 ticks are entry 15 of the table, although the rider already has 20 bails. A
    // high count therefore does not index the table directly.
    EXPECT_EQ(r->bail_timer, bail_ticks + 150);
    EXPECT_EQ(r->bail_count, 21);
    // The joint itself still exists but has no body at either end, so it holds nothing.
    EXPECT_EQ(dJointGetBody(r->rider_joint, 0), nullptr);
    EXPECT_EQ(dJointGetBody(r->rider_joint, 1), nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(r->crash_points[0].position[i], left[i]);
        EXPECT_EQ(r->crash_points[1].position[i], right[i]);
        // The body does not spin, so both points move with its linear velocity of 1, 2 and 3.
        EXPECT_FLOAT_EQ(r->crash_points[0].velocity[i], i + 1.0f);
        EXPECT_FLOAT_EQ(r->crash_points[1].velocity[i], i + 1.0f);
    }
    // The table is global. Left filled, it would lengthen bails in later tests that expect
    // bail_ticks alone.
    for (int& k : knockout_ticks)
        k = 0;
}

// A rider lying upside down on the ground bails once it moves faster than 5 ft/s; a second
// touch while the bail runs starts nothing, and an upright rider does not bail.
TEST_F(rider_contacts_test, UpsideDownRiderOnTheGroundBails)
{
    struct {
        bool upside_down;
        float speed;
        int bails;
    } cases[] = {
        {true, 4, 0},
        {true, 6, 1},
        {false, 6, 0},
    };
    for (auto& c : cases) {
        rider_state* r = make_rider(128, 5, 128);
        const dReal* p = dBodyGetPosition(r->rider);
        if (c.upside_down) {
            dMatrix3 over;
            // Half a turn about z points the rider's up axis straight down.
            dRFromAxisAndAngle(over, 0, 0, 1, M_PI);
            dBodySetRotation(r->rider, over);
            dBodySetPosition(r->rider, p[0], 1.6, p[2]); // helmet on the ground
        } else {
            dBodySetPosition(r->rider, p[0], 1.8, p[2]); // knees on the ground
        }
        dBodySetLinearVel(r->rider, c.speed, 0, 0);
        EXPECT_TRUE(collide_rider_terrain(r));
        // Repeats the touch in the same pose. A bail that started on the first call must not be
        // counted again, so the count stays at 1.
        EXPECT_TRUE(collide_rider_terrain(r));
        EXPECT_EQ(r->bail_count, c.bails);
        // The touch is noted as a mishap in all three cases, including those too slow or too
        // upright to bail.
        EXPECT_EQ(r->mishap, 1);
        dJointGroupEmpty(contact_joint_group);
    }
}

// Lowers single bodies by hand to see which ones set the mishap mark. Without a world step the
// joints do not pull the rest along, so the wheels stay in the air.
TEST_F(rider_contacts_test, FrameTouchIsNoMishapButOtherPartsAre)
{
    rider_state* r = make_rider(128, 5, 128);
    const dReal* f = dBodyGetPosition(r->frame);
    dBodySetPosition(r->frame, f[0], 0.8, f[2]); // engine on the ground
    EXPECT_TRUE(collide_rider_terrain(r));
    EXPECT_EQ(r->mishap, 0);
    EXPECT_EQ(r->front_contact.depth, 0.0f);
    EXPECT_EQ(r->rear_contact.depth, 0.0f);
    const dReal* s = dBodyGetPosition(r->swingarm);
    // The frame still touches the ground here, so the change of the mark from 0 to 1 comes from
    // the swingarm.
    dBodySetPosition(r->swingarm, s[0], 0.05, s[2]);
    EXPECT_TRUE(collide_rider_terrain(r));
    EXPECT_EQ(r->mishap, 1);
    r->mishap = 2; // noted already: stays
    EXPECT_TRUE(collide_rider_terrain(r));
    EXPECT_EQ(r->mishap, 2);
}

namespace {

// The friction of each wheel's ground contact, as the contact step makes them.
std::vector<float> wheel_grips(rider_state* r)
{
    deferred_changes changes;
    // From here on, changes are collected in the local list. The target must be set back to null
    // before this function returns, or it would point at a dead vector.
    defer_changes_into(&changes);
    collide_rider_terrain(r);
    defer_changes_into(nullptr);
    std::vector<float> grips;
    // Keeps contact joints whose first body is a wheel, in the order they were made. The caller
    // relies on that order being the same in two calls for one pose.
    for (const deferred_change& c : changes)
        if (c.kind == deferred_change::contact_joint &&
            (c.body_1 == r->front_wheel || c.body_1 == r->rear_wheel))
            grips.push_back(float(c.contact.surface.mu));
    return grips;
}

} // namespace

// Arcade physics takes grip from the wheels as the frame tilts: none upright, up to 3/8 of it
// at a tilt of pi/4 and beyond, either way; without it the tilt takes none.
TEST_F(rider_contacts_test, ArcadeWheelGripFallsWithTheFramesTilt)
{
    // The factor is 1 - 0.375 * min(|tilt| / (pi / 4), 1). At pi / 16 that is 1 - 0.375 * 0.25 =
    // 0.90625, and from pi / 4 on it stays at 0.625.
    struct Case {
        float tilt;
        float factor;
    } cases[] = {
        {0, 1},
        {pi / 16, 1 - 0.375f * 0.25f},
        {pi / 8, 1 - 0.375f * 0.5f},
        {-pi / 8, 1 - 0.375f * 0.5f},
        {pi / 4, 0.625f},
        {pi / 3, 0.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        // Leant about the line through both tyres' contact with the ground, pressed into it.
        rider_state* r = create_rider_state(
            "crf450(2013)", (int)riders.size(), "1", nullptr, nullptr, nullptr, nullptr);
        riders.push_back(r);
        // Leans the bike before it is moved into place, so the lean is about the line z through
        // the origin and the tyres stay at ground level.
        rotate_rider(r, 0, 0, 1, c.tilt);
        move_rider(r, 128, -0.05f, 128);
        // Compares sizes only, so the test does not depend on which side counts as positive.
        ASSERT_NEAR(std::fabs(body_tilt_angle(r->frame)), std::fabs(c.tilt), 1e-3f);
        set_arcade_physics(r, 0);
        std::vector<float> plain = wheel_grips(r);
        set_arcade_physics(r, 1);
        std::vector<float> arcade = wheel_grips(r);
        ASSERT_EQ(plain.size(), 2u);
        ASSERT_EQ(arcade.size(), 2u);
        for (int w = 0; w < 2; w++) {
            ASSERT_GT(plain[w], 0.0f);
            // Both readings come from the same rider in the same pose, so the ratio cancels
            // everything in the friction except the effect of the arcade option.
            EXPECT_NEAR(arcade[w] / plain[w], c.factor, 1e-5f) << w;
        }
    }
}

// Riding into the back of a rider that moves marks the rammer; a head-on meeting marks each
// rider that was fast.
TEST_F(rider_contacts_test, RammingCounters)
{
    // From behind, 12 into 6 marks the rammer with 256, while a rider ahead at 3 or a rammer at 8
    // leaves no mark. Head-on, each rider is judged alone: 15 and 12 get 192, and 8 gets nothing.
    struct {
        bool head_on;
        float speed_a, speed_b;
        float counter_a, counter_b;
    } cases[] = {
        {false, 12, 6, 256, 0},
        {false, 12, 3, 0, 0},
        {false, 8, 6, 0, 0},
        {true, 15, 8, 192, 0},
        {true, 15, 12, 192, 192},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.speed_a);
        rider_state* a = make_rider(128, 5, 128);
        rider_state* b;
        if (c.head_on) {
            b = make_rider(128, 5, 128 - 3.38f - 3.6f);
            // After the half turn b faces along +z, with its front against a's.
            turn_around(b);
        } else {
            b = make_rider(128, 5, 128 - 6.89f);
        }
        set_frame_speed(a, -c.speed_a);
        // Bikes face -z unless turned. A head-on pair therefore gets opposite signs and closes at
        // the sum, 15 + 8 = 23, while a pair in line closes at the difference.
        set_frame_speed(b, c.head_on ? c.speed_b : -c.speed_b);
        race_tick = 40;
        int mask = collide_riders(a, b, 0);
        // The mask names parts of the second rider, b: its rear wheel when a runs into it from
        // behind, its front when they meet head-on.
        EXPECT_TRUE(mask & (c.head_on ? part_bike_front : part_rear_wheel)) << mask;
        EXPECT_EQ(a->contact_counter, c.counter_a);
        EXPECT_EQ(b->contact_counter, c.counter_b);
        for (rider_state* r : {a, b}) {
            // The contact ticks are set on both riders, whether or not the meeting raises a
            // counter.
            EXPECT_EQ(r->last_contact_tick, 40);
            EXPECT_EQ(r->first_contact_tick, 40);
        }
        dJointGroupEmpty(contact_joint_group);
    }
}

// Checks what a meeting records besides its joints: the ticks on the riders, and the recent lines,
// which a touch clears.
TEST_F(rider_contacts_test, RiderPairsMarkTheirContactTicks)
{
    rider_state* a = make_rider(128, 5, 128);
    rider_state* b = make_rider(128, 5, 128 - 6.89f);
    rider_state* far = make_rider(140, 5, 128);
    b->recent_lines[2] = 9;
    race_tick = 7;
    EXPECT_EQ(collide_riders(a, far, 0), 0);
    // -1 stands for no contact yet, and a pair that does not touch leaves it so.
    EXPECT_EQ(a->last_contact_tick, -1);
    EXPECT_NE(collide_riders(a, b, 0), 0);
    EXPECT_EQ(b->recent_lines[2], 0);
    race_tick = 9;
    // The same pair in the other order, two ticks later. The first tick stays 7 and the last moves
    // to 9, so this short gap does not begin a new contact.
    EXPECT_NE(collide_riders(b, a, 0), 0);
    EXPECT_EQ(a->first_contact_tick, 7);
    EXPECT_EQ(a->last_contact_tick, 9);
}

// A rider that already touched another in this tick is pushed by forces: a third rider gets
// no contact joints.
TEST_F(rider_contacts_test, ThirdRiderInATickGetsForces)
{
    rider_state* a = make_rider(128, 5, 128);
    rider_state* b = make_rider(128, 5, 128 - 6.89f);
    rider_state* c = make_rider(128, 5, 128 + 6.89f); // behind a
    race_tick = 3;
    // The count of the bike's own joints, taken before any meeting, is the baseline for both b and
    // c.
    int bike_joints = joints_on(c);
    // This meeting must come first and in the same tick: it uses up a's turn for joints, which is
    // what sends c down the force path.
    ASSERT_NE(collide_riders(a, b, 0), 0);
    EXPECT_GT(joints_on(b), bike_joints);
    ASSERT_NE(collide_riders(a, c, 0), 0);
    EXPECT_EQ(joints_on(c), bike_joints);
    dBodyID bodies[7];
    all_bodies(c, bodies);
    double pushed = 0;
    for (dBodyID body : bodies) {
        // Read before any world step, because ODE clears the accumulated forces when it steps.
        // Sizes are added so that opposite pushes cannot cancel out.
        const dReal* f = dBodyGetForce(body);
        pushed += fabs(f[0]) + fabs(f[1]) + fabs(f[2]);
    }
    EXPECT_GT(pushed, 0.0);
}

// Online, b's front parts only test against a's rear parts and body.
TEST_F(rider_contacts_test, OnlineFrontOfTheSecondRiderOnlyTests)
{
    rider_state* a = make_rider(128, 5, 128);
    rider_state* b = make_rider(128, 5, 128 + 6.89f); // b rides into a's back
    int joints_b = dBodyGetNumJoints(b->front_wheel);
    race_tick = 5;
    int mask = collide_riders(a, b, 1);
    EXPECT_TRUE(mask & part_front_wheel) << mask;
    EXPECT_EQ(dBodyGetNumJoints(b->front_wheel), joints_b);
    dJointGroupEmpty(contact_joint_group);
    // The clock must move on, or the second meeting would count as another touch in the same tick
    // and could be answered with forces instead of joints.
    race_tick = 6;
    collide_riders(a, b, 0);
    EXPECT_GT(dBodyGetNumJoints(b->front_wheel), joints_b);
}

// Both bodies sit unturned at the origin, so the given points mean the same in body and world
// coordinates. A distance of 4 within a length of 5 makes no joint, and a distance of 7 makes one.
TEST_F(rider_contacts_test, TetherPullsOnlyBeyondItsLength)
{
    // Without gravity, any speed after the step comes from the tether.
    dWorldSetGravity(physics_world, 0, 0, 0);
    dBodyID a = dBodyCreate(physics_world), b = dBodyCreate(physics_world);
    dBodySetPosition(a, 0, 0, 0);
    float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, -4};
    dBodySetPosition(b, 0, 0, 0);
    tether_body_points(a, origin, b, ahead, 5);
    EXPECT_EQ(dBodyGetNumJoints(a), 0);
    float farther[3] = {0, 0, -7};
    tether_body_points(a, origin, b, farther, 5);
    EXPECT_EQ(dBodyGetNumJoints(a), 1);
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    // The point on b lies toward -z, so closing the gap pulls a toward -z and b toward +z.
    EXPECT_LT(dBodyGetLinearVel(a)[2], 0.0);
    EXPECT_GT(dBodyGetLinearVel(b)[2], 0.0);
}
