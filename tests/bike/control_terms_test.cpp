// The control terms of the bike and rider step one at a time, each held to its sign and gain by
// what it does to the bodies: the steering controller's roll damping, levelling, landing damping
// and contact fade; arcade steering; the attitude assists (dab, realign, righting force); the
// joint balance; the seat springs, shock and steering damping; the engine torque between curve
// points and the wheelie cut.
#include "bike/attitude_control.h"
#include "bike/engine.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/steering.h"
#include "resources/angles.h"
#include "support/data_folders_fixture.h"
#include "support/real_hooks.h"
#include "support/rider_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

const float h = float(1.0 / 128);

class control_terms_test : public one_rider_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        make_ground(6, 2.0f);
        (*ground)->friction_values[0][0] = 1;
        race_tick = 0;
        race_start_tick = 0;
        make_rider("1");
        move_rider(rider, 128, 10, 128); // in the air: no contact touches it
    }
    void TearDown() override
    {
        dJointGroupEmpty(contact_joint_group);
        free_timing_gates();
        one_rider_test::TearDown();
    }
    void clear_forces()
    {
        for (dBodyID b : bodies()) {
            dBodySetForce(b, 0, 0, 0);
            dBodySetTorque(b, 0, 0, 0);
        }
    }
    std::vector<dBodyID> bodies() const
    {
        return {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
            rider->fork_lower, rider->swingarm, rider->rider};
    }
    // Rolls the frame alone about its own z axis; returns the lean that gives.
    float lean_frame(float angle)
    {
        dMatrix3 roll;
        dRFromAxisAndAngle(roll, 0, 0, 1, angle);
        dBodySetRotation(rider->frame, roll);
        return body_tilt_angle(rider->frame);
    }
    // The torque about the steering axis last put on the front wheel.
    float steering_torque()
    {
        const float* head = rider->bike.steering_head;
        const float* lower = rider->bike.fork_lower_centre;
        dReal a[3] = {head[0] - lower[0], head[1] - lower[1], head[2] - lower[2]};
        dReal length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        dVector3 w;
        dBodyVectorToWorld(rider->frame, a[0] / length, a[1] / length, a[2] / length, w);
        const dReal* t = dBodyGetTorque(rider->front_wheel);
        return float(t[0] * w[0] + t[1] * w[1] + t[2] * w[2]);
    }
    // Front wheel rolling on the ground at 30 ft/s, the frame upright and still turning.
    void ride_on_ground()
    {
        rider->front_contact.depth = 0.1f;
        rider->rear_contact.depth = 0.1f;
        float radius = rider->front_contact.torus_radius + rider->front_contact.tube_radius;
        dBodySetAngularVel(rider->front_wheel, -30 / radius, 0, 0);
        ASSERT_GT(dJointGetHingeAngleRate(rider->front_axle), pi / 4);
        dBodySetLinearVel(rider->frame, 0, 0, -30);
        ASSERT_GT(30, rider->slow_damping_speed);
    }
    // The one angular motor made this step on the frame against the world.
    dJointID frame_motor()
    {
        dJointID found = nullptr;
        for (int i = 0; i < dBodyGetNumJoints(rider->frame); i++) {
            dJointID j = dBodyGetJoint(rider->frame, i);
            if (dJointGetType(j) == dJointTypeAMotor) {
                EXPECT_EQ(found, nullptr) << "more than one motor";
                found = j;
            }
        }
        return found;
    }
};

// The controller's own torque T with the command left out (direct steering, steer 0): roll
// damping r x roll_damping x land_damping, levelling b x leveling, and the fade while riders
// push each other. The bars get 1.5 T.
TEST_F(control_terms_test, SteeringControllerTermsBySignAndGain)
{
    struct Case {
        const char* what;
        float roll_rate;
        float roll; // of the frame
        float land_damping;
        float counter;
        float fade; // of T; 0 for the clamp below
    } cases[] = {
        {"roll damping", 0.4f, 0, 1, 0, 1},
        {"roll damping the other way", -0.4f, 0, 1, 0, 1},
        {"landing damping", 0.4f, 0, 3, 0, 1},
        {"levelling", 0, 0.1f, 1, 0, 1},
        {"levelling the other way", 0, -0.1f, 1, 0, 1},
        {"rammed: reversed in full", 0.4f, 0.05f, 1, 256, -1},
        {"rammed: reversed by half", 0.4f, 0.05f, 1, 224, -0.5f},
        {"pushing: held within 200 (192 - c) / 192", 4, 0, 1, 180, 0},
    };
    rider->direct_steering = 1;
    rider->steer = 0;
    rider->land_damping_factor = 3;
    rider->land_damping_falloff = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ride_on_ground();
        float b = lean_frame(c.roll);
        ASSERT_LT(std::fabs(b), rider->roll_limit_angle);
        dBodySetAngularVel(rider->frame, 0, 0, c.roll_rate);
        ASSERT_NEAR(frame_roll_rate(rider), c.roll_rate, 1e-6);
        rider->land_damping = c.land_damping;
        rider->contact_counter = c.counter;
        clear_forces();
        steer_bike(rider);
        float t = c.roll_rate * rider->roll_damping * c.land_damping + b * rider->leveling;
        if (c.fade != 0) {
            t *= c.fade;
        } else {
            float limit = 200 * (192 - c.counter) / 192;
            ASSERT_GT(std::fabs(t), limit);
            t = std::copysign(limit, t);
        }
        ASSERT_LT(std::fabs(1.5f * t), rider->max_steering_force);
        EXPECT_NEAR(steering_torque(), 1.5f * t, 1e-3f * (1 + std::fabs(t)));
    }
}

TEST_F(control_terms_test, LandingDampingDecaysOnTheGroundAndIsSetInTheAir)
{
    rider->direct_steering = 1;
    rider->land_damping_factor = 3;
    struct Case {
        float falloff;
        float before;
        float after;
    } cases[] = {
        {0.5f, 3, 3 - 2 * h / 0.5f}, // from the factor to 1 over the falloff
        {0.5f, 1.01f, 1},            // never below 1
        {0, 3, 1},                   // no falloff: 1 at once
    };
    for (const Case& c : cases) {
        ride_on_ground();
        rider->land_damping_falloff = c.falloff;
        rider->land_damping = c.before;
        steer_bike(rider);
        EXPECT_NEAR(rider->land_damping, c.after, 1e-6) << c.falloff << " " << c.before;
    }
    rider->front_contact.depth = 0; // in the air again
    rider->land_damping = 1;
    steer_bike(rider);
    EXPECT_EQ(rider->land_damping, 3);
}

// Arcade physics rolls the frame toward -steer x pi/4 at a rate that the roll damping setting
// softens, steers the bars by the hinge command, and drags the tail along the path.
TEST_F(control_terms_test, ArcadeSteeringRollsTowardTheLeanTheInputAsks)
{
    struct Case {
        float steer;
        float roll_damping; // 40 and below: full rate; 80 and above: two thirds
        float rate;         // of the roll motor
        float bar_torque;   // per unit of steering strength
    } cases[] = {
        {0.5f, 40, -1.5f, -2.0f / 3},
        {-0.5f, 40, 1.5f, 2.0f / 3},
        {0.5f, 80, -1.0f, -2.0f / 3},
        {0.5f, 60, -1.25f, -2.0f / 3},
        // A small lean asked: the rate grows with the error, the bars by the hinge command.
        {0.01f, 40, -1.5f * (0.01f * pi / 4) * 16, 0},
        {0.1f, 40, -1.5f, 0.5f * ((-0.05f + 1.0f / 32) * 8 + 1.0f / 2400)},
    };
    dBodySetLinearVel(rider->frame, 3, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steer << " " << c.roll_damping);
        rider->steer = c.steer;
        rider->roll_damping = c.roll_damping;
        clear_forces();
        steer_arcade(rider);
        dJointID motor = frame_motor();
        ASSERT_NE(motor, nullptr);
        EXPECT_NEAR(dJointGetAMotorParam(motor, dParamVel), c.rate, 1e-5);
        EXPECT_EQ(dJointGetAMotorParam(motor, dParamFMax), 1000);
        dVector3 axis;
        dJointGetAMotorAxis(motor, 0, axis);
        EXPECT_NEAR(axis[2], 1, 1e-9); // the frame's z axis, upright here
        EXPECT_NEAR(steering_torque(), c.bar_torque * rider->steering_strength, 1e-4);
        // Tail drag: -0.25 of the velocity 20 ft behind, there.
        const dReal* f = dBodyGetForce(rider->frame);
        EXPECT_NEAR(f[0], -0.75, 1e-9);
        dJointGroupEmpty(contact_joint_group);
    }
}

// With sit/dab held and the front wheel down, a slow bike puts a foot down at 8 a second.
TEST_F(control_terms_test, DabLevelRisesWhileSitDabIsHeld)
{
    rider->front_contact.depth = 0.1f;
    rider->sit_dab = 1;
    rider->dab_level = 0;
    attitude_assists(rider);
    EXPECT_FLOAT_EQ(rider->dab_level, 8 * h);
    rider->dab_level = 1 - 4 * h;
    attitude_assists(rider);
    EXPECT_FLOAT_EQ(rider->dab_level, 1);
    rider->sit_dab = 0;
    rider->dab_level = 0.5f;
    attitude_assists(rider);
    EXPECT_FLOAT_EQ(rider->dab_level, 0.5f);
    dJointGroupEmpty(contact_joint_group);
}

// A bike lying at 45 degrees at rest turns about the vertical at pi/2 toward the next gate: on
// lifted wheels while the gate lies behind or beside it, and with the righting force once it
// lies ahead within a quarter of its distance sideways.
TEST_F(control_terms_test, RealignTurnsTowardAGateBehindBesideAndAhead)
{
    real_hooks hooks; // race control's line target: the next gate
    struct Case {
        const char* what;
        float dx, dz; // the gate from the frame; the bike faces -z
        float rate;   // of the turning motor
        float force;  // its most, per 320 x total mass
        bool lifted;  // the touching wheels are lifted, and nothing rights the bike
    } cases[] = {
        {"behind", 0, 40, -pi / 2, 1, true},
        {"beside, left", -40, 0, pi / 2, 1, true},
        {"beside, right", 40, 0, -pi / 2, 1, true},
        {"ahead, a little right", 5, -40, -pi / 2, 0.5f, false},
        {"ahead, a little left", -5, -40, pi / 2, 0.5f, false},
    };
    test_folders folders = use_test_folders();
    rider->options |= option_auto_align;
    rider->sit_dab = 1;
    rider->gates_passed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float b = lean_frame(pi / 4);
        ASSERT_GT(std::fabs(b), pi / 8);
        const dReal* p = dBodyGetPosition(rider->frame);
        std::string gates = "checkpoints:\n5 [" + std::to_string(p[0] + c.dx) + " 0 " +
            std::to_string(p[2] + c.dz) + "] [1 0 0]\nfirstlap: 0\nnormallap: 0\n";
        write_test_file(folders.data + "gates", gates);
        parse_timing_gates((folders.data + "gates").c_str());
        ASSERT_EQ(gate_count, 1);
        rider->front_contact.depth = 0.1f;
        rider->rear_contact.depth = 0.1f;
        clear_forces();
        attitude_assists(rider);
        dJointID motor = frame_motor();
        ASSERT_NE(motor, nullptr);
        EXPECT_NEAR(dJointGetAMotorParam(motor, dParamVel), c.rate, 1e-6);
        EXPECT_NEAR(dJointGetAMotorParam(motor, dParamFMax), c.force * 320 * rider->total_mass,
            1e-3 * rider->total_mass);
        float lift = c.lifted ? 32 * rider->total_mass : 0;
        EXPECT_NEAR(dBodyGetForce(rider->front_wheel)[1], lift, 1e-4);
        EXPECT_NEAR(dBodyGetForce(rider->rear_wheel)[1], lift, 1e-4);
        // The righting force lifts the frame 4 ft up its y axis.
        EXPECT_EQ(dBodyGetForce(rider->frame)[1] > 0, !c.lifted);
        dJointGroupEmpty(contact_joint_group);
    }
}

// A slow bike leaning over is pushed upright at 4 ft up the frame: sideways against the lean and
// a little up, or straight up once it lies over more than 45 degrees.
TEST_F(control_terms_test, RightingForcePushesAgainstTheLean)
{
    rider->options &= (unsigned char)~option_auto_align;
    rider->sit_dab = 1;
    struct Case {
        float roll;
        float up;       // world force
        float sideways; // along the frame's x axis
    } cases[] = {
        {0.3f, 50, 400},
        {-0.3f, 50, -400},
        {0.9f, 400, 0}, // over 45 degrees
        {-0.9f, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        float b = lean_frame(c.roll);
        rider->front_contact.depth = 0.1f;
        clear_forces();
        attitude_assists(rider);
        dVector3 x;
        dBodyVectorToWorld(rider->frame, 1, 0, 0, x);
        float sideways = (b >= 0) == (c.roll >= 0) ? c.sideways : -c.sideways;
        const dReal* f = dBodyGetForce(rider->frame);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(f[i], (i == 1 ? c.up : 0) + sideways * x[i], 1e-3) << i;
        dJointGroupEmpty(contact_joint_group);
    }
}

// The net force and torque the joints put into the bodies last step come off the frame again;
// a joint missing a body counts for nothing, and nothing is done in the first ticks or in a bail.
TEST_F(control_terms_test, JointBalanceTakesTheJointsNetForceOffTheFrame)
{
    race_tick = 2;
    for (dJointFeedback& f : rider->joint_feedback)
        f = {};
    dJointFeedback& axle = rider->joint_feedback[0];
    axle.f1[0] = 3;
    axle.f1[1] = -2;
    axle.f2[2] = 5;
    axle.t1[0] = 0.5;
    axle.t2[1] = -1.5;
    dJointFeedback& seat = rider->joint_feedback[5];
    seat.f1[1] = 7;
    seat.t2[2] = 2;
    // The bodies placed about the frame at (10, 20, 30): the axle's fork leg 1 ft along x and
    // its wheel 2 ft along y, the rider 3 ft along z; the seat's other body is the frame itself.
    dBodySetPosition(rider->frame, 10, 20, 30);
    dBodySetPosition(rider->fork_lower, 11, 20, 30);
    dBodySetPosition(rider->front_wheel, 10, 22, 30);
    dBodySetPosition(rider->rider, 10, 20, 33);
    clear_forces();
    balance_joint_forces(rider);
    // Force: (3, -2, 0) + (0, 0, 5) + (0, 7, 0) = (3, 5, 5).
    // Torque: the axle's (0.5, -1.5, 0) + (1, 0, 0) x (3, -2, 0) + (0, 2, 0) x (0, 0, 5)
    //   = (0.5, -1.5, 0) + (0, 0, -2) + (10, 0, 0) = (10.5, -1.5, -2);
    // the seat's (0, 0, 2) + (0, 0, 3) x (0, 7, 0) = (0, 0, 2) + (-21, 0, 0) = (-21, 0, 2);
    // together (-10.5, -1.5, 0). The frame gets both negated.
    const double force[3] = {-3, -5, -5}, torque[3] = {10.5, 1.5, 0};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(dBodyGetForce(rider->frame)[i], force[i]) << i;
        EXPECT_EQ(dBodyGetTorque(rider->frame)[i], torque[i]) << i;
    }
    // Without the rider on the seat its joint adds nothing.
    dJointAttach(rider->rider_joint, nullptr, nullptr);
    clear_forces();
    balance_joint_forces(rider);
    EXPECT_EQ(dBodyGetForce(rider->frame)[1], 2); // the axle's -2 alone
    dJointAttach(rider->rider_joint, rider->rider, rider->frame);
    for (int tick : {0, 1}) {
        race_tick = tick;
        clear_forces();
        balance_joint_forces(rider);
        EXPECT_EQ(dBodyGetForce(rider->frame)[0], 0) << tick;
    }
    race_tick = 2;
    rider->bail_timer = 100;
    clear_forces();
    balance_joint_forces(rider);
    EXPECT_EQ(dBodyGetForce(rider->frame)[0], 0);
    rider->bail_timer = 0;
}

// Off the seat the springs pull the rider back: fore and aft along the frame's z axis, up and
// down along its y axis toward 1/8 ft below the rest place, harder with a stiffer setting. (A
// bail is running, so that the seat joint holds nothing and the springs act alone.)
TEST_F(control_terms_test, SeatSpringsPullTheRiderBackTowardItsPlace)
{
    struct Case {
        float y, z;  // from the rest place, frame axes
        int moves_y; // sign of the rider's velocity along the frame y axis, relative to it
        int moves_z;
    } cases[] = {
        {0, 0.5f, 0, -1},
        {0, -0.5f, 0, 1},
        // Half as far back as up: the fore-aft target leans with the height, so only the
        // vertical spring pulls.
        {0.4f, 0.2f, -1, 0},
        {-0.4f, -0.2f, 1, 0},
    };
    auto pull = [&](const Case& c, float zspring, float yspring) {
        rider->rider_zspring = zspring;
        rider->rider_yspring = yspring;
        start_bail(rider);
        const float* rc = rider->bike.rider_centre;
        const float* fc = rider->bike.frame_centre;
        dVector3 place;
        dBodyGetRelPointPos(
            rider->frame, rc[0] - fc[0], rc[1] - fc[1] + c.y, rc[2] - fc[2] + c.z, place);
        dBodySetPosition(rider->rider, place[0], place[1], place[2]);
        for (dBodyID b : bodies()) {
            dBodySetLinearVel(b, 0, 0, 0);
            dBodySetAngularVel(b, 0, 0, 0);
        }
        step_rider(rider);
        dWorldStep(physics_world, h);
        dJointGroupEmpty(contact_joint_group);
        const dReal* vr = dBodyGetLinearVel(rider->rider);
        dVector3 vf;
        dBodyGetPointVel(rider->frame, place[0], place[1], place[2], vf);
        dVector3 v = {vr[0] - vf[0], vr[1] - vf[1], vr[2] - vf[2], 0};
        dVector3 local;
        dBodyVectorFromWorld(rider->frame, v[0], v[1], v[2], local);
        free_rider_state(rider);
        rider = create_rider_state("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        move_rider(rider, 128, 10, 128);
        return std::make_pair(float(local[1]), float(local[2]));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.z);
        auto soft = pull(c, 1, 1);
        auto stiff = pull(c, 2, 2);
        if (c.moves_z) {
            EXPECT_GT(soft.second * c.moves_z, 0.01f);
            EXPECT_GT(stiff.second * c.moves_z, soft.second * c.moves_z);
        }
        if (c.moves_y) {
            EXPECT_GT(soft.first * c.moves_y, 0.01f);
            EXPECT_GT(stiff.first * c.moves_y, soft.first * c.moves_y);
        }
    }
    // The seat joint's suspension: no position correction, softness from the damping setting.
    rider->rider_zdamping = 2;
    step_rider(rider);
    dJointGroupEmpty(contact_joint_group);
    float m = rider->bike.rider_mass * 16 / 75;
    EXPECT_EQ(dJointGetHinge2Param(rider->rider_joint, dParamSuspensionERP), 0);
    EXPECT_NEAR(dJointGetHinge2Param(rider->rider_joint, dParamSuspensionCFM), 1 / (65 * m), 1e-7);
}

// The shock's force on the swingarm hinge: the lever ratio times the spring over the shock's
// own travel, less the ratio squared times the damping of the way it moves.
TEST_F(control_terms_test, ShockForceFromLeverRatioSpringAndDamping)
{
    // A rising rate, so that the lever's change with the angle shows.
    rider->bike.shock_ratio_extended = 0.5f;
    rider->bike.shock_ratio_compressed = 0.8f;
    const float travel = rider->bike.swingarm_travel;
    const float l0 = 0.5f, l1 = 0.8f;
    struct Case {
        float angle; // of the swingarm, negative compressed
        float rate;
    } cases[] = {{-0.1f, -2}, {-0.1f, 2}, {-0.2f, 0}, {-travel / 64, 0}, {0, 0}};
    dVector3 axis;
    dJointGetHingeAxis(rider->swingarm_hinge, axis);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.rate);
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, axis[0], axis[1], axis[2], c.angle);
        dBodySetRotation(rider->swingarm, turn);
        dBodySetAngularVel(rider->swingarm, c.rate * axis[0], c.rate * axis[1], c.rate * axis[2]);
        ASSERT_NEAR(dJointGetHingeAngle(rider->swingarm_hinge), c.angle, 1e-6);
        ASSERT_NEAR(dJointGetHingeAngleRate(rider->swingarm_hinge), c.rate, 1e-6);
        step_rider(rider);
        dJointGroupEmpty(contact_joint_group);
        double f = -c.angle / travel;
        double ratio = l0 + (l1 - l0) * f / travel;
        double shock = l0 * f + 0.5 * (l1 - l0) * f * f / travel;
        double damping =
            c.rate >= 0 ? rider->shock_rebound_damping : rider->shock_compression_damping;
        double fade = std::min(std::max(-32 * c.angle / travel, 0.0f), 1.0f);
        double force = fade *
            (ratio * rider->shock_spring_rate * (shock + rider->shock_preload) -
                ratio * ratio * damping * c.rate);
        EXPECT_NEAR(dJointGetHingeParam(rider->swingarm_hinge, dParamFMax), std::fabs(force),
            1e-3 * (1 + std::fabs(force)));
        EXPECT_EQ(dJointGetHingeParam(rider->swingarm_hinge, dParamVel), force >= 0 ? 100 : 0);
    }
}

// The front wheel's turning about anything but its axle is damped, against the frame.
TEST_F(control_terms_test, SteeringDampingResistsTheWheelTurningOffItsAxle)
{
    rider->steering_damping = 3;
    dBodySetAngularVel(rider->front_wheel, -10, 2, 0.5); // rolling, and turning and tipping
    clear_forces();
    step_rider(rider);
    dJointGroupEmpty(contact_joint_group);
    dVector3 axle;
    dBodyVectorToWorld(rider->front_wheel, 1, 0, 0, axle);
    const dReal* w = dBodyGetAngularVel(rider->front_wheel);
    double along = axle[0] * w[0] + axle[1] * w[1] + axle[2] * w[2];
    // In the air with the bars straight the steering adds nothing, and no brake turns it.
    const dReal* t = dBodyGetTorque(rider->front_wheel);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(t[i], (axle[i] * along - w[i]) * 3, 1e-6) << i;
}

// Between two curve points the torque is the straight line between them, closed to open by the
// throttle.
TEST_F(control_terms_test, EngineTorqueBetweenCurvePoints)
{
    const float* closed = rider->bike.closed_torque;
    const float* open = rider->bike.open_torque;
    struct Case {
        float rpm;
        float throttle;
        int i;   // the curve point below
        float u; // the way on to the next
    } cases[] = {
        {1250, 0, 2, 0.5f}, {1250, 1, 2, 0.5f}, {6100, 0.25f, 12, 0.2f}, {9900, 0.75f, 19, 0.8f},
        {30000, 1, 49, 0}, // past the last point: the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpm << " " << c.throttle);
        rider->engine_speed = c.rpm / 9.549296585513721f;
        rider->throttle = c.throttle;
        int j = std::min(c.i + 1, 49);
        float low = closed[c.i] + (closed[j] - closed[c.i]) * c.u;
        float high = open[c.i] + (open[j] - open[c.i]) * c.u;
        EXPECT_NEAR(get_engine_torque(rider), low + (high - low) * c.throttle, 1e-3);
    }
    // The curves are not flat where the cases look, so a wrong blend would show.
    EXPECT_NE(closed[2], closed[3]);
    EXPECT_NE(open[12], open[13]);
}

// With the wheelie cut on, a wheelie that is not coming down gets no more drive; engine braking
// stays, and so does everything once the front wheel is down or the nose is falling.
TEST_F(control_terms_test, WheelieCutStopsTheDriveOfAWheelieThatIsNotComingDown)
{
    rider->options |= option_stop_wheelies;
    struct Case {
        const char* what;
        float throttle;
        float front_depth, rear_depth;
        float pitch_rate; // frame x axis, rad/s
        bool cut;
    } cases[] = {
        {"wheelie", 1, 0, 0.1f, 0, true},
        {"wheelie still rising", 1, 0, 0.1f, 0.5f, true},
        {"wheelie coming down", 1, 0, 0.1f, -0.1f, false},
        {"front down", 1, 0.1f, 0.1f, 0, false},
        {"both wheels in the air", 1, 0, 0, 0, false},
        {"engine braking in a wheelie", 0, 0, 0.1f, 0, false},
    };
    rider->engine_speed = 6000 / 9.549296585513721f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rider->throttle = c.throttle;
        rider->front_contact.depth = c.front_depth;
        rider->rear_contact.depth = c.rear_depth;
        dBodySetAngularVel(rider->frame, c.pitch_rate, 0, 0);
        rider->options &= (unsigned char)~option_stop_wheelies;
        float uncut = get_engine_torque(rider);
        rider->options |= option_stop_wheelies;
        ASSERT_NE(uncut, 0);
        EXPECT_EQ(get_engine_torque(rider), c.cut ? 0 : uncut);
    }
}

} // namespace
