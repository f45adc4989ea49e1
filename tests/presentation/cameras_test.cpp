// The cameras' arithmetic without a window: the two rotations, the keyframe flight, the eye in
// the rider's head, the aiming of trackside and free cameras and the disc-averaged ground height.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "presentation/camera_keyframes.h"
#include "presentation/cameras.h"
#include "resources/angles.h"
#include "support/terrain_fixture.h"
#include "terrain/track_cameras.h"

namespace {

// Feeds made-up angles, keys, bodies and targets to the camera functions and compares the
// matrices, eye points and look angles that come back. Matrices are nine floats, row after row,
// and the view looks along minus the third column. Keyframes and the tracking switch are global,
// so the two fixtures put them back after each test. The aiming test runs the camera step by step
// and judges the whole recorded run, with this constant, the length of one tick in seconds,
// scaling its rate limits.
constexpr float tick = 1.0f / 128;

// Multiplies the rows with one another: a row with itself must give 1, two different rows 0.
void expect_orthonormal(const float m[9], const char* what)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            float dot = 0;
            for (int k = 0; k < 3; k++)
                dot += m[i * 3 + k] * m[j * 3 + k];
            EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-5) << what << " rows " << i << j;
        }
    // Orthonormal rows also fit a mirror image, whose determinant is -1. Only +1 makes the matrix
    // a rotation.
    float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
        m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1, 1e-5) << what;
}

// Compares entry by entry with a small tolerance, since the two matrices are often reached by
// different arithmetic, such as a quaternion against yaw and pitch.
void expect_same_matrix(const float a[9], const float b[9], const char* what)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(a[i], b[i], 1e-5) << what << " entry " << i;
}

TEST(camera_rotation_test, BothMatricesAreRotationsAndYawZeroLooksAlongPlusZ)
{
    // Includes a pitch of exactly pi/2 and a yaw of pi, the ends where a formula with a division
    // or a wrap would show.
    struct {
        float pitch, yaw;
    } angles[] = {{0, 0}, {0.3f, 1.1f}, {-1.2f, -2.9f}, {pi / 2, pi}, {0.01f, -0.5f}};
    float m[9];
    for (auto& a : angles) {
        yaw_pitch_matrix(m, a.pitch, a.yaw);
        expect_orthonormal(m, "yaw and pitch");
    }
    yaw_pitch_matrix(m, 0, 0);
    // The view looks along minus the third column.
    EXPECT_FLOAT_EQ(-m[2], 0);
    EXPECT_FLOAT_EQ(-m[5], 0);
    EXPECT_FLOAT_EQ(-m[8], 1);
    EXPECT_FLOAT_EQ(m[4], 1); // upright

    // All are of unit length, as a rotation needs: the fourth is 45 degrees about y, the last is
    // (1, 2, 3, 4) divided by the square root of 30.
    struct {
        float w, x, y, z;
    } quaternions[] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0},
        {0.9238795f, 0, 0.3826834f, 0}, {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f}};
    for (auto& q : quaternions) {
        quaternion_matrix(m, q.w, q.x, q.y, q.z);
        expect_orthonormal(m, "quaternion");
    }
    // A quarter turn about y takes x to -z.
    quaternion_matrix(m, std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);
    // Entry 6 is the third row of the first column: the z part of where the x axis ends up.
    EXPECT_NEAR(m[6], -1, 1e-6);
}

// The key list is global, so the count goes back to 0 after each test; a key left over would bend
// the views of the next one.
class keyframe_test : public testing::Test {
  protected:
    void TearDown() override { camera_keyframes.count = 0; }
    // A camera at (x, 20, 0) with the given look angles: look_state[0] is the yaw, look_state[1]
    // the pitch. All its other fields are zero.
    static track_camera looking(float x, float yaw, float pitch)
    {
        track_camera c = {};
        c.position[0] = x;
        c.position[1] = 20;
        c.look_state[0] = yaw;
        c.look_state[1] = pitch;
        return c;
    }
    // The list keeps its items untyped, so the cast supplies the element type. The index must lie
    // below the count.
    camera_keyframe& key(int i) { return static_cast<camera_keyframe*>(camera_keyframes.items)[i]; }
    struct view {
        float eye[3], rotation[9], fov;
    };
    // The parameter is a whole tick number and hides the float constant of the same name. The list
    // must hold a key before the call, as keyframe_view returns 0 for an empty one and the view
    // would stay unset.
    view at(int tick)
    {
        view v;
        EXPECT_EQ(keyframe_view(tick, v.eye, v.rotation, &v.fov), 1);
        return v;
    }
};

TEST_F(keyframe_test, AKeyFromTheFreeCameraShowsItsOwnView)
{
    float eye[3], rotation[9], fov;
    EXPECT_EQ(keyframe_view(0, eye, rotation, &fov), 0);
    struct {
        float yaw, pitch;
    } looks[] = {{0, 0}, {1.3f, 0.4f}, {-2.5f, -0.9f}, {3.0f, 1.5f}};
    int tick = 100;
    for (auto& l : looks) {
        // Drops the key of the last round. All rounds use tick 100, so the old key would otherwise
        // share the tick with the new one.
        camera_keyframes.count = 0;
        track_camera camera = looking(7, l.yaw, l.pitch);
        add_camera_keyframe(&camera, 75, tick);
        view v = at(tick);
        float expected[9];
        yaw_pitch_matrix(expected, l.pitch, l.yaw);
        expect_same_matrix(v.rotation, expected, "keyframe");
        EXPECT_FLOAT_EQ(v.eye[0], 7);
        EXPECT_FLOAT_EQ(v.eye[1], 20);
        EXPECT_FLOAT_EQ(v.fov, 75);
    }
}

TEST_F(keyframe_test, OneKeyHoldsAtEveryTick)
{
    track_camera camera = looking(3, 0.7f, 0.2f);
    add_camera_keyframe(&camera, 60, 500);
    view key_view = at(500);
    // Ticks far before, just beside and far after the only key: there is no second key to blend
    // with, so its view must come back unchanged.
    for (int tick : {-1000, 0, 499, 501, 1 << 30}) {
        view v = at(tick);
        expect_same_matrix(v.rotation, key_view.rotation, "one key");
        EXPECT_FLOAT_EQ(v.eye[0], 3) << tick;
        EXPECT_FLOAT_EQ(v.fov, 60) << tick;
    }
}

TEST_F(keyframe_test, BetweenKeysTheViewIsInterpolatedAndOutsideThemHeld)
{
    // Added out of order: the list keeps time order, a key of the same tick after the first.
    track_camera late = looking(10, 1.0f, 0), early = looking(0, 0, 0), same = looking(50, 2, 0);
    add_camera_keyframe(&late, 90, 200);
    add_camera_keyframe(&early, 50, 100);
    add_camera_keyframe(&same, 30, 200);
    ASSERT_EQ(camera_keyframes.count, 3);
    // The key for tick 100 was added second but must stand first. Of the two at tick 200, the one
    // added first, at x 10, comes before the one at x 50.
    EXPECT_EQ(key(0).time, 100);
    EXPECT_FLOAT_EQ(key(1).position[0], 10);
    EXPECT_FLOAT_EQ(key(2).position[0], 50);
    // Cuts off the last key, leaving one at tick 100 and one at tick 200, so that tick 150 lies
    // exactly halfway.
    camera_keyframes.count = 2;

    view mid = at(150);
    float half_way[9];
    // Halfway, the yaw from 0 to 1 is 0.5, x from 0 to 10 is 5, and the field of view from 50 to
    // 90 is 70.
    yaw_pitch_matrix(half_way, 0, 0.5f);
    expect_same_matrix(mid.rotation, half_way, "tick 150");
    EXPECT_FLOAT_EQ(mid.eye[0], 5);
    EXPECT_FLOAT_EQ(mid.fov, 70);

    float first[9], last[9];
    yaw_pitch_matrix(first, 0, 0);
    yaw_pitch_matrix(last, 0, 1.0f);
    struct {
        int tick;
        const float* rotation;
        float x;
    } held[] = {{-50, first, 0}, {100, first, 0}, {200, last, 10}, {1000, last, 10}};
    for (auto& h : held) {
        view v = at(h.tick);
        expect_same_matrix(v.rotation, h.rotation, "held");
        EXPECT_FLOAT_EQ(v.eye[0], h.x) << h.tick;
    }
}

TEST_F(keyframe_test, OppositeSignedQuaternionsOfOneRotationMakeNoHalfTurn)
{
    track_camera camera = looking(0, 0.8f, 0.3f);
    add_camera_keyframe(&camera, 60, 100);
    add_camera_keyframe(&camera, 60, 200);
    // A quaternion and its negative stand for the same rotation. Blended with their signs as they
    // are, the two keys would cancel to zero at tick 150, so the signs must be matched first.
    for (float& q : key(1).rotation)
        q = -q;
    float expected[9];
    yaw_pitch_matrix(expected, 0.3f, 0.8f);
    for (int tick : {120, 150, 199})
        expect_same_matrix(at(tick).rotation, expected, "no half turn");
}

TEST(first_person_eye_test, TheEyeMovesFromChinToHelmetAndPitchesDown)
{
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dBodyID body = dBodyCreate(world);
    dBodySetPosition(body, 10, 20, 30);
    dMatrix3 r;
    // Turned half a radian about y, so an eye point added in world axes instead of the body's
    // would miss.
    dRFromAxisAndAngle(r, 0, 1, 0, 0.5);
    dBodySetRotation(body, r);
    // Height 0 is the lower point and 1 the upper. The point for 0.5 is their mean: y is (0.5 +
    // 1.0584) / 2 = 0.7792, z is (-0.4 - 1.1934) / 2 = -0.7967.
    struct {
        float height;
        float body_point[3];
    } eyes[] = {
        {0, {0, 0.5f, -0.4f}},
        {1, {0, 1.0583829879760742f, -1.1933695077896118f}},
        {0.5f, {0, 0.7791915f, -0.7966848f}},
    };
    for (auto& e : eyes) {
        float eye[3], m[9];
        first_person_eye(body, e.height, 0, eye, m);
        dVector3 expected;
        dBodyGetRelPointPos(body, e.body_point[0], e.body_point[1], e.body_point[2], expected);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(eye[i], expected[i], 1e-5) << e.height;
        // Without pitch the eye takes over the body's rotation. ODE pads each matrix row to four
        // numbers, hence i * 4 against i * 3.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_FLOAT_EQ(m[i * 3 + j], float(r[i * 4 + j]));
    }
    // Upright and facing -z: 20 degrees down looks forward and below the horizon.
    dRSetIdentity(r);
    dBodySetRotation(body, r);
    float eye[3], m[9];
    first_person_eye(body, 0, 20, eye, m);
    // The pitch is passed in degrees. At 20 the view direction is about (0, -0.342, -0.940).
    float a = 20 * pi / 180;
    EXPECT_NEAR(-m[2], 0, 1e-6);
    EXPECT_NEAR(-m[5], -std::sin(a), 1e-6);
    EXPECT_NEAR(-m[8], -std::cos(a), 1e-6);
    expect_orthonormal(m, "pitched");
    dWorldDestroy(world);
}

class camera_aim_test : public testing::Test {
  protected:
    void SetUp() override { camera_tracking = 1; }
    void TearDown() override { camera_tracking = 0; }
    float controls[9] = {};
    const float still[3] = {0, 0, 0};
    static track_camera at_origin(float yaw, float pitch)
    {
        track_camera c = {};
        c.look_state[0] = yaw;
        c.look_state[1] = pitch;
        c.field_of_view = 90;
        return c;
    }
};

TEST_F(camera_aim_test, ByCase)
{
    // Each check gets the whole run: run[0] is the starting camera and run[i] the camera after i
    // ticks.
    struct aim_case {
        const char* name;
        int tracking;
        float yaw, pitch;
        float target[3];
        float auto_fov;
        float steer, tilt; // controls 0 and 4
        int snap_first;
        int ticks;
        std::function<void(const std::vector<track_camera>&)> check;
    };
    // From yaw 3.0 the way to this angle through pi is about 0.42 rad; the way back through 0
    // would be about 5.87.
    const float y_behind = std::atan2(-0.2822f, -1.0f); // about -2.87 rad
    aim_case cases[] = {
        {"a target behind across the -pi/pi seam turns the short way", 1, 3.0f, 0,
            {-0.2822f, 0, -1}, 0, 0, 0, 0, 1280,
            [&](const std::vector<track_camera>& run) {
                // Up through pi and round to the target's side, never down through 0.
                EXPECT_GT(run[1].look_state[2], 0);
                // Crossing the seam flips the sign but keeps the size near pi, so a yaw below 2.5
                // in size would mean the long way round.
                for (const track_camera& c : run)
                    EXPECT_GT(std::fabs(c.look_state[0]), 2.5f);
                EXPECT_NEAR(run.back().look_state[0], y_behind, 1e-3);
            }},
        {"rates change by at most pi dt a tick", 1, 0, 0, {100, 80, -100}, 0, 0, 0, 0, 300,
            [](const std::vector<track_camera>& run) {
                // Entries 2 and 3 are the yaw and pitch rates. The limit is pi / 128, about 0.0245
                // rad/s per tick, with a little room for rounding.
                for (size_t i = 1; i < run.size(); i++)
                    for (int k : {2, 3})
                        EXPECT_LE(std::fabs(run[i].look_state[k] - run[i - 1].look_state[k]),
                            pi * tick * 1.0001f)
                            << i;
            }},
        {"snap starts on the target", 1, 2.0f, -0.5f, {30, 40, 0}, 0, 0, 0, 1, 1,
            [](const std::vector<track_camera>& run) {
                // The yaw is atan2(x, z), here pi/2. The pitch is the height over the horizontal
                // distance, 40 over 30, about 0.927 rad.
                EXPECT_FLOAT_EQ(run[1].look_state[0], std::atan2(30.0f, 0.0f));
                EXPECT_FLOAT_EQ(run[1].look_state[1], std::atan2(40.0f, 30.0f));
            }},
        {"the automatic field of view closes in without passing", 1, 0, 0, {0, 0, 50}, 5, 0, 0, 0,
            1000,
            [](const std::vector<track_camera>& run) {
                // Twice the angle in degrees that a size of 5 fills at distance 50: 2 * 5.71,
                // about 11.42. The camera starts at 90, so it has to narrow.
                float f = std::atan2(5.0f, 50.0f) * 114.59155902616465f;
                for (size_t i = 1; i < run.size(); i++) {
                    EXPECT_LE(run[i].field_of_view, run[i - 1].field_of_view);
                    EXPECT_GE(run[i].field_of_view, f);
                }
                EXPECT_FLOAT_EQ(run.back().field_of_view, f);
            }},
        {"snapped, the field of view is there at once", 1, 0, 0, {0, 0, 50}, 5, 0, 0, 1, 1,
            [](const std::vector<track_camera>& run) {
                EXPECT_FLOAT_EQ(
                    run[1].field_of_view, std::atan2(5.0f, 50.0f) * 114.59155902616465f);
            }},
        {"steered upward the pitch stops at pi/2", 0, 0, 1.0f, {0, 0, 0}, 0, 0, 1, 0, 400,
            [](const std::vector<track_camera>& run) {
                for (const track_camera& c : run)
                    EXPECT_LE(c.look_state[1], pi / 2);
                EXPECT_FLOAT_EQ(run.back().look_state[1], 1.5707964f);
                // The stop holds the pitch but not its rate, which still stands at pi / 4.
                EXPECT_FLOAT_EQ(run.back().look_state[3], 0.7853982f);
            }},
        {"tracking a target straight below keeps the pitch at -pi/2", 1, 0, 0, {0, -100, 0}, 0, 0,
            0, 0, 1600,
            [](const std::vector<track_camera>& run) {
                // Straight below, the horizontal distance is 0 and the pitch aims exactly at its
                // limit, where an overshoot would tip the camera over.
                for (const track_camera& c : run)
                    EXPECT_GE(c.look_state[1], -pi / 2);
                EXPECT_NEAR(run.back().look_state[1], -pi / 2, 1e-3);
            }},
        {"steered sideways the yaw rate rises to 3 pi / 8", 0, 0, 0, {0, 0, 0}, 0, -1, 0, 0, 200,
            [](const std::vector<track_camera>& run) {
                EXPECT_FLOAT_EQ(run.back().look_state[2], -1.1780972f);
                // The first tick adds the full step of pi / 128. At that pace 3 pi / 8 takes 48
                // ticks, well within the 200 run here.
                EXPECT_FLOAT_EQ(run[1].look_state[2], -pi * tick);
            }},
    };
    for (aim_case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_tracking = c.tracking;
        track_camera camera = at_origin(c.yaw, c.pitch);
        camera.auto_fov_size = c.auto_fov;
        // The controls outlive a case, so both are written each time, also when they are zero.
        controls[0] = c.steer;
        controls[4] = c.tilt;
        std::vector<track_camera> run = {camera};
        for (int i = 0; i < c.ticks; i++) {
            // A snap applies to the first tick only; later ticks move on smoothly from there.
            smooth_camera_direction(&camera, controls, c.target, still, c.snap_first && i == 0);
            run.push_back(camera);
        }
        c.check(run);
    }
}

TEST(average_height_test, FlatPlaneAndClampedEdges)
{
    test_terrain flat(3, 4.0f); // 17 x 17 samples 4 ft apart
    flat.set_heights([](int, int) { return 12.5f; });
    EXPECT_FLOAT_EQ(average_terrain_height(flat.get(), 30, 30, 10), 12.5f);

    // A plane averages to its height at a centre the grid lies symmetric around.
    test_terrain plane(3, 4.0f);
    plane.set_heights([](int i, int j) { return 0.5f * float(i) * 4 + 0.25f * float(j) * 4; });
    // At 20 and 44 the centre lies on a sample, at 30 midway between two, so heights on either
    // side cancel out. At x 20 the result is 10 + 8 = 18.
    for (float x : {20.0f, 30.0f, 44.0f})
        EXPECT_NEAR(average_terrain_height(plane.get(), x, 32, 10), 0.5f * x + 0.25f * 32, 1e-3)
            << x;

    // Beyond the edge the border samples count in their place.
    test_terrain edge(3, 4.0f);
    // Only the first column in x is high, so the result shows how far the border samples are
    // counted.
    edge.set_heights([](int i, int) { return i == 0 ? 40.0f : 0.0f; });
    EXPECT_FLOAT_EQ(average_terrain_height(edge.get(), -200, 30, 10), 40.0f);
    EXPECT_FLOAT_EQ(average_terrain_height(edge.get(), 1000, 30, 10), 0.0f);
    // Centred on the border, the part outside repeats the 40 while the part inside reads zeros, so
    // the average falls between them.
    float near_edge = average_terrain_height(edge.get(), 0, 30, 10);
    EXPECT_GT(near_edge, 0.0f);
    EXPECT_LT(near_edge, 40.0f);
}

} // namespace
