// Joint balance and the low-speed attitude assists: dab, realign toward the racing line and
// the righting force. Lean b is body_tilt_angle of the frame, positive to the left.
#include "bike/attitude_control.h"

#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/steering.h"
#include "bike/step_math.h"
#include "bike/terrain_contact.h"
#include "resources/angles.h"
#include "resources/hook_defaults.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

#include <cmath>

namespace {

constexpr float ramming_dab_speed = 75; // ft/s: dab speed floor after being rammed
constexpr float rammed_counter = -512;
constexpr float dab_rate = 8; // dab_level per second
// Between 22.5 and 63 degrees of lean the bike may be turned toward the line.
constexpr float realign_min_lean = pi / 8;
constexpr float realign_max_lean = 1.0995574f; // 0.35 pi
constexpr float righting_force = 400;
constexpr float righting_height = 4;   // up the frame's y axis
constexpr float steep_lean_y = 0.707f; // frame y axis height below which it lies over 45 degrees

constexpr float straight_ahead = 10; // feet in front of the frame

bool touches(const wheel_contact& wheel) { return wheel.depth > 0; }

// The default target lies straight along the frame's -z axis. In realign the sideways offset then
// comes out as zero, so the motor gets no force and the bike keeps its heading.
void target_straight_ahead(const rider_state* rider, float out[3], int)
{
    note_default_hook("line_target_hook");
    dVector3 ahead;
    dBodyGetRelPointPos(rider->frame, 0, 0, -straight_ahead, ahead);
    out[0] = (float)ahead[0];
    out[1] = (float)ahead[1];
    out[2] = (float)ahead[2];
}

int never_finished(rider_state*)
{
    note_default_hook("rider_finished_hook");
    return 0;
}

// One tick of 1/128 s adds 0.0625, so a full dab takes 16 ticks from zero.
void raise_dab_level(rider_state* rider)
{
    rider->dab_level = std::fmin(1.0f, rider->dab_level + dab_rate * float(tick_length));
}

// Tests a sphere around the rider's body whose radius is the rider's seat height on the bike plus
// 1. The contact point, normal and depth are not used, just whether there is a contact.
bool rider_near_ground(const rider_state* rider)
{
    const dReal* p = dBodyGetPosition(rider->rider);
    float centre[3] = {float(p[0]), float(p[1]), float(p[2])};
    float point[3], normal[3], depth;
    return sphere_terrain_contact(
               active_terrain, centre, rider->bike.rider_centre[1] + 1, point, normal, &depth) != 0;
}

void add_turning_motor(rider_state* rider, dReal velocity, dReal max_force)
{
    // The motor joins the frame to the world about the vertical axis. Being made in
    // contact_joint_group, it is destroyed when that group is emptied, so it has to be added again
    // for each step it should act in.
    dJointID motor = dJointCreateAMotor(physics_world, contact_joint_group);
    dJointAttach(motor, rider->frame, nullptr);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, 0, 1, 0);
    dJointSetAMotorParam(motor, dParamVel, velocity);
    dJointSetAMotorParam(motor, dParamFMax, max_force);
}

// Turns a bike lying on its side about the vertical toward the racing line. False when the
// bike is being turned in place and the righting force must wait.
bool realign(rider_state* rider)
{
    // Half a turn per second while contact_counter is negative, otherwise a quarter.
    float turn_rate = rider->contact_counter < 0 ? pi : pi / 2;
    // A rider who has just finished is only righted.
    if (gate_count > 0 && rider->gates_passed > 0 && !rider->finished && rider_finished_hook(rider))
        return true;
    if (!(rider->options & option_auto_align) || rider->back_up > 0.125f)
        return true;
    const dReal* p = dBodyGetPosition(rider->frame);
    const dReal* r = dBodyGetRotation(rider->frame);
    // ODE stores rotations in rows of four, so elements 2 and 10 are the x and z of the frame's
    // backward axis.
    dReal kx = r[2], kz = r[10];
    dReal k2 = kx * kx + kz * kz;
    // When the level part of that axis is 1/32 or shorter, the bike points almost straight up or
    // down and has no usable heading to divide by.
    if (k2 <= 1.0 / 1024)
        return true;
    dReal k_length = std::sqrt(k2);
    kx /= k_length;
    kz /= k_length;
    float target[3];
    line_target_hook(rider, target, 0);
    dReal dx = target[0] - p[0], dz = target[2] - p[2];
    dReal along = kx * dx + kz * dz;  // negative when the target lies ahead
    dReal across = kz * dx - kx * dz; // sideways offset
    float total = rider->total_mass;
    // For a bike facing -z, a target to its right makes across positive, and a negative turn about
    // the vertical swings the nose toward it.
    dReal velocity = across < 0 ? turn_rate : -turn_rate;
    // A target within a quarter of its distance ahead gets a weaker motor. At 40 ahead and 5
    // across the factor is 0.5; at the edge, 10 across, it reaches 1 and meets the full force used
    // below without a jump.
    if (along < 0 && std::fabs(across) < -along / 4) {
        add_turning_motor(rider, velocity, std::fabs(4 * across / along) * 320 * total);
        return true;
    }
    // Lifted on its wheels, the bike can turn in place.
    add_turning_motor(rider, velocity, 320 * total);
    const wheel_contact* wheels[] = {&rider->front_contact, &rider->rear_contact};
    for (const wheel_contact* wheel : wheels)
        if (touches(*wheel))
            dBodyAddForce(wheel->body, 0, 32 * total, 0);
    return false;
}

// Chooses a roll rate back toward upright, pushes if the bike is not yet rolling that fast, then
// scales the push by lean, steering and speed before applying it above the frame's centre.
void right_bike(rider_state* rider, float lean, float speed_squared)
{
    float abs_lean = std::fabs(lean);
    float rate = lean >= 0 ? -pi / 8 : pi / 8;
    if ((rider->options & option_auto_dab) && rider->contact_counter < 0)
        rate *= 3;
    // Near upright the wanted rate fades to zero: at a lean of pi/32 it is halved. The force fades
    // too, below pi/32.
    if (abs_lean < pi / 16)
        rate = abs_lean * rate * 16 / pi;

    float roll_rate = frame_roll_rate(rider);
    float force = 0;
    if (rate > 0 && rate > roll_rate)
        force = -righting_force;
    else if (rate < 0 && rate < roll_rate)
        force = righting_force;
    if (abs_lean < pi / 32)
        force = abs_lean * force * 32 / pi;

    if (rider->back_up < 0.125f) {
        float range = 1.25f * target_lean_range(rider, std::sqrt(speed_squared), 32);
        float steer = rate >= 0 ? -rider->steer : rider->steer;
        // Steering to the side picked by the sign of rate brings in the force from half lock up:
        // 0.75 gives 0.5. A lean beyond range brings it in as well, fully at 0.25 rad past it.
        // With both at 0.5 the force keeps 0.75 of its size.
        float u = clamp(2 * (steer - 0.5f), 0, 1);
        float m = clamp((abs_lean - range) / 0.25f, 0, 1);
        force = force * (m + (1 - m) * u);
        if (speed_squared > walking_speed * walking_speed)
            force *= rider->steer_assist;
    }
    if (force == 0)
        return;
    dVector3 up;
    body_axis(rider->frame, 1, up);
    if (up[1] < steep_lean_y) {
        // Here the force is in world axes and the point in the frame's, so a bike lying down is
        // lifted straight up. Nearer upright, a force of 400 becomes 50 upward and 400 along the
        // frame's own x axis.
        dBodyAddForceAtRelPos(rider->frame, 0, std::fabs(force), 0, 0, righting_height, 0);
    } else {
        dBodyAddForceAtRelPos(rider->frame, 0, 0.125f * std::fabs(force), 0, 0, righting_height, 0);
        dBodyAddRelForceAtRelPos(rider->frame, force, 0, 0, 0, righting_height, 0);
    }
}

} // namespace

// realign calls both hooks without testing them, so whoever replaces one must not leave it null.
void (*line_target_hook)(const rider_state* rider, float out[3], int depth) = target_straight_ahead;
int (*rider_finished_hook)(rider_state* rider) = never_finished;

// Ramming raises the limit to at least 75; a rider whose own maximum is higher keeps it.
float dab_speed_limit(const rider_state* rider)
{
    float most = rider->max_dab_speed;
    if (rider->contact_counter <= rammed_counter)
        most = std::fmax(most, ramming_dab_speed);
    return most;
}

// The forces a joint puts on its two bodies should cancel. This sums what is left over across the
// bike's joints, with moments taken about the frame's position, and applies the opposite to the
// frame so that the joints give the bike no net push or twist.
void balance_joint_forces(rider_state* rider)
{
    if (!(race_tick > 1) || rider->bail_timer > 0)
        return;
    // The order must match joint_feedback, which is read with the same index.
    dJointID joints[rider_joint_count] = {rider->front_axle, rider->rear_axle,
        rider->steering_hinge, rider->fork_slider, rider->swingarm_hinge, rider->rider_joint};
    const dReal* frame_position = dBodyGetPosition(rider->frame);
    dReal force[3] = {0, 0, 0}, torque[3] = {0, 0, 0};
    for (int j = 0; j < rider_joint_count; j++) {
        dBodyID first = dJointGetBody(joints[j], 0);
        dBodyID second = dJointGetBody(joints[j], 1);
        if (!first || !second)
            continue;
        const dJointFeedback& f = rider->joint_feedback[j];
        const dReal* p1 = dBodyGetPosition(first);
        const dReal* p2 = dBodyGetPosition(second);
        dReal r1[3] = {
            p1[0] - frame_position[0], p1[1] - frame_position[1], p1[2] - frame_position[2]};
        dReal r2[3] = {
            p2[0] - frame_position[0], p2[1] - frame_position[1], p2[2] - frame_position[2]};
        dVector3 m1, m2;
        // Each feedback torque is about its own body's centre, so the moment of the force at that
        // body's offset is added to refer it to the frame.
        dCalcVectorCross3(m1, r1, f.f1);
        dCalcVectorCross3(m2, r2, f.f2);
        for (int i = 0; i < 3; i++) {
            force[i] += f.f1[i] + f.f2[i];
            torque[i] += f.t1[i] + f.t2[i] + m1[i] + m2[i];
        }
    }
    dBodyAddForce(rider->frame, -force[0], -force[1], -force[2]);
    dBodyAddTorque(rider->frame, -torque[0], -torque[1], -torque[2]);
}

void attitude_assists(rider_state* rider)
{
    if (rider->bail_timer > 0) {
        raise_dab_level(rider);
        return;
    }
    if (rider->sit_dab == 0)
        return;
    if (!touches(rider->front_contact) && !rider_near_ground(rider))
        return;

    float speed_squared = float(squared_speed(rider->frame));
    float most = dab_speed_limit(rider);
    float lean = body_tilt_angle(rider->frame);
    if (speed_squared > most * most)
        return;
    // Above the blend speed a dab needs both wheels down and a lean of at least 33.75 degrees.
    if (speed_squared > dab_blend_speed * dab_blend_speed &&
        !(touches(rider->front_contact) && touches(rider->rear_contact) &&
            std::fabs(lean) >= 0.5890486f))
        return;
    // The level rises before the next test, so arcade physics or a positive contact_counter still
    // gives the dab but no righting forces.
    raise_dab_level(rider);
    if ((rider->options2 & option2_arcade_physics) || rider->contact_counter > 0)
        return;

    float abs_lean = std::fabs(lean);
    // realign comes last in the chain, so its motor is added only at low speed and within the lean
    // window. When it returns false, the righting force is left out for this call.
    if (speed_squared < walking_speed * walking_speed && abs_lean > realign_min_lean &&
        abs_lean < realign_max_lean && !realign(rider))
        return;
    right_bike(rider, lean, speed_squared);
}
