/*
 * Checks that a rider and bike are assembled, set up, reset and faded correctly as seven ODE
 * bodies held by six joints. The expect helpers compare the live bodies and joints with the
 * measurements in the rider's own bike data, so one set of checks serves for each model and again
 * after a reset. The tests create a rider, disturb it or edit its fields, call the function under
 * test and free the rider at the end. Bodies are created in the shared physics_world. Lengths and
 * positions use x across the bike, y up and -z ahead.
 */
#include "bike/physics_world.h"
#include "bike/rider_state.h"
#include "support/log_capture.h"
#include "support/physics_fixture.h"
#include "terrain/collision_shape.h"
#include "terrain/tick_length.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using rider_test = physics_test;

// The expected floats widen to double exactly, and EXPECT_DOUBLE_EQ allows only a few units in the
// last place. A body placed through float arithmetic that rounds would fail here.
void expect_position(dBodyID body, const float expected[3])
{
    const dReal* p = dBodyGetPosition(body);
    EXPECT_DOUBLE_EQ(p[0], expected[0]);
    EXPECT_DOUBLE_EQ(p[1], expected[1]);
    EXPECT_DOUBLE_EQ(p[2], expected[2]);
}

// ODE stores a rotation as three rows of four numbers, the fourth being padding, hence row * 4 +
// column. The comparison is exact: even a tiny rotation left over from an earlier pose fails.
void expect_identity(dBodyID body)
{
    const dReal* r = dBodyGetRotation(body);
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            EXPECT_EQ(r[row * 4 + column], row == column ? 1 : 0) << row << column;
}

// Scales the wanted direction to length 1, as ODE returns unit axes; (0, 1, 1) is compared as (0,
// 0.7071, 0.7071). The sign counts, so a reversed axis fails. The wanted direction must not be
// zero, or the division gives NaN.
void expect_direction(const dReal* actual, double x, double y, double z)
{
    double length = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(actual[0], x / length, 1e-9);
    EXPECT_NEAR(actual[1], y / length, 1e-9);
    EXPECT_NEAR(actual[2], z / length, 1e-9);
}

// Looser than expect_position because ODE keeps an anchor relative to the joint's bodies and works
// the world position out again on reading, which rounds.
void expect_anchor(const dReal* actual, const float expected[3])
{
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

double body_mass(dBodyID body)
{
    dMass mass;
    dBodyGetMass(body, &mass);
    return mass.mass;
}

// Holds only for a rider that has been neither moved nor stepped since it was created or reset.
void expect_rest_pose(rider_state* r)
{
    const bike_info& b = r->bike;
    expect_position(r->frame, b.frame_centre);
    expect_position(r->front_wheel, b.front_wheel.centre);
    expect_position(r->rear_wheel, b.rear_wheel.centre);
    expect_position(r->fork_upper, b.steering_head);
    expect_position(r->fork_lower, b.fork_lower_centre);
    expect_position(r->swingarm, b.swingarm_centre);
    expect_position(r->rider, b.rider_centre);
    dBodyID bodies[] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    for (dBodyID body : bodies) {
        expect_identity(body);
        const dReal* v = dBodyGetLinearVel(body);
        const dReal* w = dBodyGetAngularVel(body);
        // The sum of six squares is 0 only when the body neither moves nor turns, so one check
        // covers both velocities.
        EXPECT_EQ(
            v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + w[0] * w[0] + w[1] * w[1] + w[2] * w[2], 0);
        EXPECT_TRUE(dBodyIsEnabled(body));
    }
}

// Call this in the rest pose: the hinge angle and slider position are expected to be 0 there. The
// order of a joint's two bodies matters as much as the bodies themselves, since ODE takes the sign
// of angles and positions from it.
void expect_joints(rider_state* r)
{
    const bike_info& b = r->bike;
    dVector3 v;
    EXPECT_EQ(dJointGetBody(r->front_axle, 0), r->fork_lower);
    EXPECT_EQ(dJointGetBody(r->front_axle, 1), r->front_wheel);
    dJointGetHingeAnchor(r->front_axle, v);
    expect_anchor(v, b.front_wheel.centre);
    dJointGetHingeAxis(r->front_axle, v);
    expect_direction(v, 1, 0, 0);

    EXPECT_EQ(dJointGetBody(r->rear_axle, 0), r->swingarm);
    EXPECT_EQ(dJointGetBody(r->rear_axle, 1), r->rear_wheel);
    dJointGetHingeAnchor(r->rear_axle, v);
    expect_anchor(v, b.rear_wheel.centre);

    // The steering axis runs from the fork's lower centre up to the steering head. Widening to
    // double before subtracting avoids a float rounding error larger than the 1e-9 that
    // expect_direction allows. The fork slider below must share this axis.
    double steer[3] = {double(b.steering_head[0]) - b.fork_lower_centre[0],
        double(b.steering_head[1]) - b.fork_lower_centre[1],
        double(b.steering_head[2]) - b.fork_lower_centre[2]};
    EXPECT_EQ(dJointGetBody(r->steering_hinge, 0), r->fork_upper);
    EXPECT_EQ(dJointGetBody(r->steering_hinge, 1), r->frame);
    dJointGetHingeAnchor(r->steering_hinge, v);
    expect_anchor(v, b.steering_head);
    dJointGetHingeAxis(r->steering_hinge, v);
    expect_direction(v, steer[0], steer[1], steer[2]);
    // The bars turn at most 45 degrees either way from straight ahead, where the hinge angle is 0.
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(r->steering_hinge, dParamLoStop), -M_PI / 4);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(r->steering_hinge, dParamHiStop), M_PI / 4);
    EXPECT_NEAR(dJointGetHingeAngle(r->steering_hinge), 0, 1e-12);

    EXPECT_EQ(dJointGetBody(r->fork_slider, 0), r->fork_upper);
    EXPECT_EQ(dJointGetBody(r->fork_slider, 1), r->fork_lower);
    dJointGetSliderAxis(r->fork_slider, v);
    expect_direction(v, steer[0], steer[1], steer[2]);
    EXPECT_NEAR(dJointGetSliderPosition(r->fork_slider), 0, 1e-12);
    // The slider reads 0 at rest and goes negative as the fork is compressed, so the low stop is
    // minus the travel.
    EXPECT_DOUBLE_EQ(dJointGetSliderParam(r->fork_slider, dParamLoStop), -b.fork_travel);
    // Full extension, a hair beyond the rest pose.
    EXPECT_GT(dJointGetSliderParam(r->fork_slider, dParamHiStop), 0);
    EXPECT_LT(dJointGetSliderParam(r->fork_slider, dParamHiStop), 1e-5);
    EXPECT_EQ(dJointGetSliderParam(r->fork_slider, dParamBounce), 0);

    EXPECT_EQ(dJointGetBody(r->swingarm_hinge, 0), r->swingarm);
    EXPECT_EQ(dJointGetBody(r->swingarm_hinge, 1), r->frame);
    dJointGetHingeAnchor(r->swingarm_hinge, v);
    expect_anchor(v, b.swingarm_pivot);
    dJointGetHingeAxis(r->swingarm_hinge, v);
    expect_direction(v, 1, 0, 0);
    // Same sign rule as the fork: compression turns this hinge negative, down to minus the travel,
    // and the high stop sits just above the rest angle.
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(r->swingarm_hinge, dParamLoStop), -b.swingarm_travel);
    EXPECT_GT(dJointGetHingeParam(r->swingarm_hinge, dParamHiStop), 0);
    EXPECT_LT(dJointGetHingeParam(r->swingarm_hinge, dParamHiStop), 1e-5);

    EXPECT_EQ(dJointGetBody(r->rider_joint, 0), r->rider);
    EXPECT_EQ(dJointGetBody(r->rider_joint, 1), r->frame);
    dJointGetHinge2Anchor(r->rider_joint, v);
    // The anchor is level with the rider's centre but 50 ahead, so a small turn about the x axis
    // moves the rider almost straight up or down: 0.01 rad at a distance of 50 is about 0.5.
    const float far_ahead[3] = {0, b.rider_centre[1], -50};
    expect_anchor(v, far_ahead);
    dJointGetHinge2Axis1(r->rider_joint, v);
    expect_direction(v, 0, 1, 1);
    dJointGetHinge2Axis2(r->rider_joint, v);
    expect_direction(v, 1, 0, 0);
    // Both stops at 0 lock the turn about the first axis, leaving only the one about the second,
    // x.
    EXPECT_EQ(dJointGetHinge2Param(r->rider_joint, dParamLoStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(r->rider_joint, dParamHiStop), 0);

    // The order here must match the order of joint_feedback, because entry i is expected to
    // receive the forces of joint i. A new joint needs its place in both, and rider_joint_count
    // must not exceed this list.
    dJointID joints[] = {r->front_axle, r->rear_axle, r->steering_hinge, r->fork_slider,
        r->swingarm_hinge, r->rider_joint};
    for (int i = 0; i < rider_joint_count; i++)
        EXPECT_EQ(dJointGetFeedback(joints[i]), &r->joint_feedback[i]) << i;
}

// The rider's weight is split: two thirds ride rigidly on the frame and one third is the separate
// rider body. A rider of 150 adds 100 to the frame and leaves 50. The fork's mass is counted once
// for each of its two halves, the swingarm's twice in its single body.
void expect_masses(rider_state* r)
{
    const bike_info& b = r->bike;
    EXPECT_NEAR(body_mass(r->frame), b.frame_mass + b.rider_mass * 2.0 / 3, 1e-9);
    EXPECT_NEAR(body_mass(r->rider), b.rider_mass / 3.0, 1e-9);
    EXPECT_NEAR(body_mass(r->fork_upper), b.fork_mass, 1e-9);
    EXPECT_NEAR(body_mass(r->fork_lower), b.fork_mass, 1e-9);
    EXPECT_NEAR(body_mass(r->swingarm), 2.0 * b.swingarm_mass, 1e-9);
    EXPECT_NEAR(body_mass(r->front_wheel), b.front_wheel.hub_mass + b.front_wheel.rim_mass, 1e-9);
    EXPECT_NEAR(body_mass(r->rear_wheel), b.rear_wheel.hub_mass + b.rear_wheel.rim_mass, 1e-9);
    double total = 0;
    dBodyID bodies[] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    for (dBodyID body : bodies)
        total += body_mass(body);
    // total_mass is a float, so the sum is made in double and narrowed once, and compared with
    // float tolerance.
    EXPECT_FLOAT_EQ(r->total_mass, float(total));
    // A wheel's rim is a ring about the axle: it turns hardest about x, equally about y and z.
    dMass wheel;
    dBodyGetMass(r->rear_wheel, &wheel);
    EXPECT_NEAR(wheel.I[1 * 4 + 1], wheel.I[2 * 4 + 2], 1e-9);
    EXPECT_GT(wheel.I[0 * 4 + 0], wheel.I[1 * 4 + 1]);
    // The raked fork's legs lean back: its inertia couples y and z.
    dMass fork;
    dBodyGetMass(r->fork_upper, &fork);
    EXPECT_GT(std::fabs(fork.I[1 * 4 + 2]), 1e-6);
}

TEST_F(rider_test, EveryBikeStandsInItsRestPose)
{
    // The table ends at a null entry. The row index also serves as the slot, so each model is
    // built in a different one.
    for (int i = 0; bike_info_table[i]; i++) {
        SCOPED_TRACE(bike_info_table[i]->name);
        rider_state* r = create_rider_state(
            bike_info_table[i]->name, i, "12", nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(r->bike.name, bike_info_table[i]->name);
        EXPECT_EQ(r->slot, i);
        EXPECT_STREQ(r->number, "12");
        EXPECT_EQ(r->engine_inertia, bike_info_table[i]->engine_inertia);
        expect_rest_pose(r);
        expect_joints(r);
        expect_masses(r);
        // These stop the test at once instead of carrying on, since frame_shape is dereferenced
        // just below.
        ASSERT_NE(r->frame_shape, nullptr);
        ASSERT_NE(r->rear_wheel_shape, nullptr);
        ASSERT_NE(r->rider_shape, nullptr);
        EXPECT_EQ(r->frame_shape->master, read_shape_file("@generic_frame.shp"));
        EXPECT_NE(r->fork_upper_shape, nullptr);
        EXPECT_NE(r->fork_lower_shape, nullptr);
        EXPECT_NE(r->swingarm_shape, nullptr);
        EXPECT_NE(r->front_wheel_shape, nullptr);
        EXPECT_EQ(r->front_contact.body, r->front_wheel);
        EXPECT_EQ(r->rear_contact.body, r->rear_wheel);
        EXPECT_EQ(r->rear_contact.axle[0], 1);
        EXPECT_EQ(r->front_contact.torus_radius, r->bike.front_wheel.torus_radius);
        EXPECT_EQ(r->rear_contact.tube_radius, r->bike.rear_wheel.tube_radius);
        EXPECT_EQ(r->front_contact.depth, 0);
        EXPECT_EQ(r->gate_times.capacity, 16);
        EXPECT_EQ(r->gate_times.element_size, int(sizeof(int)));
        EXPECT_EQ(r->path.count, 0);
        EXPECT_EQ(r->options, 0x8d);
        EXPECT_EQ(r->presence, 1);

        // move_rider takes an offset, not a destination: the rear wheel ends 2 above its rest
        // height and keeps its rotation.
        move_rider(r, 1, 2, -3);
        const dReal* p = dBodyGetPosition(r->rear_wheel);
        EXPECT_DOUBLE_EQ(p[1], r->bike.rear_wheel.centre[1] + 2.0);
        expect_identity(r->rear_wheel);
        // Leaves the rider moved and switched off and on again, so that the reset below has to
        // undo the offset and still end in the exact rest pose.
        set_rider_absent(r);
        EXPECT_FALSE(is_rider_present(r));
        EXPECT_FALSE(dBodyIsEnabled(r->rider));
        set_rider_present(r);
        EXPECT_TRUE(dBodyIsEnabled(r->frame));
        reset_rider_state(r);
        expect_rest_pose(r);
        free_rider_state(r);
    }
}

TEST_F(rider_test, DefaultSetup)
{
    rider_state* r = create_rider_state("cr125", 3, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(r->final_drive, 52.0f / 13);
    EXPECT_EQ(r->fork_compression_damping, 60);
    EXPECT_EQ(r->fork_rebound_damping, 30);
    EXPECT_FLOAT_EQ(r->fork_spring_rate, (322.5451f + 860.1203f) / 2);
    EXPECT_FLOAT_EQ(r->fork_preload, 0.0833333f / 2);
    EXPECT_FLOAT_EQ(r->fork_air_gap, 0.4166667f);
    EXPECT_EQ(r->shock_compression_damping, 800);
    EXPECT_EQ(r->shock_rebound_damping, 600);
    EXPECT_FLOAT_EQ(r->shock_spring_rate, (1814.316f + 4502.192f) / 2);
    EXPECT_FLOAT_EQ(r->shock_preload, 0.01375f);
    EXPECT_EQ(r->rider_ydamping, 0.5f);
    EXPECT_EQ(r->roll_damping, 60);
    EXPECT_FLOAT_EQ(r->roll_limit_angle, float(M_PI / 4));
    EXPECT_EQ(r->max_steering_force, 400);
    EXPECT_EQ(r->land_damping_falloff, 0.25f);
    EXPECT_EQ(r->auto_clutch_rpms, 5000);
    EXPECT_EQ(r->rear_brake_torque, 250);
    EXPECT_EQ(r->max_dab_speed, 30);
    EXPECT_FLOAT_EQ(r->restricted_lock, 0.0872664601f);
    EXPECT_EQ(r->options, 0x8d);
    EXPECT_EQ(r->options2 & 1, 0);
    // A null number is stored as an empty string, so number can be read without a null check.
    EXPECT_STREQ(r->number, "");

    // Sprockets of fewer than 3 teeth count as 3.
    r->bike.countershaft_teeth = 2.5f;
    r->bike.rear_sprocket_teeth = 1;
    // Works the setup out again from the edited bike data. Both tooth counts are raised to 3,
    // giving 3 / 3 = 1; without that floor the result would be 1 / 2.5 = 0.4.
    set_rider_defaults(r);
    EXPECT_EQ(r->final_drive, 1);
    free_rider_state(r);
}

TEST_F(rider_test, UnknownModelsFallBackByKind)
{
    // An empty logged means the model has its own row and no fallback message may appear.
    struct fallback_case {
        const char* model;
        const char* row;
        const char* logged;
    };
    // The long name is logged cut to 20 characters, which drops its "125", yet it still falls back
    // to cr125.
    const fallback_case cases[] = {
        {"zz125", "cr125", "bike info for 'zz125' not found using 'cr125' instead\n"},
        {"yz450", "kx250f(2013)", "bike info for 'yz450' not found using 'kx250f(2013)' instead\n"},
        {"a very long model name 125", "cr125",
            "bike info for 'a very long model na' not found using 'cr125' instead\n"},
        {"crf450(2013)", "crf450(2013)", ""},
        {"rm125", "rm125", ""},
    };
    for (const fallback_case& c : cases) {
        SCOPED_TRACE(c.model);
        // Capture has to start before the rider is created, because the fallback message is
        // written during creation.
        begin_log_capture();
        rider_state* r =
            create_rider_state(c.model, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(r->bike.name, c.row);
        std::string log = captured_log();
        // Looks for the message inside the captured text, so other log lines do not disturb the
        // test.
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("bike info for"), std::string::npos) << log;
        end_log_capture();
        free_rider_state(r);
    }
}

TEST_F(rider_test, NumberIsCutToSevenCharacters)
{
    rider_state* r =
        create_rider_state("kx125", 0, "123456789", nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(r->number, "1234567");
    free_rider_state(r);
}

// Puts the rider into a crashed state by hand, with bodies, joints, counters and histories all
// changed, and checks that one reset undoes it without the rider being created again.
TEST_F(rider_test, ResetEndsABailAndSeatsTheRider)
{
    rider_state* r = create_rider_state("yz250(2012)", 5, "7", nullptr, nullptr, nullptr, nullptr);
    // Crash: everything thrown about, the rider off the bike and far away.
    dMatrix3 tumble;
    dRFromAxisAndAngle(tumble, 0.3, 1, -0.2, 1.2);
    dBodyID bodies[] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    for (dBodyID body : bodies) {
        dBodySetRotation(body, tumble);
        dBodySetLinearVel(body, 4, -3, 2);
        dBodySetAngularVel(body, 1, 2, 3);
        // ODE keeps added forces until the next step, and no step runs here, so only the reset can
        // clear them.
        dBodyAddForce(body, 10, 10, 10);
    }
    // Attached to no body, the joint stops acting. The reset must attach it again with the rider
    // already back in place, which expect_joints checks through its bodies, anchor and axes.
    dJointAttach(r->rider_joint, nullptr, nullptr);
    dBodySetPosition(r->rider, 40, 2, -7);
    move_rider(r, 100, 5, 100);
    // Each value set from here on differs from the one expected after the reset, so a field that
    // the reset forgets shows up.
    r->bail_timer = 200;
    r->bail_count = 2;
    r->throttle = 1;
    r->dab_level = 0.7f;
    r->lean = -1;
    r->gear = 3;
    r->last_shift = 1;
    r->engine_speed = 900;
    r->gates_passed = 4;
    r->gate_times.count = 4;
    r->mishap = 2;
    r->finished = 1;
    r->land_damping = 3;
    r->presence = 0.5f;
    r->steer_tick = 77;
    r->last_contact_tick = 1000;
    // Entries inside the arrays are marked, not the first ones, so clearing only element 0 would
    // fail.
    r->rider_velocities[2][1] = 5;
    r->joint_feedback[3].f1[0] = 9;
    r->wheel_marks[10].fx = 4;
    r->wheel_mark_read = 7;
    r->wheel_mark_write = 9;

    reset_rider_state(r);
    expect_rest_pose(r);
    expect_joints(r);
    const dReal* force = dBodyGetForce(r->frame);
    EXPECT_EQ(force[0], 0);
    EXPECT_EQ(r->bail_timer, 0);
    EXPECT_EQ(r->bail_count, 0);
    EXPECT_EQ(r->throttle, 0);
    EXPECT_EQ(r->dab_level, 0);
    EXPECT_EQ(r->lean, 0);
    EXPECT_EQ(r->gear, 0);
    EXPECT_EQ(r->last_shift, 0);
    EXPECT_EQ(r->engine_speed, 0);
    EXPECT_EQ(r->gates_passed, 0);
    EXPECT_EQ(r->gate_times.count, 0);
    EXPECT_EQ(r->mishap, 0);
    EXPECT_EQ(r->finished, 0);
    // Some fields do not go back to 0: land_damping and presence return to 1 and the tick fields
    // to negative values. Zeroing the whole state is therefore not enough.
    EXPECT_EQ(r->land_damping, 1);
    EXPECT_EQ(r->presence, 1);
    EXPECT_EQ(r->steer_tick, -1000000);
    EXPECT_EQ(r->last_contact_tick, -1);
    EXPECT_EQ(r->first_contact_tick, -1);
    EXPECT_EQ(r->rider_velocities[2][1], 0);
    EXPECT_EQ(r->joint_feedback[3].f1[0], 0);
    EXPECT_EQ(r->wheel_marks[10].fx, 0);
    EXPECT_EQ(r->wheel_mark_read, 0);
    EXPECT_EQ(r->wheel_mark_write, 0);
    // The slot is the rider's identity, not race progress, and survives the reset.
    EXPECT_EQ(r->slot, 5);
    free_rider_state(r);
}

// With gravity acting alike on all bodies, the joints should have nothing to do, so any drift
// between parts means they were assembled under strain. The expected fall is 32 h^2 x 2080 = 66560
// h^2, slightly more than the 65536 h^2 of exact motion, because velocity is updated before
// position.
TEST_F(rider_test, AssembledBikeHoldsTogetherInFreeFall)
{
    rider_state* r =
        create_rider_state("crf450(2013)", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int tick = 0; tick < 64; tick++) {
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
    }
    // Every body fell as one: offsets from the frame are those of the rest pose.
    const dReal* frame = dBodyGetPosition(r->frame);
    // The world's step integrates velocity first: 64 steps fall 32 h^2 (1 + 2 + ... + 64).
    EXPECT_NEAR(
        frame[1], r->bike.frame_centre[1] - 32 * tick_length * tick_length * 64 * 65 / 2, 1e-3);
    struct part {
        dBodyID body;
        const float* rest;
    };
    const part parts[] = {{r->front_wheel, r->bike.front_wheel.centre},
        {r->rear_wheel, r->bike.rear_wheel.centre}, {r->fork_upper, r->bike.steering_head},
        {r->fork_lower, r->bike.fork_lower_centre}, {r->swingarm, r->bike.swingarm_centre},
        {r->rider, r->bike.rider_centre}};
    for (const part& p : parts) {
        const dReal* at = dBodyGetPosition(p.body);
        // The tolerance of 0.02 leaves room for small joint corrections over the 64 steps, but not
        // for a part coming loose.
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(at[i] - frame[i], p.rest[i] - r->bike.frame_centre[i], 0.02) << i;
    }
    free_rider_state(r);
}

TEST_F(rider_test, Presence)
{
    rider_state* r = create_rider_state("kx125", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    toggle_rider_presence(r); // present: nothing changes
    EXPECT_EQ(r->presence, 1);

    int disabled_at = -1;
    // A fall of 1/128 a tick brings presence from 1 to 0.25 at tick 96 and to 0 at tick 128, so
    // 200 ticks cover the whole fade. Only the first tick with the frame disabled is kept; -1
    // would mean it never was.
    for (int tick = 1; tick <= 200; tick++) {
        fade_rider_presence(r);
        if (disabled_at < 0 && !dBodyIsEnabled(r->frame))
            disabled_at = tick;
    }
    EXPECT_EQ(disabled_at, 96);
    EXPECT_EQ(r->presence, 0);
    // One more fade at 0 must not take presence below it.
    fade_rider_presence(r);
    EXPECT_EQ(r->presence, 0);

    // Forces left on the bodies of an absent rider do not act once it is back.
    dBodyAddForce(r->frame, 100, 0, 0);
    toggle_rider_presence(r);
    EXPECT_EQ(r->presence, 1);
    EXPECT_TRUE(dBodyIsEnabled(r->swingarm));
    EXPECT_EQ(dBodyGetForce(r->frame)[0], 0);

    // Part way through a fade the toggle does not bring the rider fully back as it does from 0:
    // 0.25 stays, 0.1 is raised to 0.25, and the bodies, enabled until now, are disabled.
    r->presence = 0.25f;
    toggle_rider_presence(r);
    EXPECT_EQ(r->presence, 0.25f);
    EXPECT_FALSE(dBodyIsEnabled(r->rider));
    EXPECT_FALSE(is_rider_present(r));
    r->presence = 0.1f;
    toggle_rider_presence(r);
    EXPECT_EQ(r->presence, 0.25f);

    set_rider_absent(r);
    EXPECT_EQ(r->presence, 0);
    // A reset also brings back an absent rider, with its bodies enabled.
    reset_rider_state(r);
    EXPECT_TRUE(is_rider_present(r));
    EXPECT_TRUE(dBodyIsEnabled(r->rear_wheel));
    free_rider_state(r);
}

// Uses a bare body, since the tilt depends on rotation alone. Turning about +z by 0.5 gives a tilt
// of +0.5, so the sign follows the z axis, not the heading.
TEST_F(rider_test, BodyTiltAngle)
{
    dBodyID body = dBodyCreate(physics_world);
    struct tilt_case {
        double axis[3];
        double angle;
        float tilt;
    };
    const tilt_case cases[] = {
        {{0, 0, 1}, 0, 0}, {{0, 0, 1}, 0.5, 0.5f},     // rolled about the heading (-z)
        {{0, 0, 1}, -1.2, -1.2f}, {{0, 1, 0}, 2.0, 0}, // a turn of heading alone is no lean
        {{1, 0, 0}, 0.7, 0},                           // nor is pitching
    };
    for (const tilt_case& c : cases) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, c.axis[0], c.axis[1], c.axis[2], c.angle);
        dBodySetRotation(body, r);
        EXPECT_NEAR(body_tilt_angle(body), c.tilt, 1e-6) << c.angle;
    }
    // Pointing straight up there is no heading; the result stays a number.
    dMatrix3 up;
    dRFromAxisAndAngle(up, 1, 0, 0, M_PI / 2);
    // A quarter turn about x points -z straight up, leaving almost no horizontal part to take a
    // heading from. Dividing by its length unguarded could give NaN.
    dBodySetRotation(body, up);
    EXPECT_TRUE(std::isfinite(body_tilt_angle(body)));
    // This body belongs to no rider, so freeing a rider would not remove it.
    dBodyDestroy(body);
}

} // namespace
