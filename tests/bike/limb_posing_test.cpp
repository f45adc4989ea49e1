// The rider's limbs: two-bone solutions, foot targets on the pegs, dabbing and after a bail,
// and the bones built from them.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <random>

#include "bike/body_frame.h"
#include "bike/limb_posing.h"
#include "bike/rider_state.h"
#include "support/rider_fixture.h"
#include "terrain/terrain_data.h"

namespace {

float distance(const float a[3], const float b[3])
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Takes a point in the body's own axes, measured from its centre of mass, to world space. ODE
// answers in dReal, which is narrowed to the float the limb code uses.
void world_of(dBodyID body, const float p[3], float out[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
    for (int i = 0; i < 3; i++)
        out[i] = (float)w[i];
}

class limb_posing_test : public one_rider_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        make_ground(5, 2.0f);
        // The heights rise with the first index, so a foot's ground height depends on where it
        // lands, and a target that used the height under another point would show up.
        ground->set_heights([](int i, int) { return 0.1f * i; });
        make_rider("1");
        move_rider(rider, 60, 6, 60);
    }
};

} // namespace

TEST(two_bone_ik, JointKeepsBothBoneLengthsAndBendsTowardsThePole)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
    for (int n = 0; n < 200; n++) {
        float root[3] = {spread(random), spread(random), spread(random)};
        // The spread of -2 to 2 is scaled by a quarter, so both bones are between 0.5 and 1.5
        // long.
        float a = 1.0f + 0.25f * spread(random), b = 1.0f + 0.25f * spread(random);
        float dir[3] = {spread(random), spread(random), spread(random)};
        float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // The reach steps through ten distances at which the two bones can form a triangle. With a
        // = b = 1 it runs from 0.05 to 0.05 + 1.8 * 0.9 = 1.67, short of the 0.95 * 2 = 1.9 at
        // which the solver starts to pull targets in. Beyond that limit the second length check
        // would fail.
        float reach = fabsf(a - b) + 0.05f + (0.9f * (a + b) - fabsf(a - b)) * (n % 10) / 10.0f;
        float target[3], pole[3], joint[3];
        for (int i = 0; i < 3; i++) {
            target[i] = root[i] + dir[i] / length * reach;
            pole[i] = root[i] + spread(random);
        }
        solve_two_bone_ik(joint, root, a, target, b, pole);
        EXPECT_NEAR(distance(joint, root), a, 1e-4f);
        EXPECT_NEAR(distance(joint, target), b, 1e-4f);
        // The joint lies on the pole's side of the root-target line.
        float d[3], p[3], j[3];
        for (int i = 0; i < 3; i++) {
            d[i] = target[i] - root[i];
            p[i] = pole[i] - root[i];
            j[i] = joint[i] - root[i];
        }
        float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // pd and jd say how far along the root-target line the pole and the joint lie, as
        // fractions of d. Taking d times that fraction away leaves the parts square to the line,
        // and their dot product is negative if they point to opposite sides.
        float pd = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / dd;
        float jd = (j[0] * d[0] + j[1] * d[1] + j[2] * d[2]) / dd;
        float side = 0;
        for (int i = 0; i < 3; i++)
            side += (p[i] - d[i] * pd) * (j[i] - d[i] * jd);
        // Zero has to pass as well, since a pole on the line itself favours no side.
        EXPECT_GE(side, 0.0f);
    }
}

TEST(two_bone_ik, TargetsOutOfReachStayAtTheSlightlyBentLimit)
{
    float root[3] = {1, 2, 3}, pole[3] = {1, 3, 3};
    // The limit is 95% of the summed lengths: 0.95 * (1 + 1.5) = 2.375 from the root. The other
    // target is 9 away and has to be treated as if it lay at 2.375 in the same direction, giving
    // the same joint.
    float at_limit[3] = {1 + 0.95f * 2.5f, 2, 3}, beyond[3] = {1 + 9, 2, 3};
    float j1[3], j2[3];
    solve_two_bone_ik(j1, root, 1.0f, at_limit, 1.5f, pole);
    solve_two_bone_ik(j2, root, 1.0f, beyond, 1.5f, pole);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(j1[i], j2[i]);
    // The pole is straight above the root, so the slight bend that remains has to go upwards.
    EXPECT_GT(j1[1], 2.0f);

    // The joint may be written over the pole; a target on the root stays finite.
    solve_two_bone_ik(pole, root, 1.0f, at_limit, 1.5f, pole);
    // j1 was solved from the untouched pole. Equality here means the solver has finished reading
    // the pole before it writes the joint.
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(pole[i], j1[i]);
    float joint[3];
    // Root, target and pole coincide, so neither the reach nor the bend has a direction to
    // normalise.
    solve_two_bone_ik(joint, root, 1.0f, root, 1.5f, root);
    for (float v : joint)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(limb_posing_test, RidingFeetStandOnThePegs)
{
    dMatrix3 lean;
    // With the frame turned, its axes differ from the world's, and a peg offset added without
    // rotation would miss the expected point.
    dRFromAxisAndAngle(lean, 0, 0, 1, 0.3);
    dBodySetRotation(rider->frame, lean);
    // The weights start at 7 so that the zeros expected below can only have been written by the
    // call.
    float left[3], right[3], wl = 7, wr = 7, pegs[2][3];
    compute_limb_targets(rider, left, &wl, right, &wr);
    world_of(rider->frame, rider->bike.footpegs[0], pegs[0]);
    world_of(rider->frame, rider->bike.footpegs[1], pegs[1]);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(left[i], pegs[0][i]);
        EXPECT_FLOAT_EQ(right[i], pegs[1][i]);
    }
    // Weight 0 goes with a foot on its peg; a foot wholly on the ground or in a bail gets 1.
    EXPECT_EQ(wl, 0.0f);
    EXPECT_EQ(wr, 0.0f);
    // Null weights are skipped.
    compute_limb_targets(rider, left, nullptr, right, nullptr);
    EXPECT_FLOAT_EQ(left[0], pegs[0][0]);
}

TEST_F(limb_posing_test, BailRaisesTheFeetThenHandsThemToTheCrashPoints)
{
    // Different x values for the two crash points make a swap of left and right visible.
    rider->crash_points[0].position[0] = 10;
    rider->crash_points[1].position[0] = 20;
    const float* peg = rider->bike.footpegs[0];
    // The expected values follow the timer t: rise is 1.75 * t / 64 up to 1.75, back is t / 96 up
    // to 1, spread is (t - 64) / 128 from 0 to 0.5, and blend is 2 * (t - 64) / 128 from 1 / 128
    // to 1. At t = 96 that is 1.75, 1, 32 / 128 = 0.25 and 64 / 128.
    struct {
        int timer;
        float rise, back, spread, blend;
    } cases[] = {
        {64, 1.75f, 0.6666667f, 0, 1 / 128.0f},
        {32, 1.75f * 0.5f, 0.3333333f, 0, 1 / 128.0f},
        {96, 1.75f, 1, 0.25f, 64 / 128.0f},
        {128, 1.75f, 1, 0.5f, 1},
        {600, 1.75f, 1, 0.5f, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.timer);
        rider->bail_timer = c.timer;
        rider->dab_level = 1; // no dab while the bail is under way
        // The raised point is built in the frame's axes and only then taken to the world, so it
        // tips over with the bike. Spread is subtracted because this is the left foot.
        float raised[3] = {peg[0] - c.spread, peg[1] + c.rise, peg[2] + c.back}, world[3];
        world_of(rider->frame, raised, world);
        float left[3], right[3], wl, wr;
        compute_limb_targets(rider, left, &wl, right, &wr);
        if (c.timer < 128) {
            rider->dab_level = 0;
            float no_dab[3];
            compute_limb_targets(rider, no_dab, nullptr, right, nullptr);
            // The dab still acts until the feet reach the crash points.
            EXPECT_NE(left[1], no_dab[1]);
        }
        rider->dab_level = 0;
        compute_limb_targets(rider, left, &wl, right, &wr);
        const float* crash = rider->crash_points[0].position;
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(left[i], world[i] + (crash[i] - world[i]) * c.blend, 1e-4f) << i;
        // A bail gives full weight even with the dab level at 0.
        EXPECT_EQ(wl, 1.0f);
        EXPECT_EQ(wr, 1.0f);
    }
    // From 128 on the blend is complete, so the feet have to equal the crash points exactly, with
    // no rounding left over from the raised position.
    rider->bail_timer = 128;
    float left[3], right[3];
    compute_limb_targets(rider, left, nullptr, right, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(left[i], rider->crash_points[0].position[i]);
        EXPECT_EQ(right[i], rider->crash_points[1].position[i]);
    }
}

// Standing upright and still, each dabbing foot goes half a hip width outside its hip, just
// above the ground; leaning, only the foot on the low side goes down.
TEST_F(limb_posing_test, DabPutsAFootDownBesideTheHip)
{
    rider->dab_level = 1;
    float hips[2][3];
    world_of(rider->rider, rider->bike.hips[0], hips[0]);
    world_of(rider->rider, rider->bike.hips[1], hips[1]);
    float left[3], right[3], wl, wr;
    compute_limb_targets(rider, left, &wl, right, &wr);
    // The rider is unrotated here, so the hips differ along x alone and this difference is the
    // whole hip width. The left hip has the smaller x.
    float width = hips[1][0] - hips[0][0];
    EXPECT_FLOAT_EQ(left[0], hips[0][0] - 0.5f * width);
    EXPECT_FLOAT_EQ(right[0], hips[1][0] + 0.5f * width);
    EXPECT_FLOAT_EQ(left[2], hips[0][2]);
    // Each foot takes the height under its own x and z, not under the bike, plus a clearance of
    // 0.125.
    EXPECT_NEAR(left[1], terrain_height_at(active_terrain, left[0], left[2]) + 0.125f, 1e-5f);
    EXPECT_NEAR(right[1], terrain_height_at(active_terrain, right[0], right[2]) + 0.125f, 1e-5f);
    EXPECT_EQ(wl, 1.0f);
    EXPECT_EQ(wr, 1.0f);

    // Half way: half way between peg and ground point.
    rider->dab_level = 0.5f;
    float half[3], peg[3];
    compute_limb_targets(rider, half, &wl, right, nullptr);
    world_of(rider->frame, rider->bike.footpegs[0], peg);
    // For a partial dab the weight equals the dab level, and the target moves in a straight line
    // from peg to ground point.
    EXPECT_FLOAT_EQ(wl, 0.5f);
    EXPECT_NEAR(half[1], (peg[1] + left[1]) / 2, 1e-5f);

    // A lean of 0.05 radians still puts both feet down and 0.3 just one, so the switch lies
    // somewhere between them.
    struct {
        double tilt;
        bool left_down, right_down;
    } leans[] = {{0.05, true, true}, {0.3, true, false}, {-0.3, false, true}};
    rider->dab_level = 1;
    for (auto& c : leans) {
        // Turned about z by a positive angle, the bike leans to its left.
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, c.tilt);
        dBodySetRotation(rider->frame, r);
        // The sign convention is checked first; with it reversed, the expectations below would
        // name the wrong foot.
        ASSERT_NEAR(body_tilt_angle(rider->frame), c.tilt, 1e-5);
        compute_limb_targets(rider, left, &wl, right, &wr);
        EXPECT_EQ(wl, c.left_down ? 1.0f : 0.0f) << c.tilt;
        EXPECT_EQ(wr, c.right_down ? 1.0f : 0.0f) << c.tilt;
    }
}

TEST_F(limb_posing_test, BonesJoinAtElbowsAndKnees)
{
    // The two calls fill different entries of the same arrays. For each bone t holds the point
    // where it starts: shoulder or hip for an upper bone, elbow or knee for a lower one.
    float t[rider_limb_bone_count][3], r[rider_limb_bone_count][9];
    pose_rider_arms(rider, frame_of_body(rider->rider), t, r);
    pose_rider_legs(rider, frame_of_body(rider->rider), t, r);
    const bike_info& bike = rider->bike;
    // Hands are measured against the grips on the upper fork, which turns with the steering, and
    // feet against the pegs on the frame. The lengths are stored as upper arm, forearm, thigh,
    // shin, shared by left and right.
    struct {
        int upper, lower;
        float upper_length, lower_length;
        dBodyID end_body;
        const float* end;
    } limbs[] = {
        {bone_left_upper_arm, bone_left_forearm, bike.limb_lengths[0], bike.limb_lengths[1],
            rider->fork_upper, bike.grips[0]},
        {bone_right_upper_arm, bone_right_forearm, bike.limb_lengths[0], bike.limb_lengths[1],
            rider->fork_upper, bike.grips[1]},
        {bone_left_thigh, bone_left_shin, bike.limb_lengths[2], bike.limb_lengths[3], rider->frame,
            bike.footpegs[0]},
        {bone_right_thigh, bone_right_shin, bike.limb_lengths[2], bike.limb_lengths[3],
            rider->frame, bike.footpegs[1]},
    };
    for (auto& limb : limbs) {
        // The end point comes from the bike, not from the bones, so the checks below also prove
        // that the lower bone reaches its grip or peg. A limb stretched past the solver's 0.95
        // limit would stop short, which is why reach is asserted first.
        float end[3];
        world_of(limb.end_body, limb.end, end);
        // In the rest pose every hand and foot is within reach.
        ASSERT_LT(distance(t[limb.upper], end), 0.95f * (limb.upper_length + limb.lower_length));
        EXPECT_NEAR(distance(t[limb.upper], t[limb.lower]), limb.upper_length, 1e-4f);
        EXPECT_NEAR(distance(t[limb.lower], end), limb.lower_length, 1e-4f);
        // Each bone's axes are orthonormal.
        for (int bone : {limb.upper, limb.lower}) {
            const float* m = r[bone];
            for (int a = 0; a < 3; a++)
                for (int b = 0; b < 3; b++) {
                    // This is the dot product of the matrix's triples a and b: 1 when a triple
                    // meets itself, 0 for two different ones.
                    float d = m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] +
                        m[3 * a + 2] * m[3 * b + 2];
                    EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, 1e-4f) << bone << " " << a << b;
                }
        }
    }
}
