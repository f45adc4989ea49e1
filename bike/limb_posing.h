// The rider's arms and legs posed from the rider body, the bars and the frame: hands on the
// grips, feet on the pegs or dabbing, feet at the crash points after a bail. The crash code
// places the crash points with compute_limb_targets; the rider drawing takes the eight bones.
#pragma once

struct body_frame;
struct rider_state;

// Bones of the skinned rider mesh that the posing fills.
enum {
    bone_left_forearm,
    bone_right_forearm,
    bone_left_upper_arm,
    bone_right_upper_arm,
    bone_left_shin,
    bone_right_shin,
    bone_left_thigh,
    bone_right_thigh,
    rider_limb_bone_count,
};

// The middle joint of a two-bone limb from root to target, bent towards the pole. joint may be
// the pole's storage.
void solve_two_bone_ik(float joint[3], const float root[3], float first_length,
    const float target[3], float second_length, const float pole[3]);

// World positions of the two foot targets and, when asked, how firmly each is planted (0 on the
// peg, the dab level while dabbing, 1 after a bail). Either weight may be null.
void compute_limb_targets(const rider_state* rider, float left_foot[3], float* left_weight,
    float right_foot[3], float* right_weight);

// Bone translations and rotations (the bone's x, y, z axes in world space, one after the other),
// with the rider body where the drawing has it (frame_of_body of the rider's, or a tilted copy).
void pose_rider_arms(const rider_state* rider, const body_frame& rider_body,
    float translations[][3], float rotations[][9]);
void pose_rider_legs(const rider_state* rider, const body_frame& rider_body,
    float translations[][3], float rotations[][9]);
