// The pieces of the bike and rider step one at a time, on a rider held still in the air over
// flat ground: steering commands and limits, the drivetrain and brakes, the fork, the tether
// helpers, bails and the re-mount, presence and the walking assist.
#include "bike/drivetrain.h"
#include "bike/engine.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/steering.h"
#include "bike/tethers.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class rider_step_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(6, 2.0f);
        (*ground)->friction_values[0][0] = 1;
        active_terrain = ground->get();
        race_tick = 0;
        race_start_tick = 0;
        r = create_rider_state("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        move_rider(r, 128, 10, 128); // in the air: no contact touches it
    }
    void TearDown() override
    {
        free_rider_state(r);
        dJointGroupEmpty(contact_joint_group);
        for (int& k : knockout_ticks)
            k = 0;
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }
    void clear_forces()
    {
        dBodyID bodies[] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
            r->swingarm, r->rider};
        for (dBodyID b : bodies) {
            dBodySetForce(b, 0, 0, 0);
            dBodySetTorque(b, 0, 0, 0);
        }
    }
    // The rear wheel turning so that the rear axle's rate is rate (rad/s, forward positive).
    void spin_rear_wheel(dReal rate)
    {
        dBodySetAngularVel(r->rear_wheel, -rate, 0, 0);
        ASSERT_NEAR(dJointGetHingeAngleRate(r->rear_axle), rate, 1e-9);
    }
    // Turns the swingarm about its pivot by angle (negative compresses the shock).
    void turn_swingarm(dReal angle)
    {
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, 1, 0, 0, angle);
        dBodySetRotation(r->swingarm, turn);
    }
    std::unique_ptr<test_terrain> ground;
    rider_state* r = nullptr;
};

bool finite3(const dReal* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

TEST_F(rider_step_test, SteeringHingeCommandDeadBandsAndLimits)
{
    // Hinge angle and rate start at 0 in the rest pose.
    struct Case {
        float error;
        float rate; // rad/s of the bars, fork upper against the frame
        float expected;
    } cases[] = {
        {0, 0, 0}, {0.02f, 0, 0},                    // inside the dead band, at rest
        {0.02f, 0.1f, 0.5f * (-0.1f + 1.0f / 2400)}, // only rate damping
        {0.1f, 0, 0.5f * ((0.1f - 1.0f / 32) * 8 - 1.0f / 2400)},
        {-0.1f, 0, 0.5f * ((-0.1f + 1.0f / 32) * 8 + 1.0f / 2400)}, {0.2f, 0, 2.0f / 3}, // limited
        {-0.5f, 0, -2.0f / 3}, // far past: full rate back
        {0, 1.0f / 4800, 0},   // within the rate dead band
    };
    for (const Case& c : cases) {
        dVector3 axis;
        dJointGetHingeAxis(r->steering_hinge, axis);
        dBodySetAngularVel(r->fork_upper, c.rate * axis[0], c.rate * axis[1], c.rate * axis[2]);
        ASSERT_NEAR(dJointGetHingeAngleRate(r->steering_hinge), c.rate, 1e-9);
        EXPECT_NEAR(steering_hinge_command(r, c.error), c.expected, 1e-6)
            << c.error << " " << c.rate;
    }
}

TEST_F(rider_step_test, FrontWheelSlipAngleIsZeroBelowWalkingPace)
{
    dBodySetLinearVel(r->front_wheel, 0.6, 0, -0.6);
    EXPECT_EQ(front_wheel_slip_angle(r), 0);
    // Sliding to the right of its heading gives a negative angle.
    dBodySetLinearVel(r->front_wheel, 3, 0, -20);
    float slip = front_wheel_slip_angle(r);
    EXPECT_LT(slip, -0.14f);
    EXPECT_GT(slip, -0.2f);
}

TEST_F(rider_step_test, LockNarrowsWithSpeedAndWidensOnSlipperyGround)
{
    const float full = float(M_PI / 4);
    EXPECT_FLOAT_EQ(steering_lock(r, 5), full);
    EXPECT_FLOAT_EQ(steering_lock(r, r->full_lock_speed), full);
    EXPECT_FLOAT_EQ(steering_lock(r, 80), r->restricted_lock); // ground friction 1
    (*ground)->friction_values[0][0] = 0.25f;
    EXPECT_FLOAT_EQ(steering_lock(r, 80), r->restricted_lock / 0.25f);
    (*ground)->friction_values[0][0] = 0.01f; // counted as 0.125
    EXPECT_FLOAT_EQ(steering_lock(r, 80), r->restricted_lock / 0.125f);
    set_restricted_lock_angle(r, 0.5f); // never beyond full lock
    EXPECT_FLOAT_EQ(steering_lock(r, 80), full);
}

// A restricted lock of 0 leaves the steering assist's slip range empty at speed; riding
// straight with no slip must not make a NaN.
TEST_F(rider_step_test, NoLockAtSpeedKeepsTheSteeringFinite)
{
    set_restricted_lock_angle(r, 0);
    r->front_contact.depth = 0.1f;
    dBodyID bodies[] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    for (dBodyID b : bodies)
        dBodySetLinearVel(b, 0, 0, -80);
    dBodySetAngularVel(
        r->front_wheel, -80 / (r->front_contact.torus_radius + r->front_contact.tube_radius), 0, 0);
    ASSERT_EQ(front_wheel_slip_angle(r), 0);
    steer_bike(r);
    EXPECT_EQ(r->steer_assist, 0);
    EXPECT_TRUE(finite3(dBodyGetTorque(r->front_wheel)));
    EXPECT_TRUE(finite3(dBodyGetTorque(r->frame)));
}

TEST_F(rider_step_test, TargetLeanRangeBySpeed)
{
    const float limit = r->roll_limit_angle;
    EXPECT_EQ(target_lean_range(r, 0, 4), 0);
    EXPECT_FLOAT_EQ(target_lean_range(r, r->max_dab_speed, 4), float(2 * M_PI));
    // At 15 ft/s with a dab speed of 30: q = 1/4.
    EXPECT_NEAR(target_lean_range(r, 15, 4), (1 - std::pow(0.75, 4)) * limit, 1e-6);
    EXPECT_NEAR(target_lean_range(r, 15, 32), (1 - std::pow(0.75, 32)) * limit, 1e-6);
    // Halfway in squared speed between 15 and 30 ft/s.
    float between = std::sqrt((225.0f + 900.0f) / 2);
    EXPECT_NEAR(target_lean_range(r, between, 4), limit + (2 * M_PI - limit) * 0.5, 1e-5);
}

TEST_F(rider_step_test, ClutchOutPassesNoTorqueAndTheCrankFollowsTheAxle)
{
    set_clutch(r, 0);
    set_throttle(r, 1);
    r->engine_speed = 600;
    r->crank_angle = 1;
    spin_rear_wheel(20);
    step_drivetrain(r);
    EXPECT_TRUE(finite3(dBodyGetTorque(r->rear_wheel)));
    EXPECT_EQ(dBodyGetTorque(r->rear_wheel)[0], 0);
    EXPECT_EQ(dBodyGetTorque(r->frame)[0], 0);
    float expected = float(dJointGetHingeAngle(r->rear_axle)) +
        float(tick_length) * r->engine_speed / drive_ratio(r);
    EXPECT_NEAR(r->crank_angle, expected, 1e-6);
    // The engine runs free on its own torque.
    EXPECT_GT(r->engine_speed, 600);
}

TEST_F(rider_step_test, AutomaticClutchSlipsBelowItsSpeedButPassesEngineBraking)
{
    set_clutch(r, 1);
    r->engine_speed = 3000 / 9.549296585513721f; // below the automatic clutch's 5000 rpm
    spin_rear_wheel(0);
    step_drivetrain(r);
    EXPECT_EQ(dBodyGetTorque(r->rear_wheel)[0], 0);

    // The wheel turning the engine faster than it runs: engine braking through the lever.
    clear_forces();
    r->engine_speed = 3000 / 9.549296585513721f;
    r->crank_angle = 0;
    spin_rear_wheel(2 * r->engine_speed / drive_ratio(r));
    float before = r->engine_speed;
    step_drivetrain(r);
    EXPECT_GT(dBodyGetTorque(r->rear_wheel)[0], 0); // about the wheel's x: against rolling on
    EXPECT_GT(r->engine_speed, before);
}

TEST_F(rider_step_test, AutomaticShifting)
{
    set_automatic_shifting(r, 1);
    turn_swingarm(-0.05);
    ASSERT_LT(dJointGetHingeAngle(r->swingarm_hinge), -0.01);
    const bike_info& b = r->bike;
    struct Case {
        int gear;
        float rpm; // what the wheel would turn the engine at
        int tick;
        int expected;
    } cases[] = {
        {0, b.shift_down_rpm - 500, 0, 0}, {2, b.shift_down_rpm - 500, 0, 1},
        {2, (b.shift_down_rpm + b.shift_up_rpm) / 2, 0, 2}, {2, b.shift_up_rpm + 500, 0, 3},
        {2, b.shift_up_rpm + 500, 33, 2}, // only every 32 ticks
        {4, b.shift_up_rpm + 500, 64, 4}, // no sixth gear on this bike
    };
    for (const Case& c : cases) {
        r->gear = c.gear;
        race_tick = c.tick;
        spin_rear_wheel(c.rpm / 9.549296585513721 / drive_ratio(r));
        step_drivetrain(r);
        EXPECT_EQ(r->gear, c.expected) << c.gear << " " << c.rpm << " " << c.tick;
    }
    // Wheelspin holds the gear.
    r->gear = 2;
    r->rear_contact.depth = 0.1f;
    r->rear_contact.contact_velocity[2] = 3;
    spin_rear_wheel(double(b.shift_up_rpm + 500) / 9.549296585513721 / drive_ratio(r));
    race_tick = 0;
    step_drivetrain(r);
    EXPECT_EQ(r->gear, 2);
}

TEST_F(rider_step_test, BrakesAndTheirAntilock)
{
    struct Case {
        float front_depth, rear_depth;
        float front_slide, rear_slide; // ft/s of the tyre over the ground
        unsigned char options;
        float front_torque, rear_torque;
    } cases[] = {
        {0.1f, 0.1f, 0, 0, 0, 250, 250},
        {0.1f, 0.1f, 3, 3, 0, 250, 250},
        {0.1f, 0.1f, 3, 3, option_front_antilock | option_rear_antilock, 0, 0},
        {0.1f, 0.1f, 1.5f, 1.5f, option_front_antilock | option_rear_antilock, 250, 250},
        {0, 0, 3, 3, option_front_antilock | option_rear_antilock, 250, 250}, // in the air
        {0.1f, 0, 0, 0, option_stop_front_wheelies, 0, 250},                  // stoppie
        {0.1f, 0.1f, 0, 0, option_stop_front_wheelies, 250, 250},
    };
    for (const Case& c : cases) {
        r->options = c.options;
        r->front_contact.depth = c.front_depth;
        r->rear_contact.depth = c.rear_depth;
        r->front_contact.contact_velocity[2] = c.front_slide;
        r->rear_contact.contact_velocity[2] = c.rear_slide;
        set_front_brake(r, 1);
        set_rear_brake(r, 1);
        step_drivetrain(r);
        EXPECT_EQ(dJointGetHingeParam(r->front_axle, dParamFMax), c.front_torque);
        EXPECT_EQ(dJointGetHingeParam(r->rear_axle, dParamFMax), c.rear_torque);
        EXPECT_EQ(dJointGetHingeParam(r->front_axle, dParamVel), 0);
    }
}

// The fork pushes toward extension from 1/32 of its travel on and not at all fully extended.
TEST_F(rider_step_test, ForkForceFadesOutAtFullExtension)
{
    dVector3 axis;
    dJointGetSliderAxis(r->fork_slider, axis);
    const dReal* p = dBodyGetPosition(r->fork_lower);
    dReal rest[3] = {p[0], p[1], p[2]};
    float travel = r->bike.fork_travel;
    struct Case {
        float compression;
        float share;
    } cases[] = {{0, 0}, {travel / 64, 0.5f}, {travel / 32, 1}, {travel / 4, 1}};
    for (const Case& c : cases) {
        dBodySetPosition(r->fork_lower, rest[0] + c.compression * axis[0],
            rest[1] + c.compression * axis[1], rest[2] + c.compression * axis[2]);
        ASSERT_NEAR(dJointGetSliderPosition(r->fork_slider), -c.compression, 1e-9);
        step_rider(r);
        dJointGroupEmpty(contact_joint_group);
        float q = c.compression;
        double gap = travel + r->fork_air_gap;
        double air = 82.461692810058594 * std::pow(gap / (gap - q), 1.4) - 82.461692810058594;
        double full = (r->fork_preload + q) * r->fork_spring_rate + air;
        EXPECT_NEAR(dJointGetSliderParam(r->fork_slider, dParamFMax), c.share * full, 1e-3)
            << c.compression;
        EXPECT_EQ(dJointGetSliderParam(r->fork_slider, dParamVel), 100);
    }
}

TEST_F(rider_step_test, PullBodyTowardIgnoresSmallErrorsAndVerticalOnes)
{
    const dReal still[3] = {0, 0, 0};
    dBodySetLinearVel(r->frame, 0.2, 0, 0);
    pull_body_toward(r->frame, 1000, still);
    EXPECT_EQ(dBodyGetForce(r->frame)[0], 0);
    // (2 - 0.25) x 0.8 is above 1: the full force, against the error, horizontal only.
    dBodySetLinearVel(r->frame, 0, 3, 2);
    pull_body_toward(r->frame, 1000, still);
    const dReal* f = dBodyGetForce(r->frame);
    EXPECT_NEAR(f[0], 0, 1e-9);
    EXPECT_NEAR(f[1], 0, 1e-9);
    EXPECT_NEAR(f[2], -1000 * 2 / std::sqrt(13.0), 1e-9);
    clear_forces();
    // Half a foot per second: g = 0.2.
    dBodySetLinearVel(r->frame, 0.5, 0, 0);
    pull_body_toward(r->frame, 1000, still);
    EXPECT_NEAR(dBodyGetForce(r->frame)[0], -200, 1e-9);
}

TEST_F(rider_step_test, TetherPointKeepsAPointInReach)
{
    const dReal* c = dBodyGetPosition(r->rider);
    dReal anchor[3] = {c[0], c[1], c[2]};
    dBodySetLinearVel(r->rider, 1, 0, 0);
    float inside[3] = {float(c[0]) + 1, float(c[1]), float(c[2])};
    float v[3] = {5, 5, 5};
    tether_point(r->rider, anchor, 2, inside, v);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(inside[0], float(c[0]) + 1);

    float outside[3] = {float(c[0]) + 4, float(c[1]), float(c[2])};
    tether_point(r->rider, anchor, 2, outside, v);
    EXPECT_NEAR(outside[0], c[0] + 2, 1e-5);
    EXPECT_NEAR(v[0], 1, 1e-4); // along the tether it moves with the body
    EXPECT_NEAR(v[1], 5, 1e-4);
    EXPECT_NEAR(v[2], 5, 1e-4);
}

TEST_F(rider_step_test, LimitPointToPlaneKeepsTheFootBelowTheHips)
{
    const dReal* c = dBodyGetPosition(r->rider);
    dReal plane[3] = {c[0], c[1] - 1, c[2]};
    const dReal down[3] = {0, -1, 0};
    float below[3] = {float(c[0]), float(c[1]) - 2, float(c[2])};
    float v[3] = {0, 3, 0};
    limit_point_to_plane(r->rider, plane, down, below, v);
    EXPECT_EQ(v[1], 3);
    float above[3] = {float(c[0]), float(c[1]) - 0.5f, float(c[2])};
    limit_point_to_plane(r->rider, plane, down, above, v);
    EXPECT_NEAR(above[1], c[1] - 1, 1e-5);
    EXPECT_FLOAT_EQ(v[1], 0); // the body is still
}

TEST_F(rider_step_test, BailTimerRunsOnlyWhileTheRiderIsSlow)
{
    start_bail(r);
    ASSERT_EQ(r->bail_timer, bail_ticks);
    dBodySetLinearVel(r->rider, 3, 0, 0);
    step_rider(r);
    dJointGroupEmpty(contact_joint_group);
    EXPECT_EQ(r->bail_timer, bail_ticks);
    dBodySetLinearVel(r->rider, 1, 0, 0);
    step_rider(r);
    dJointGroupEmpty(contact_joint_group);
    EXPECT_EQ(r->bail_timer, bail_ticks - 1);
}

TEST_F(rider_step_test, ReMountWalksTheFootToItsPegFrom319)
{
    start_bail(r);
    dBodySetLinearVel(r->rider, 0, 0, 0);
    crash_point& foot = r->crash_points[1]; // the bike is upright: the second peg
    for (int timer : {321, 320}) {
        r->bail_timer = timer;
        foot.velocity[0] = foot.velocity[1] = foot.velocity[2] = 0;
        remount_rider(r);
        dJointGroupEmpty(contact_joint_group);
        EXPECT_EQ(foot.velocity[0], 0) << timer;
        EXPECT_EQ(foot.velocity[1], 0) << timer;
    }
    r->bail_timer = 319;
    remount_rider(r);
    dJointGroupEmpty(contact_joint_group);
    float speed = std::sqrt(foot.velocity[0] * foot.velocity[0] +
        foot.velocity[1] * foot.velocity[1] + foot.velocity[2] * foot.velocity[2]);
    EXPECT_NEAR(speed, 4, 1e-5);
}

TEST_F(rider_step_test, BailEndsWithTheRiderOnTheSeat)
{
    start_bail(r);
    dBodySetPosition(r->rider, 140, 3, 150);
    dBodySetLinearVel(r->rider, 0, 0, 0);
    r->bail_timer = 1;
    step_rider(r);
    dJointGroupEmpty(contact_joint_group);
    EXPECT_EQ(r->bail_timer, 0);
    EXPECT_EQ(dJointGetBody(r->rider_joint, 0), r->rider);
    EXPECT_EQ(dJointGetBody(r->rider_joint, 1), r->frame);
    const dReal* f = dBodyGetPosition(r->frame);
    const dReal* p = dBodyGetPosition(r->rider);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(p[i] - f[i], r->bike.rider_centre[i] - r->bike.frame_centre[i], 1e-6);
}

int contacts_between(dBodyID a, dBodyID b)
{
    int count = 0;
    for (int i = 0; i < dBodyGetNumJoints(a); i++) {
        dJointID j = dBodyGetJoint(a, i);
        if (dJointGetType(j) == dJointTypeContact &&
            ((dJointGetBody(j, 0) == a && dJointGetBody(j, 1) == b) ||
                (dJointGetBody(j, 0) == b && dJointGetBody(j, 1) == a)))
            count++;
    }
    return count;
}

// The fore-aft and the vertical spring pull a rider off its rest place back, in a bail as on the
// bike; the re-mount tethers (within reach here) add nothing.
TEST_F(rider_step_test, SeatSpringsPullTheRiderAlsoWhileABailRuns)
{
    for (bool bail : {false, true}) {
        if (bail)
            start_bail(r);
        dVector3 rest;
        dBodyGetRelPointPos(r->frame, r->bike.rider_centre[0] - r->bike.frame_centre[0],
            r->bike.rider_centre[1] - r->bike.frame_centre[1] + 0.25f,
            r->bike.rider_centre[2] - r->bike.frame_centre[2] + 0.5f, rest);
        dBodySetPosition(r->rider, rest[0], rest[1], rest[2]);
        dBodySetLinearVel(r->rider, 0, 0, 0);
        step_rider(r);
        EXPECT_EQ(contacts_between(r->rider, r->frame), 2) << (bail ? "bail" : "riding");
        dJointGroupEmpty(contact_joint_group);
    }
}

// The race server's extra ticks can neither cut a bail short nor overflow the timer.
TEST_F(rider_step_test, BailTimerAtAStartIsAtLeast512AndSaturates)
{
    struct Case {
        int extra;
        int expected;
    } cases[] = {{0, 512}, {100, 612}, {-1000, 512}, {INT_MAX, INT_MAX}, {INT_MAX - 512, INT_MAX}};
    for (const Case& c : cases) {
        knockout_ticks[0] = c.extra;
        r->bail_count = 0;
        r->bail_timer = 0;
        start_bail(r);
        EXPECT_EQ(r->bail_timer, c.expected) << c.extra;
    }
}

TEST_F(rider_step_test, RiderFlungOffTheFrameBails)
{
    struct Case {
        float speed;
        float counter;
        int bails;
    } cases[] = {{30, 0, 0}, {32, 0, 1}, {32, -10, 0}};
    for (const Case& c : cases) {
        reset_rider_state(r);
        move_rider(r, 128, 10, 128);
        r->contact_counter = c.counter;
        dBodySetLinearVel(r->rider, 0, 0, -c.speed);
        // The same velocity four ticks ago: no jolt, only the separation.
        float* before = r->rider_velocities[race_tick & 3];
        before[0] = before[1] = 0;
        before[2] = -c.speed;
        check_separation_bail(r);
        EXPECT_EQ(r->bail_count, c.bails) << c.speed << " " << c.counter;
    }
}

TEST_F(rider_step_test, AbsentRiderOnlyMovesItsFeet)
{
    start_bail(r);
    set_rider_absent(r);
    r->dab_level = 1;
    dJointSetSliderParam(r->fork_slider, dParamFMax, 123);
    step_rider(r);
    EXPECT_FLOAT_EQ(r->dab_level, 1 - 4 * float(tick_length));
    EXPECT_EQ(r->bail_timer, bail_ticks);
    EXPECT_EQ(dJointGetSliderParam(r->fork_slider, dParamFMax), 123);
    EXPECT_LT(r->crash_points[0].velocity[1], 0); // falling
}

// Before the first whole second after the start, backing up walks one second in four.
TEST_F(rider_step_test, BackingUpWalksOnlyOneSecondInFourBeforeTheFirstSecond)
{
    race_start_tick = 600; // the first whole second begins at tick 640
    struct Case {
        int tick; // each half-way through a walking step
        bool walks;
    } cases[] = {{64, true}, {192, false}, {320, false}, {448, false}, {576, true}, {704, true},
        {832, true}};
    for (const Case& c : cases) {
        race_tick = c.tick;
        clear_forces();
        set_back_up(r, 1);
        step_rider(r);
        dJointGroupEmpty(contact_joint_group);
        double pull = dBodyGetForce(r->frame)[2]; // backwards along the frame's z
        if (c.walks)
            EXPECT_GT(pull, 1000) << c.tick;
        else
            EXPECT_EQ(pull, 0) << c.tick;
    }
}

} // namespace
