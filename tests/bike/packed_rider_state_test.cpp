/*
 * Checks that a rider's pose and controls survive being packed into bytes and set again, and that
 * velocities are rebuilt from pairs of such states. The fixture puts one rider high above mostly
 * flat ground; tests pack it, often overwrite a few bytes, then call unpack_rider_state to place
 * it or apply_rider_state, which takes a target, an older and a newer state, the ticks between
 * those two and a version. Placement comes from the target and velocity from the other two. The
 * tests also work on the globals active_terrain, race_tick and physics_world. The last tests need
 * no rider and compare angular_velocity_between with quaternions built here.
 */
#include "bike/limb_posing.h"
#include "bike/packed_rider_state.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_placement.h"
#include "bike/rider_pose.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "support/packed_state_fixture.h"
#include "support/rider_fixture.h"
#include "terrain/tick_length.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// A number stored in consecutive bytes of the packed state; offset and size are both in bytes.
struct field {
    const char* name;
    int offset;
    int size;
};

// The gaps belong to values the tests reach by number: the frame's quaternion from byte 9,
// steering at 17, swingarm at 18, fork at 19, the rider's quaternion from 26 and the gear byte at
// 36.
const field fields[] = {{"frame x", 0, 3}, {"frame y", 3, 3}, {"frame z", 6, 3},
    {"rider dx", 20, 2}, {"rider dy", 22, 2}, {"rider dz", 24, 2}, {"engine", 37, 2}};
// These index the array above and have to keep its order. The frame's three stay next to each
// other because one test loops from frame_x to frame_z.
enum { frame_x, frame_y, frame_z, rider_dx, rider_dy, rider_dz, engine };

int field_value(const packed_rider_state& s, const field& f)
{
    return packed_field_value(s, f.offset, f.size);
}

// Writes the lowest byte first and drops bits that do not fit: 32767, or 0x7fff, in two bytes
// becomes ff, 7f.
void set_field(packed_rider_state& s, int offset, int size, unsigned v)
{
    for (int i = 0; i < size; i++)
        s.bytes[offset + i] = (unsigned char)(v >> (8 * i));
}

class packed_state_test : public one_rider_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        // 512 ft across, ground from -10 to +20 ft, so y has a range of its own.
        make_ground(6, 4.0f);
        // Just two height posts on the j = 0 edge differ from zero. They set the bottom of the
        // packed y range at -10 while the ground near the rider stays flat at 0.
        ground->set_heights([](int i, int j) {
            return j != 0 ? 0.0f : i == 0 ? -10.0f : i == 1 ? 20.0f : 0.0f;
        });
        // race_tick is a global that one test advances, so it is kept here and put back in
        // TearDown for the tests that follow.
        saved_tick = race_tick;
        make_rider("7");
        // At 100 ft up the wheels are well clear of the ground, so applying a state has no reason
        // to lift the bike.
        move_rider(rider, 200, 100, 200);
    }
    void TearDown() override
    {
        race_tick = saved_tick;
        one_rider_test::TearDown();
    }

    packed_rider_state pack()
    {
        packed_rider_state s;
        pack_rider_state(rider, &s);
        return s;
    }

    // A pose of a moving bike: bodies shaken by random forces and torques with the joints
    // holding them, fork, shock and steering moved off their rest values.
    void shake(unsigned seed, int ticks)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> spread(-1, 1);
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        // ODE clears the accumulated forces after each world step, so they are added anew every
        // tick. No collision pass runs in this loop, so it makes no contacts with the ground.
        for (int t = 0; t < ticks; t++) {
            for (dBodyID body : bodies) {
                dBodyAddForce(
                    body, 300 * spread(random), 300 * spread(random), 300 * spread(random));
                dBodyAddTorque(body, 30 * spread(random), 30 * spread(random), 30 * spread(random));
            }
            // Joint forces push the two joined bodies in opposite directions, which works the
            // joint itself instead of moving the bike as a whole.
            dJointAddSliderForce(rider->fork_slider, 200 * spread(random));
            dJointAddHingeTorque(rider->swingarm_hinge, 100 * spread(random));
            dJointAddHingeTorque(rider->steering_hinge, 20 * spread(random));
            dJointAddHingeTorque(rider->rear_axle, 20 * spread(random));
            dWorldStep(physics_world, tick_length);
        }
    }

    int saved_tick = 0;
};

TEST_F(packed_state_test, pack_apply_pack_gives_the_same_state_within_one_unit)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        // Starting each seed from a reset rider keeps one shaken pose from building on the last.
        reset_rider_state(rider);
        move_rider(rider, 200, 100, 200);
        shake(seed, 40 + 10 * int(seed));
        // Gears run from 0 to 4, which this bike has, so unpacking does not lower them. The
        // throttles are thirds, equal to 0, 5, 10 and 15 fifteenths, and so lie on the steps of
        // the four-bit throttle.
        rider->gear = int(seed % 5);
        rider->throttle = float(seed % 4) / 3;
        rider->engine_speed = 100.0f * float(seed);
        packed_rider_state first = pack();
        // The shaken pose really is off rest: steering, fork and shock have moved.
        if (seed == 1) {
            // At rest the steering byte is 127 and the fork byte 254. If the shaking had left them
            // there, the round trip would prove nothing about those joints.
            EXPECT_NE(first.bytes[17], 127);
            EXPECT_NE(first.bytes[19], 254);
        }
        // Passing the same state three times leaves no motion between older and newer, so this
        // places the pose and nothing else.
        apply_rider_state(rider, &first, &first, &first, 4, 5);
        packed_rider_state second = pack();
        SCOPED_TRACE(seed);
        // One unit of slack is needed because packing truncates: a value that comes back a hair
        // too small falls to the next lower number.
        expect_states_within_one_unit(first, second, true);
    }
}

TEST_F(packed_state_test, multi_byte_fields_are_little_endian)
{
    float w = active_terrain->world_size;
    // Halfway along a side is 16777215 / 2 = 8388607.5, cut to 0x7fffff, and a quarter is
    // 0x3fffff. The y value starts from -10, the lowest ground, and not from zero.
    dBodySetPosition(rider->frame, w / 2, -10 + w / 2, w / 4);
    dMatrix3 identity;
    dRSetIdentity(identity);
    dBodySetRotation(rider->frame, identity);
    packed_rider_state s = pack();
    // With the low byte first, the 7f or 3f comes last in each group. The identity quaternion
    // follows the position: its w of 1 is ffff, and its three zeros are 7fff, the middle of the
    // range cut down.
    const unsigned char expected[17] = {0xff, 0xff, 0x7f, 0xff, 0xff, 0x7f, 0xff, 0xff, 0x3f, 0xff,
        0xff, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(s.bytes[i], expected[i]) << i;
}

TEST_F(packed_state_test, frame_position_is_clamped_to_the_terrain_box)
{
    float w = active_terrain->world_size;
    const float nan = std::nanf("");
    // The box runs from 0 to w in x and z and from -10 to w - 10 in y, and 16777215 is the largest
    // three-byte number. Values outside go to the nearer end, infinities included, and NaN, which
    // has no nearer end, packs as 0.
    struct case_ {
        float x, y, z;
        int nx, ny, nz;
    } cases[] = {
        {w, -10 + w, w, 16777215, 16777215, 16777215},
        {-5, -50, -1e30f, 0, 0, 0},
        {w + 100, 1e9f, 1e30f, 16777215, 16777215, 16777215},
        {nan, nan, nan, 0, 0, 0},
        {INFINITY, -INFINITY, 0, 16777215, 0, 0},
    };
    for (const case_& c : cases) {
        dBodySetPosition(rider->frame, c.x, c.y, c.z);
        packed_rider_state s = pack();
        EXPECT_EQ(field_value(s, fields[frame_x]), c.nx) << c.x;
        EXPECT_EQ(field_value(s, fields[frame_y]), c.ny) << c.y;
        EXPECT_EQ(field_value(s, fields[frame_z]), c.nz) << c.z;
    }
    // The far corner has to come back exactly, so the largest number stands for the full width and
    // not for one step less.
    dBodySetPosition(rider->frame, w, -10 + w, w);
    packed_rider_state s = pack();
    unpack_rider_state(rider, &s, 5);
    const dReal* p = dBodyGetPosition(rider->frame);
    EXPECT_EQ(p[0], w);
    EXPECT_EQ(p[1], -10 + w);
    EXPECT_EQ(p[2], w);
}

TEST_F(packed_state_test, without_terrain_every_position_packs_to_zero)
{
    // With no terrain there is no box to scale by, so the position fields have to become 0
    // although the bike is still at its place in the air.
    active_terrain = nullptr;
    packed_rider_state s = pack();
    for (int i = frame_x; i <= frame_z; i++)
        EXPECT_EQ(field_value(s, fields[i]), 0);
}

TEST_F(packed_state_test, near_zero_quaternions_unpack_to_a_finite_rotation)
{
    packed_rider_state s = pack();
    // Two bytes cover -1 to 1 and zero falls between these two numbers: 32767 unpacks to about
    // -0.000015 and 32768 to +0.000015. A quaternion made of them is nearly zero in length, and
    // ODE needs a unit one.
    const unsigned middles[] = {32767, 32768};
    for (unsigned m : middles) {
        for (int i = 0; i < 4; i++)
            set_field(s, 9 + 2 * i, 2, m);
        for (int i = 0; i < 4; i++)
            set_field(s, 26 + 2 * i, 2, m);
        unpack_rider_state(rider, &s, 5);
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        for (dBodyID body : bodies) {
            const dReal* q = dBodyGetQuaternion(body);
            const dReal* p = dBodyGetPosition(body);
            // This is the squared length, which is 1 exactly when the length is.
            double length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
            EXPECT_NEAR(length, 1, 1e-9);
            for (int i = 0; i < 3; i++)
                EXPECT_TRUE(std::isfinite(p[i]));
        }
    }
    // A true zero quaternion cannot be scaled to unit length, so the body has to get the identity
    // instead.
    dQuaternion zero = {0, 0, 0, 0};
    set_body_quaternion(rider->frame, zero);
    const dReal* q = dBodyGetQuaternion(rider->frame);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 0);
}

TEST_F(packed_state_test, a_thrown_rider_packs_at_sixteen_feet)
{
    const dReal* f = dBodyGetPosition(rider->frame);
    dReal frame[3] = {f[0], f[1], f[2]};
    dBodySetPosition(rider->rider, frame[0] + 40, frame[1] - 30, frame[2] + 3);
    packed_rider_state s = pack();
    // The rider's offset from the frame covers -16 to 16 ft in two bytes. The 40 ft offset stops
    // at the top and the -30 ft one at the bottom, while 3 ft gives 19 / 32 * 65535, cut to 38911.
    EXPECT_EQ(field_value(s, fields[rider_dx]), 65535);
    EXPECT_EQ(field_value(s, fields[rider_dy]), 0);
    EXPECT_EQ(field_value(s, fields[rider_dz]), int((3 + 16) * (1 / 32.0f) * 65535.0f));
    unpack_rider_state(rider, &s, 5);
    const dReal* r = dBodyGetPosition(rider->rider);
    f = dBodyGetPosition(rider->frame);
    EXPECT_NEAR(r[0] - f[0], 16, 1e-5);
    EXPECT_NEAR(r[1] - f[1], -16, 1e-5);
    // One step of the offset is 32 / 65535, about 0.0005 ft, so an offset within the range comes
    // back to a thousandth.
    EXPECT_NEAR(r[2] - f[2], 3, 1e-3);
}

TEST_F(packed_state_test, swingarm_bit_is_set_and_fork_bit_clear_for_every_joint_value)
{
    packed_rider_state s = pack();
    EXPECT_EQ(s.bytes[18], 255); // at rest: both fully extended
    EXPECT_EQ(s.bytes[19], 254);
    for (int n = 0; n < 256; n++) {
        // Both joints get the same number, odd and even alike, so each of them also meets inputs
        // whose low bit is the wrong way round for it.
        s.bytes[18] = (unsigned char)n;
        s.bytes[19] = (unsigned char)n;
        apply_rider_state(rider, &s, &s, &s, 1, 5);
        packed_rider_state again = pack();
        // The low bit is a fixed mark, not part of the joint's value: set in the swingarm byte,
        // clear in the fork byte, whatever was read.
        EXPECT_EQ(again.bytes[18] & 1, 1) << n;
        EXPECT_EQ(again.bytes[19] & 1, 0) << n;
        // Forcing the low bit alike on both sides leaves values that move in twos, so a difference
        // of 2 is a single step of the joint.
        EXPECT_LE(std::abs((again.bytes[18] | 1) - (n | 1)), 2) << n;
        EXPECT_LE(std::abs((again.bytes[19] & ~1) - (n & ~1)), 2) << n;
    }
}

TEST_F(packed_state_test, gear_byte_carries_gear_dab_throttle_or_bail)
{
    const float nan = std::nanf("");
    // Without a bail the low three bits are the gear, the next bit is the dab and the high four
    // are the throttle in fifteenths: gear 3 with throttle 0.999 is 14 * 16 + 3 = 0xe3. A low part
    // of 7 marks a bail, and the high bits then hold its timer. At 127 that is 1890 / 127, cut to
    // 14. The largest int has to give the same byte as 128, so the timer must not wrap when
    // multiplied by 15.
    struct case_ {
        int bail_timer, gear;
        float dab_level, throttle;
        int expected;
    } cases[] = {
        {0, 3, 0, 0.999f, 0xe3}, // throttle truncated to 14
        {0, 9, 0.1f, 1, 0xfe},   // gear above 6 packs as 6
        {0, -2, 0, -1, 0x00},
        {0, 2, 0, nan, 0x02},
        {-5, 1, 0, 2, 0xf1}, // a negative timer is no bail
        {1, 3, 1, 1, 0x07},  // bail: nibble (15 t - 15) / 127
        {127, 3, 1, 1, 0xe7},
        {128, 3, 1, 1, 0xf7},
        {600, 3, 1, 1, 0xf7},
        {2147483647, 0, 0, 0, 0xf7},
    };
    for (const case_& c : cases) {
        rider->bail_timer = c.bail_timer;
        rider->gear = c.gear;
        rider->dab_level = c.dab_level;
        rider->throttle = c.throttle;
        EXPECT_EQ(pack().bytes[36], c.expected) << c.bail_timer << " " << c.gear;
    }
}

TEST_F(packed_state_test, gear_byte_unpacks_to_bail_timer_gear_and_throttle)
{
    packed_rider_state s = pack();
    // In a bail the high four bits n give a timer of 1 + 127 * n / 15, so 0 becomes 1 and 15
    // becomes 128. Such a byte has no room for a gear or throttle: the rider keeps the gear it had
    // and the throttle is 0.
    struct case_ {
        int byte;
        int bail_timer, gear;
        float throttle;
    } cases[] = {
        {0x07, 1, 2, 0},
        {0xf7, 128, 2, 0},
        {0xe3, 0, 3, 14 / 15.0f},
        {0x16, 0, 4, 1 / 15.0f}, // crf450 has five gears: 6 is 5, which it lacks, so 4
        {0xf0, 0, 0, 1},
    };
    for (const case_& c : cases) {
        // Gear 2 is set before each case so that the bail cases can show it was kept.
        rider->gear = 2;
        s.bytes[36] = (unsigned char)c.byte;
        unpack_rider_state(rider, &s, 5);
        EXPECT_EQ(rider->bail_timer, c.bail_timer) << c.byte;
        EXPECT_EQ(rider->gear, c.gear) << c.byte;
        EXPECT_FLOAT_EQ(rider->throttle, c.throttle) << c.byte;
    }
}

TEST_F(packed_state_test, a_bail_detaches_the_rider_and_its_end_reattaches_it_in_place)
{
    packed_rider_state s = pack();
    s.bytes[36] = 0xf7;
    unpack_rider_state(rider, &s, 5);
    // ODE reports null for both bodies of a detached joint, so nothing ties the rider to the frame
    // during the bail.
    EXPECT_EQ(dJointGetBody(rider->rider_joint, 0), nullptr);
    EXPECT_EQ(dJointGetBody(rider->rider_joint, 1), nullptr);

    // The rider lies 3 ft beside the bike when the bail ends; it stays there, held by the joint.
    const dReal* f = dBodyGetPosition(rider->frame);
    dBodySetPosition(rider->rider, f[0] + 3, f[1], f[2]);
    packed_rider_state lying = pack();
    // The byte now says gear 2 and no bail, while the rest of the state still has the rider lying
    // beside the bike.
    lying.bytes[36] = 0x02;
    unpack_rider_state(rider, &lying, 5);
    EXPECT_EQ(rider->bail_timer, 0);
    EXPECT_EQ(dJointGetBody(rider->rider_joint, 0), rider->rider);
    EXPECT_EQ(dJointGetBody(rider->rider_joint, 1), rider->frame);
    const dReal* r = dBodyGetPosition(rider->rider);
    EXPECT_NEAR(r[0] - f[0], 3, 1e-3);

    // Its geometry is the seat's: back at the seat, the joint holds the rider still.
    packed_rider_state seated = pack();
    // Moving the rider to the seat by hand and stepping shows where the joint pulls. Had it been
    // attached with the 3 ft offset as its rest position, it would drag the rider off the seat
    // again.
    seat_rider(rider);
    for (int t = 0; t < 64; t++)
        dWorldStep(physics_world, tick_length);
    dVector3 rest;
    const float* rc = rider->bike.rider_centre;
    const float* fc = rider->bike.frame_centre;
    // The seat point is worked out from the frame after the steps, so the bike may have moved
    // meanwhile; what counts is the rider's place relative to it.
    dBodyGetRelPointPos(rider->frame, rc[0] - fc[0], rc[1] - fc[1], rc[2] - fc[2], rest);
    r = dBodyGetPosition(rider->rider);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(r[i], rest[i], 1e-3) << i;
    (void)seated;
}

TEST_F(packed_state_test, engine_speed_packs_up_to_32768_rpm)
{
    // The rider holds radians per second while the packed range is 0 to 32768 rpm. Half of that,
    // 16384 rpm, is 32767.5 and is cut to 32767; 5000 rad/s is over 47000 rpm and stops at the
    // top; negative speeds and NaN become 0.
    struct case_ {
        float rad_s;
        int expected;
    } cases[] = {{0, 0}, {-50, 0}, {std::nanf(""), 0}, {5000, 65535}, {1e30f, 65535},
        {float(16384 * 0.10471975511965977), 32767}};
    for (const case_& c : cases) {
        rider->engine_speed = c.rad_s;
        EXPECT_EQ(field_value(pack(), fields[engine]), c.expected) << c.rad_s;
    }
    packed_rider_state s = pack();
    set_field(s, 37, 2, 65535);
    unpack_rider_state(rider, &s, 5);
    // The factor is 60 / (2 * pi), from radians per second to rpm.
    EXPECT_NEAR(rider->engine_speed * 9.549296585513721, 32768, 0.01);
}

TEST_F(packed_state_test, version_4_seats_the_rider_on_its_slide)
{
    packed_rider_state s = pack();
    const bike_info& b = rider->bike;
    // Version 4 has one byte for the rider's place: 0 and 255 are the two ends of its slide,
    // measured from rider_centre along the slide direction.
    struct case_ {
        int slide;
        float along;
    } cases[] = {{0, b.rider_slide_range[0]}, {255, b.rider_slide_range[1]}};
    for (const case_& c : cases) {
        s.bytes[20] = (unsigned char)c.slide;
        s.bytes[21] = 127;  // front axle
        s.bytes[22] = 127;  // rear axle
        // In version 4 the gear byte is at 23, right after the axles, and not at 36.
        s.bytes[23] = 0x31; // gear 1, throttle 3/15
        set_field(s, 24, 2, 0);
        unpack_rider_state(rider, &s, packed_state_v4);
        double d[3] = {
            b.rider_slide_direction[0], b.rider_slide_direction[1], b.rider_slide_direction[2]};
        // The direction may have any length, so it is scaled to one before the distance along it
        // is applied.
        double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        dVector3 expected;
        dBodyGetRelPointPos(rider->frame,
            b.rider_centre[0] + c.along * d[0] / length - b.frame_centre[0],
            b.rider_centre[1] + c.along * d[1] / length - b.frame_centre[1],
            b.rider_centre[2] + c.along * d[2] / length - b.frame_centre[2], expected);
        const dReal* r = dBodyGetPosition(rider->rider);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(r[i], expected[i], 1e-5) << c.slide;
        const dReal* rr = dBodyGetRotation(rider->rider);
        const dReal* fr = dBodyGetRotation(rider->frame);
        // ODE stores a rotation as three rows of four, hence 12 values. They have to match
        // exactly, because in version 4 the rider just takes over the frame's rotation.
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(rr[i], fr[i]);
        EXPECT_EQ(rider->gear, 1);
        EXPECT_FLOAT_EQ(rider->throttle, 3 / 15.0f);
        EXPECT_EQ(rider->engine_speed, 0);
    }
}

TEST_F(packed_state_test, equal_states_set_every_velocity_to_zero)
{
    shake(3, 60);
    packed_rider_state s = pack();
    // Zero ticks is included because the velocity is a difference divided by time, and 0 / 0 would
    // give NaN.
    for (int ticks : {0, 1, 8}) {
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        for (dBodyID body : bodies) {
            // Each body is given a motion first, so a velocity that was left unwritten cannot pass
            // for zero.
            dBodySetLinearVel(body, 1, 2, 3);
            dBodySetAngularVel(body, 4, 5, 6);
        }
        apply_rider_state(rider, &s, &s, &s, ticks, 5);
        for (dBodyID body : bodies) {
            const dReal* v = dBodyGetLinearVel(body);
            const dReal* w = dBodyGetAngularVel(body);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(v[i], 0) << ticks;
                EXPECT_EQ(w[i], 0) << ticks;
            }
        }
    }
}

TEST_F(packed_state_test, velocities_come_from_older_to_newer_over_the_ticks)
{
    packed_rider_state older = pack();
    move_rider(rider, 1, 0.5f, 0);
    // At about 280 ft from the origin a turn of 0.1 radians carries the bike some 28 ft, so the
    // linear velocity has to include that as well as the straight move.
    rotate_rider(rider, 0, 1, 0, 0.1f); // about the origin: a far move as well as a turn
    packed_rider_state newer = pack();
    const dReal* a = dBodyGetPosition(rider->frame);
    // ODE returns a pointer to the body's live position, so the numbers are copied before the
    // rider is placed again.
    dReal after[3] = {a[0], a[1], a[2]};
    unpack_rider_state(rider, &older, 5);
    const dReal* b = dBodyGetPosition(rider->frame);
    dReal before[3] = {b[0], b[1], b[2]};
    for (int ticks : {0, 1, 4}) {
        // Zero ticks counts as one. The tolerances below are divided by the same time, since a
        // fixed error in position grows as the interval shrinks.
        double seconds = (ticks > 1 ? ticks : 1) * tick_length;
        apply_rider_state(rider, &older, &older, &newer, ticks, 5);
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        const dReal* v = dBodyGetLinearVel(rider->frame);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(v[i], (after[i] - before[i]) / seconds, 0.002 / seconds) << ticks;
        // The bike turned as one piece, so each body has the same angular velocity, even those
        // that hardly moved relative to the frame.
        for (dBodyID body : bodies) {
            const dReal* w = dBodyGetAngularVel(body);
            EXPECT_NEAR(w[0], 0, 0.002 / seconds);
            EXPECT_NEAR(w[1], 0.1 / seconds, 0.002 / seconds);
            EXPECT_NEAR(w[2], 0, 0.002 / seconds);
        }
        // The pose is the target's, not the newer state's.
        const dReal* p = dBodyGetPosition(rider->frame);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(p[i], before[i], 1e-4);
    }
}

TEST_F(packed_state_test, placing_refreshes_the_recent_rider_velocities)
{
    packed_rider_state older = pack();
    move_rider(rider, 2, 0, 0);
    packed_rider_state newer = pack();
    // A value far from the expected one marks each kept velocity, so one that was not refreshed
    // stands out.
    for (auto& recent : rider->rider_velocities)
        recent[0] = recent[1] = recent[2] = -500;
    apply_rider_state(rider, &newer, &older, &newer, 4, 5);
    const dReal* v = dBodyGetLinearVel(rider->rider);
    // The rider moved 2 ft in 4 ticks of 1/128 s, which is 64 ft/s.
    EXPECT_NEAR(v[0], 64, 0.01);
    for (auto& recent : rider->rider_velocities)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(recent[i], float(v[i]));
}

// A replayed rider at 60 ft/s seeks to a standing state: its step must not take the jump in
// velocity for a crash. Kept velocities from before the seek would make it one.
TEST_F(packed_state_test, a_seek_to_a_standing_state_starts_no_bail)
{
    // The second pass puts the old velocities back on purpose. It shows that this jump really
    // would start a bail, so the first pass does not succeed merely because the jump was too
    // small.
    for (bool stale : {false, true}) {
        reset_rider_state(rider);
        move_rider(rider, 200, 100, 200);
        packed_rider_state older = pack(), newer;
        for (int t = 0; t < 16; t++) {
            // Moving 60 ft/s times one tick, about 0.47 ft, makes each pair of neighbouring states
            // yield a steady 60 ft/s.
            move_rider(rider, 0, 0, -60 * float(tick_length));
            newer = pack();
            apply_rider_state(rider, &newer, &older, &newer, 1, 5);
            dWorldStep(physics_world, tick_length);
            // Contact joints are good for a single world step, so the group is emptied after it
            // and before the rider's own step.
            dJointGroupEmpty(contact_joint_group);
            step_rider(rider);
            race_tick++;
            older = newer;
        }
        // The ride itself must not have started a bail, or the check at the end would say nothing
        // about the seek.
        ASSERT_EQ(rider->bail_timer, 0);
        float kept[4][3];
        memcpy(kept, rider->rider_velocities, sizeof(kept));

        move_rider(rider, -100, -50, 0);
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        for (dBodyID body : bodies)
            dBodySetLinearVel(body, 0, 0, 0);
        packed_rider_state standing = pack();
        // With target, older and newer the same, the velocities become zero, and the kept ones
        // have to follow them here, before step_rider compares them.
        apply_rider_state(rider, &standing, &standing, &standing, 1, 5);
        if (stale)
            memcpy(rider->rider_velocities, kept, sizeof(kept));
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
        step_rider(rider);
        race_tick++;
        EXPECT_EQ(rider->bail_timer > 0, stale);
    }
}

TEST_F(packed_state_test, a_sunk_rear_wheel_is_lifted_onto_the_ground)
{
    const float r = rider->rear_contact.torus_radius;
    // A negative sink puts the point above the ground. Down to a gap of 0.01 ft the bike has to be
    // left exactly where it was.
    struct case_ {
        float tilt; // the frame pitched, so its down axis is not the world's
        float sink; // how far the point under the rear wheel is below the ground
        bool lifted;
    } cases[] = {{0, 0.5f, true}, {0.3f, 2, true}, {0, -0.5f, false}, {-0.2f, -0.01f, false}};
    for (const case_& c : cases) {
        reset_rider_state(rider);
        rotate_rider(rider, 1, 0, 0, c.tilt);
        dVector3 down;
        // The wheel's lowest point is taken one radius along the frame's down axis, so it tilts
        // with the frame instead of staying straight under the hub.
        dBodyVectorToWorld(rider->frame, 0, -r, 0, down);
        const dReal* w = dBodyGetPosition(rider->rear_wheel);
        // The height is chosen so that this point ends at y = -sink. The move of 100 in x and z
        // leads to the flat part, where the ground is 0.
        move_rider(rider, 100, float(-(w[1] + down[1]) - c.sink), 100);
        packed_rider_state s = pack();
        unpack_rider_state(rider, &s, 5);
        w = dBodyGetPosition(rider->rear_wheel);
        dBodyVectorToWorld(rider->frame, 0, -r, 0, down);
        // This is measured after a plain unpack, so rounding in the packed position is already in
        // it and the comparison below can be exact.
        double before = w[1] + down[1];
        apply_rider_state(rider, &s, &s, &s, 1, 5);
        w = dBodyGetPosition(rider->rear_wheel);
        dBodyVectorToWorld(rider->frame, 0, -r, 0, down);
        double point = w[1] + down[1];
        if (c.lifted)
            EXPECT_NEAR(point, 0, 1e-9) << c.tilt;
        else
            EXPECT_EQ(point, before) << c.tilt;
    }
}

TEST_F(packed_state_test, dabbing_and_bailing_targets_raise_the_dab_level)
{
    packed_rider_state s = pack();
    // A set dab bit, as in 0x0a, or a bail, as in 0x07, raises the level by 1/16 here: 0.5 becomes
    // 0.5625. Gear 2 alone leaves it as it was, and from 0.99 the step stops at 1.
    struct case_ {
        int gear_byte;
        float expected;
    } cases[] = {{0x02, 0.5f}, {0x0a, 0.5625f}, {0x07, 0.5625f}, {0x0b, 1}};
    for (const case_& c : cases) {
        rider->dab_level = c.gear_byte == 0x0b ? 0.99f : 0.5f;
        s.bytes[36] = (unsigned char)c.gear_byte;
        apply_rider_state(rider, &s, &s, &s, 1, 5);
        EXPECT_FLOAT_EQ(rider->dab_level, c.expected) << c.gear_byte;
    }
}

TEST_F(packed_state_test, a_bail_seen_starting_puts_the_crash_points_at_the_feet)
{
    packed_rider_state older = pack();
    move_rider(rider, 0, 0, -1);
    // The timer packs as its cap, so it comes back as 128 and not as 300.
    rider->bail_timer = 300;
    packed_rider_state bailing = pack();
    // The rider is put back to before the bail, riding and with no dab, because the crash points
    // are set when a state turns a riding rider into a bailing one.
    rider->bail_timer = 0;
    unpack_rider_state(rider, &older, 5);
    rider->dab_level = 0;
    for (crash_point& p : rider->crash_points)
        for (int i = 0; i < 3; i++)
            p.position[i] = p.velocity[i] = -1000;

    apply_rider_state(rider, &bailing, &older, &bailing, 4, 5);
    EXPECT_EQ(rider->bail_timer, 128);
    EXPECT_EQ(dJointGetBody(rider->rider_joint, 0), nullptr);
    // The feet as they were before the bail, and before the bail raised the dab level.
    float feet[2][3];
    // compute_limb_targets reads both the timer and the dab level, so they are cleared to ask
    // where the feet would be while riding, then restored so that the second apply below finds the
    // bail running.
    rider->bail_timer = 0;
    float dab = rider->dab_level;
    rider->dab_level = 0;
    compute_limb_targets(rider, feet[0], nullptr, feet[1], nullptr);
    rider->bail_timer = 128;
    rider->dab_level = dab;
    for (int f = 0; f < 2; f++) {
        const crash_point& p = rider->crash_points[f];
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(p.position[i], feet[f][i]) << f << i;
        EXPECT_NEAR(p.velocity[2], -32, 0.01); // the rider body's 1 ft in 4 ticks
    }

    // Once the bail runs, later states leave the crash points to the step.
    for (crash_point& p : rider->crash_points)
        p.position[0] = 7;
    // The rider is already bailing, so this apply must not set the points again; the 7 written
    // above would be lost.
    apply_rider_state(rider, &bailing, &bailing, &bailing, 4, 5);
    for (crash_point& p : rider->crash_points)
        EXPECT_EQ(p.position[0], 7);
}

TEST_F(packed_state_test, rotate_rider_replaces_every_rotation_and_turns_positions)
{
    shake(5, 50);
    dBodyID bodies[rider_body_count];
    get_rider_bodies(rider, bodies);
    dReal before[rider_body_count][3];
    for (int b = 0; b < rider_body_count; b++)
        for (int i = 0; i < 3; i++)
            before[b][i] = float(dBodyGetPosition(bodies[b])[i]);
    const float angle = 1.25f;
    rotate_rider(rider, 0, 2, 0, angle); // the axis need not be unit length
    // The shaken bodies had different rotations, yet all have to end with this same matrix: the
    // turn replaces what they had and is not added to it.
    dMatrix3 expected;
    dRFromAxisAndAngle(expected, 0, 1, 0, angle);
    for (int b = 0; b < rider_body_count; b++) {
        const dReal* r = dBodyGetRotation(bodies[b]);
        for (int i = 0; i < 12; i++)
            EXPECT_NEAR(r[i], expected[i], 1e-12) << b;
        const dReal* p = dBodyGetPosition(bodies[b]);
        double c = std::cos(double(angle)), s = std::sin(double(angle));
        // A turn about y mixes x and z and leaves the height alone. Positions turn about the world
        // origin, not about the bike.
        EXPECT_NEAR(p[0], c * before[b][0] + s * before[b][2], 1e-9);
        EXPECT_NEAR(p[1], before[b][1], 1e-9);
        EXPECT_NEAR(p[2], -s * before[b][0] + c * before[b][2], 1e-9);
    }
}

// Gives the quaternion in ODE's order, w first, with the sine and cosine of half the angle. The
// axis may have any length but zero, as it is divided by that length.
void quaternion_from(const double axis[3], double angle, double q[4])
{
    double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    q[0] = std::cos(angle / 2);
    for (int i = 0; i < 3; i++)
        q[i + 1] = std::sin(angle / 2) * axis[i] / length;
}

// a x b in w, x, y, z order.
void quaternion_product(const double a[4], const double b[4], double out[4])
{
    // The order of the factors matters: the product turns by b first and then by a.
    out[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    out[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    out[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    out[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
}

TEST(angular_velocity_between, known_turns_give_axis_times_angle_per_tick)
{
    // The angles run from a thousandth of a radian to 3.1, just under half a turn. Past half a
    // turn the same two orientations are joined by a shorter turn the other way, so a larger angle
    // could not be recovered.
    struct case_ {
        double axis[3];
        double angle;
    } cases[] = {
        {{1, 0, 0}, 0.01},
        {{0, 1, 0}, 0.3},
        {{0, 0, 1}, -0.7},
        {{1, 2, 3}, 1.0},
        {{-2, 0.5, 1}, 2.5},
        {{0, 0, 1}, 3.1},
        {{0.3, -1, 0.2}, 1e-3},
    };
    // Starting from a tilted orientation tells world axes from the body's own; from the identity
    // both would give the same answer.
    const double start_axis[3] = {0.4, 1, -0.3};
    double start[4];
    quaternion_from(start_axis, 0.8, start);
    for (const case_& c : cases) {
        double turn[4], end[4];
        quaternion_from(c.axis, c.angle, turn);
        quaternion_product(turn, start, end); // a turn in world axes
        float old_q[4], new_q[4], out[3];
        for (int i = 0; i < 4; i++) {
            old_q[i] = float(start[i]);
            new_q[i] = float(end[i]);
        }
        angular_velocity_between(old_q, new_q, out);
        double length =
            std::sqrt(c.axis[0] * c.axis[0] + c.axis[1] * c.axis[1] + c.axis[2] * c.axis[2]);
        // The fixed part allows for float quaternions and the second part grows with the angle.
        // Both are divided by the tick because the result is a rate per second.
        double tolerance = 2e-4 / tick_length + std::fabs(c.angle) * 1e-4 / tick_length;
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(out[i], c.axis[i] / length * c.angle / tick_length, tolerance)
                << c.angle << " " << i;
        // The same orientation written as -q is no turn at all.
        float negated[4];
        // A quaternion and its negative describe the same orientation. Without a choice of sign
        // the difference would look like a full turn within one tick.
        for (int i = 0; i < 4; i++)
            negated[i] = -new_q[i];
        float none[3];
        angular_velocity_between(new_q, negated, none);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(none[i], 0);
    }
}

TEST(angular_velocity_between, no_turn_is_exactly_zero)
{
    const float same[4] = {0.5f, 0.5f, -0.5f, 0.5f};
    // The output starts at 9 so that the zeros have to be written by the call.
    float out[3] = {9, 9, 9};
    angular_velocity_between(same, same, out);
    for (float v : out)
        EXPECT_EQ(v, 0);
}

} // namespace
