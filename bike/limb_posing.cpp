// Two-bone limb solutions and the foot targets, in closed form on single-precision vectors.
#include "bike/limb_posing.h"

#include <math.h>

#include "bike/body_frame.h"
#include "bike/pose_vectors.h"
#include "bike/rider_state.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"

namespace {

using namespace pose_vectors;

// Works out where the rider's elbows, knees and feet go and writes world-space bone positions and
// axes for drawing. Arms run from the shoulders on the rider body to the grips on the fork; legs
// run from the hips to targets that foot_targets blends between footpegs, ground and crash points.
// Both use the same two-bone solver, which finds only the middle joint, and then build each bone's
// axes from cross products. The foot weights returned with the targets also decide how far a shin
// turns away from the hip line.
vec3 load_real(const dReal* v) { return {(float)v[0], (float)v[1], (float)v[2]}; }
// A zero vector stays zero.
vec3 unit(vec3 a)
{
    float length = sqrtf(dot(a, a));
    return length > 0.0f ? a * (1.0f / length) : a;
}
vec3 towards(vec3 from, vec3 to, float weight) { return from + (to - from) * weight; }

// Rotates without translating, for directions such as the spine.
vec3 body_vector(const body_frame& body, vec3 v)
{
    float local[3] = {v.x, v.y, v.z}, world[3];
    frame_vector(body, local, world);
    return load(world);
}

// A stretched limb stays slightly bent.
const float max_reach = 0.95f;

// Over the first second of a bail the feet rise, move back and spread.
const float bail_rise = 1.75f;
// Reaches the full 1 ft at three quarters of the bail pose, tick 96 of 128.
const float bail_back_rate = 1.3333334f;
const float bail_spread = 0.5f;
const int bail_pose_ticks = 128;

// Dabbing: full forward offset from this speed on (ft/s), full lean weight at 45 degrees.
const float dab_full_speed = 15.0f;
// Scales a tilt in radians so that 45 degrees, pi / 4, becomes 1.
const float four_over_pi = 1.2732395f;
// Within 0.1 rad of upright both feet go down; beyond that only one does.
const float dab_upright_tilt = 0.1f;
const float dab_forward_offset = 2.5f;
const float foot_above_ground = 0.125f;

// The planted foot turns the shin only when the leg's plane is defined.
const float min_leg_plane_squared = 0.001f;

void solve(vec3* joint, vec3 root, float a, vec3 target, float b, vec3 pole)
{
    float out[3];
    float r[3] = {root.x, root.y, root.z}, t[3] = {target.x, target.y, target.z};
    float p[3] = {pole.x, pole.y, pole.z};
    solve_two_bone_ik(out, r, a, t, b, p);
    *joint = load(out);
}

// Stores the three axes one after the other as consecutive triples. They are written as given, so
// callers must pass unit vectors square to each other.
void store_bone(
    float translations[][3], float rotations[][9], int bone, vec3 at, vec3 x, vec3 y, vec3 z)
{
    store(at, translations[bone]);
    store(x, rotations[bone]);
    store(y, rotations[bone] + 3);
    store(z, rotations[bone] + 6);
}

// Upper arm from the shoulder along x, square to the spine u.
void store_upper_arm(
    float translations[][3], float rotations[][9], int bone, vec3 shoulder, vec3 x, vec3 u)
{
    // z is square to both the arm and the spine; crossing it with x again gives the y axis that
    // lies closest to the spine.
    vec3 z = unit(cross(x, u));
    store_bone(translations, rotations, bone, shoulder, x, cross(z, x), z);
}

} // namespace

// Finds the elbow or knee by the law of cosines: walk along the line from root to target, then
// step sideways towards the pole. Only the pole's direction off that line matters, not its
// distance.
void solve_two_bone_ik(float joint[3], const float root_in[3], float first_length,
    const float target_in[3], float second_length, const float pole_in[3])
{
    vec3 root = load(root_in), target = load(target_in), pole = load(pole_in);
    float a = first_length, b = second_length;
    vec3 d = target - root;
    float distance = sqrtf(dot(d, d));
    // A target on the root has no direction; the limb then hangs down.
    vec3 n = distance > 0.0f ? d * (1.0f / distance) : vec3{0.0f, -1.0f, 0.0f};
    // Beyond 95 percent of the combined length the joint is placed as if the target were nearer,
    // so the limb never locks straight. Two bones of 1.5 are solved for at most 2.85.
    float reach = distance < max_reach * (a + b) ? distance : max_reach * (a + b);
    // Too near for both bones to meet: fold the limb as far as it goes.
    float fold = fabsf(a - b);
    reach = reach > fold ? reach : fold;
    // With both bones 1.5 and the target 2 away, along is 1 and the height is the root of 1.25,
    // about 1.118. A zero reach, possible only with equal bones, would divide by zero.
    float along = reach > 0.0f ? (a * a + reach * reach - b * b) / (2.0f * reach) : 0.0f;
    float h2 = a * a - along * along;
    // In the fully folded case h2 is zero and may round below it, which must not reach the square
    // root.
    float height = h2 > 0.0f ? sqrtf(h2) : 0.0f;
    vec3 to_pole = pole - root;
    // Removing the part along n leaves the sideways direction. A pole on the line itself gives a
    // zero vector, and the joint then stays on the line.
    vec3 q = unit(to_pole - n * dot(to_pole, n));
    store(root + n * along + q * height, joint);
}

namespace {

// The foot targets with the rider body where the drawing has it.
void foot_targets(const rider_state* rider, const body_frame& rider_body, float left_foot[3],
    float* left_weight, float right_foot[3], float* right_weight)
{
    const bike_info& bike = rider->bike;
    body_frame frame = frame_of_body(rider->frame);
    int t = rider->bail_timer;
    // Offsets are added in the bike frame's own coordinates and turned to world space afterwards,
    // so rise, back and spread follow the bike's attitude.
    vec3 left = load(bike.footpegs[0]), right = load(bike.footpegs[1]);
    if (t >= 1) {
        // The three movements overlap: the rise is complete at s = 0.5, the backward shift at
        // 0.75, and the spread starts only at 0.5. At s = 0.75 the feet are up 1.75, back 1 and
        // out 0.25.
        float s = (float)(t < bail_pose_ticks ? t : bail_pose_ticks) / (float)bail_pose_ticks;
        float a = clamp_keeping_nan((s - 0.5f) * 2.0f, 0.0f, 1.0f) * bail_spread;
        float b = clamp_keeping_nan(2.0f * s, 0.0f, 1.0f);
        float c = clamp_keeping_nan(s * bail_back_rate, 0.0f, 1.0f);
        left = left + vec3{-a, bail_rise * b, c};
        right = right + vec3{a, bail_rise * b, c};
    }
    left = body_point(frame, left);
    right = body_point(frame, right);
    float wl = 0.0f, wr = 0.0f;

    float dab = rider->dab_level;
    const terrain_data* terrain = active_terrain;
    // The ground height is needed, so without loaded terrain the feet stay on the pegs; once the
    // bail pose is complete, dabbing is ignored too.
    if (dab != 0.0f && t < bail_pose_ticks && terrain && terrain->heights) {
        vec3 hl = body_point(rider_body, load(bike.hips[0]));
        vec3 hr = body_point(rider_body, load(bike.hips[1]));
        // The hip line is flattened so that the sideways offset stays horizontal on a leaning
        // bike.
        vec3 s = {hr.x - hl.x, 0.0f, hr.z - hl.z};
        const dReal* r = dBodyGetRotation(rider->frame);
        const dReal* v = dBodyGetLinearVel(rider->frame);
        vec3 z_axis = {(float)r[2], (float)r[6], (float)r[10]};
        // The bike's forward direction is its negative z axis.
        float forward = -dot(load_real(v), z_axis);
        float g = clamp_keeping_nan(forward / dab_full_speed, 0.0f, 1.0f);
        float theta = body_tilt_angle(rider->frame);
        float e = clamp_keeping_nan(fabsf(theta) * four_over_pi, 0.0f, 1.0f);
        // At full lean the foot is 0.625 ft behind the hip at standstill, level with it at 3 ft/s
        // and 2.5 ft ahead from 15 ft/s on. An upright bike gets no offset.
        float k = (g * 1.25f - 0.25f) * e * dab_forward_offset;
        vec3 f = {-z_axis.x * k, 0.0f, -z_axis.z * k};
        if (theta > -dab_upright_tilt) {
            // Upright, the foot lands half a hip width outside the hip; with growing lean it moves
            // in until it is level with the hip. The right foot mirrors this.
            vec3 ground = hl + s * (0.5f * e - 0.5f) + f;
            // Height is sampled after the sideways and forward shift, so the foot meets the ground
            // where it actually lands.
            ground.y = terrain_height_at(terrain, ground.x, ground.z) + foot_above_ground;
            wl = dab;
            left = towards(left, ground, dab);
        }
        if (theta < dab_upright_tilt) {
            vec3 ground = hr + s * (0.5f - 0.5f * e) + f;
            ground.y = terrain_height_at(terrain, ground.x, ground.z) + foot_above_ground;
            wr = dab;
            right = towards(right, ground, dab);
        }
    }
    if (t > 0) {
        // Up to tick 64 the pull towards the crash points is only 1/128; it is half at tick 96 and
        // complete from tick 128, where pegs and offsets no longer matter.
        float k = clamp_keeping_nan(
                      2.0f * (float)t - (float)bail_pose_ticks, 1.0f, (float)bail_pose_ticks) /
            (float)bail_pose_ticks;
        left = towards(left, load(rider->crash_points[0].position), k);
        right = towards(right, load(rider->crash_points[1].position), k);
        // These replace any dab weight, so during a bail the shins follow the legs' own planes.
        wl = 1.0f;
        wr = 1.0f;
    }
    store(left, left_foot);
    store(right, right_foot);
    if (left_weight)
        *left_weight = wl;
    if (right_weight)
        *right_weight = wr;
}

} // namespace

void compute_limb_targets(const rider_state* rider, float left_foot[3], float* left_weight,
    float right_foot[3], float* right_weight)
{
    // Uses the rider's physics body, whereas pose_rider_legs passes the body as drawn; the
    // difference affects only the hips used for dabbing.
    foot_targets(
        rider, frame_of_body(rider->rider), left_foot, left_weight, right_foot, right_weight);
}

void pose_rider_arms(const rider_state* rider, const body_frame& rider_body,
    float translations[][3], float rotations[][9])
{
    const bike_info& bike = rider->bike;
    vec3 shoulder_l = load(bike.shoulders[0]), shoulder_r = load(bike.shoulders[1]);
    vec3 hip_l = load(bike.hips[0]);
    // The sideways part is left out, so u runs from hip to shoulder height in the body's middle
    // plane.
    vec3 u = body_vector(rider_body, {0.0f, shoulder_l.y - hip_l.y, shoulder_l.z - hip_l.z});
    vec3 sl = body_point(rider_body, shoulder_l), sr = body_point(rider_body, shoulder_r);
    body_frame bars = frame_of_body(rider->fork_upper);
    vec3 gl = body_point(bars, load(bike.grips[0]));
    vec3 gr = body_point(bars, load(bike.grips[1]));
    vec3 g = gr - gl;
    // Positive when the right shoulder is higher, which lowers the left pole; negative lowers the
    // right one.
    float m = sr.y - sl.y;
    float upper = bike.limb_lengths[0], fore = bike.limb_lengths[1];

    // Elbows point down and back, the lower shoulder's elbow lower still; the throttle hand's
    // elbow drops as the throttle opens.
    vec3 pole_l = body_point(rider_body,
                      {shoulder_l.x - 0.5f, shoulder_l.y - (1.5f * fmaxf(m, 0.0f) + 1.0f),
                          shoulder_l.z + 2.0f}) -
        g;
    vec3 pole_r = body_point(rider_body,
                      {shoulder_r.x + 0.5f,
                          shoulder_r.y - (1.5f * fmaxf(-m, 0.0f) + 0.125f * rider->throttle + 0.9f),
                          shoulder_r.z + 2.0f}) +
        g;
    vec3 el, er;
    solve(&el, sl, upper, gl, fore, pole_l);
    solve(&er, sr, upper, gr, fore, pole_r);

    // The left arm's x runs from elbow to shoulder and the right arm's from shoulder to elbow, so
    // on both sides x points from the rider's left to right. The forearms keep the same
    // convention.
    store_upper_arm(translations, rotations, bone_left_upper_arm, sl, unit(sl - el), u);
    store_upper_arm(translations, rotations, bone_right_upper_arm, sr, unit(er - sr), u);
    vec3 x = unit(el - gl);
    vec3 y = unit(cross(x, g));
    store_bone(translations, rotations, bone_left_forearm, el, x, y, cross(x, y));
    x = unit(gr - er);
    // The operands are swapped compared with the left side because x here points to the grip, not
    // away from it; y thus comes out on the same side for both forearms.
    y = unit(cross(g, x));
    store_bone(translations, rotations, bone_right_forearm, er, x, y, cross(x, y));
}

void pose_rider_legs(const rider_state* rider, const body_frame& rider_body,
    float translations[][3], float rotations[][9])
{
    const bike_info& bike = rider->bike;
    vec3 hip_l = load(bike.hips[0]), hip_r = load(bike.hips[1]);
    vec3 hips[2] = {body_point(rider_body, hip_l), body_point(rider_body, hip_r)};
    vec3 h = hips[1] - hips[0];
    // Knees point out to the side and 2 ft forward.
    vec3 poles[2] = {
        body_point(rider_body, {hip_l.x - 0.5f, hip_l.y, hip_l.z - 2.0f}),
        body_point(rider_body, {hip_r.x + 0.5f, hip_r.y, hip_r.z - 2.0f}),
    };
    float feet[2][3], weights[2];
    // The targets use the same drawn body as the hips above, so leg and foot agree within the
    // frame.
    foot_targets(rider, rider_body, feet[0], &weights[0], feet[1], &weights[1]);
    const int thighs[2] = {bone_left_thigh, bone_right_thigh};
    const int shins[2] = {bone_left_shin, bone_right_shin};
    for (int side = 0; side < 2; side++) {
        vec3 hip = hips[side], foot = load(feet[side]), knee;
        solve(&knee, hip, bike.limb_lengths[2], foot, bike.limb_lengths[3], poles[side]);
        vec3 y = unit(hip - knee);
        // Crossing with the hip line keeps the thigh square to the hips, whatever way the foot
        // pulls the knee.
        vec3 z = unit(cross(h, y));
        store_bone(translations, rotations, thighs[side], hip, cross(y, z), y, z);

        // A planted foot turns the shin with the leg's own plane; on the peg it stays square
        // to the hips.
        vec3 n = cross(hip - knee, foot - knee);
        // A nearly straight or folded leg has an unreliable normal, so h is used alone. The
        // lengths of h and n don't need to match, as z is made a unit vector below.
        vec3 a = dot(n, n) >= min_leg_plane_squared ? h + (n - h) * weights[side] : h;
        y = unit(knee - foot);
        z = unit(cross(a, y));
        store_bone(translations, rotations, shins[side], knee, cross(y, z), y, z);
    }
}
