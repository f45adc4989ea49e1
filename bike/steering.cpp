// The steering controller and arcade steering. Lean b is body_tilt_angle of the frame, positive
// to the left; a positive torque about the steering axis turns the bars to the left.
#include "bike/steering.h"

#include "bike/physics_world.h"
#include "bike/rider_state.h"
#include "bike/step_math.h"
#include "resources/angles.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

// Turns the rider's steering input into torques on the front wheel and frame. steer_bike measures
// slip and bar angle, derives the allowed lock and the torque limits from them, then adds a
// balancing torque to a steering command and clamps the sum. On the ground that balance comes from
// roll_control and lean_command; otherwise the bars are only centred. steer_arcade drives the
// frame's roll with a motor instead and points the bars along the path. Both end in
// apply_steering_torque, and land_damping and steer_assist on the rider carry results out of the
// step.
constexpr float full_lock = pi / 4;
constexpr float min_ground_friction = 0.125f;
constexpr float centring_rate = 50;      // torque per radian that centres the bars off the ground
constexpr float barely_turning = pi / 4; // front axle rate, rad/s
constexpr float pushing_counter = 192;   // contact_counter above which the controller reverses

// Unit steering axis in the bike's coordinates, pointing up the fork.
void steering_axis(const rider_state* rider, float out[3])
{
    // The two points must differ, since their distance is the divisor below.
    const float* head = rider->bike.steering_head;
    const float* lower = rider->bike.fork_lower_centre;
    float d[3] = {head[0] - lower[0], head[1] - lower[1], head[2] - lower[2]};
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; i++)
        out[i] = d[i] / length;
}

float frame_speed(const rider_state* rider)
{
    return float(std::sqrt(squared_speed(rider->frame)));
}

float front_rolling_speed(const rider_state* rider)
{
    // The ground touches the tube's outer edge, so both radii count. The result is signed: a wheel
    // spinning backward gives a negative speed.
    const wheel_contact& front = rider->front_contact;
    return (front.torus_radius + front.tube_radius) *
        float(dJointGetHingeAngleRate(rider->front_axle));
}

// Beyond the lock the limit on the side that would turn further shrinks, and at last reverses
// to a quarter of the force, turning the bars back.
void limit_slip(
    const rider_state* rider, float lock, float front_speed, float slip, float* low, float* high)
{
    const dReal* p = dBodyGetPosition(rider->front_wheel);
    const wheel_contact& front = rider->front_contact;
    float height = float(p[1]) - terrain_height_at(active_terrain, float(p[0]), float(p[2])) -
        front.torus_radius - front.tube_radius;
    // Slow wheels and wheels half a foot or more above the ground keep the full limits. The
    // negated test also returns when a value is no number.
    if (!(front_speed > 1 && height < 0.5f))
        return;
    // The allowed angle widens from lock on the ground to full_lock at half a foot; a height of
    // 0.25 gives the midpoint.
    float lock2 = lock + (full_lock - lock) * clamp(2 * height, 0, 1);
    // t is the slip at which the limit has fully reversed. With lock2 0.4, t is 0.465: slip 0.4
    // leaves low unchanged, 0.4325 scales it by 0.375, and 0.465 or more by -0.25. Low is then
    // positive, so the final clamp forces a torque to the left.
    float t = 1.125f * lock2 + 0.015f;
    if (slip > lock2)
        *low = (1.25f * clamp((slip - t) / (lock2 - t), 0, 1) - 0.25f) * *low;
    if (slip < -lock2)
        *high = (1.25f * clamp((slip + t) / (t - lock2), 0, 1) - 0.25f) * *high;
}

// Roll damping, landing damping and levelling: the controller's torque with the front wheel
// rolling on the ground.
float roll_control(rider_state* rider, float lean, float roll_rate, float speed)
{
    // A roll to the left gives a torque to the left, steering the bike into its fall to bring it
    // upright.
    float torque = roll_rate * rider->roll_damping * rider->land_damping;
    // The landing boost is used at its present value, then falls linearly to 1 over
    // land_damping_falloff. steer_bike refills it while the front wheel is off the ground or
    // barely rolling.
    if (rider->land_damping > 1) {
        // A zero falloff ends the boost at once and keeps the division below from dividing by
        // zero.
        if (rider->land_damping_falloff == 0)
            rider->land_damping = 1;
        else
            rider->land_damping = std::fmax(1.0f,
                rider->land_damping -
                    (rider->land_damping_factor - 1) * float(tick_length) /
                        rider->land_damping_falloff);
    }
    float level = lean * rider->leveling;
    // Speed is never negative, so passing this test means slow_damping_speed is above 0 and can
    // divide. With a factor of 0.5, half that speed scales both torques by 0.75.
    if (speed < rider->slow_damping_speed) {
        float m = rider->slow_damping_factor +
            (1 - rider->slow_damping_factor) * clamp(speed / rider->slow_damping_speed, 0, 1);
        torque *= m;
        level *= m;
    }
    // Extra damping applies only while the bike leans past the limit and still rolls outward. It
    // starts at a factor of 1, so nothing jumps at the limit; 0.25 rad beyond with
    // roll_limit_factor 4 doubles the damping.
    bool same_sign = (roll_rate < 0 && lean < 0) || (roll_rate >= 0 && lean >= 0);
    if (same_sign && std::fabs(lean) > rider->roll_limit_angle)
        torque *= (std::fabs(lean) - rider->roll_limit_angle) * rider->roll_limit_factor + 1;
    return torque + level;
}

// The steering command that rolls the bike toward the lean the steering input asks for.
float lean_command(
    const rider_state* rider, float command, float lean, float roll_rate, float speed)
{
    float range = target_lean_range(rider, speed, 4);
    // Positive steer asks for a negative lean, to the right. The wanted roll rate is 2.5 times the
    // remaining lean error.
    float rate = (-rider->steer * range - lean) * 2.5f;
    // Rolling back toward upright may go 2.5 times as fast as leaning further over.
    bool opposite = (rate < 0 && lean >= 0) || (rate >= 0 && lean < 0);
    float limit = opposite ? 9.81747723f : 3.92699099f; // 25 pi / 8, 5 pi / 4
    rate = clamp(rate, -limit, limit);
    // Subtracting e leaves a dead band of 0.125 rad/s around the wanted rate. A roll rate 0.3 too
    // high gives 4 * 0.175 = 0.7, and the output saturates at an error of 0.375.
    float e = clamp(rate - roll_rate, -0.125f, 0.125f);
    float u = clamp(4 * (roll_rate - rate + e), -1, 1) * rider->steering_strength;
    // direct_steering blends from the controller at 0 to the plain command at 1. The command
    // passed in already carries one factor of direct_steering.
    return (command - u) * rider->direct_steering + u;
}

// Riders pushing each other: the controller fades, and after a ramming it works backwards.
float fade_for_contact(const rider_state* rider, float torque)
{
    // The limit shrinks from 200 at a count near 0 to 100 at 96 and 0 at 192. Above that the sign
    // flips and grows to full reversal at 256, so the torque passes through zero without a jump.
    float c = rider->contact_counter;
    if (c > pushing_counter)
        return -clamp((c - pushing_counter) / 64, 0, 1) * torque;
    if (c > 0) {
        float limit = 200 * (pushing_counter - c) / pushing_counter;
        return clamp(torque, -limit, limit);
    }
    return torque;
}

// Where the range is empty (no lock at all), the ramp becomes a step.
float ramp(float value, float low, float high)
{
    if (!(high > low))
        return value > low ? 1 : 0;
    return clamp((value - low) / (high - low), 0, 1);
}

// How strongly the front wheel is steered into the lean, by slip and bar angle; the righting
// assist reads it.
float steer_assist_level(float front_speed, float lock, float lean, float slip, float bar_angle)
{
    // q runs from 0 at walking_speed to 1 at dab_blend_speed. The slip ramp spans 0 to 0.125 of
    // the lock at q 0, and 0.25 to 0.75 of it at q 1.
    float q = clamp((front_speed - walking_speed) / (dab_blend_speed - walking_speed), 0, 1);
    float low = 0.25f * q * lock;
    float high = (0.625f * q + 0.125f) * lock;
    float by_slip, by_bars;
    if (lean >= 0) {
        by_slip = ramp(-slip, low, high);
        // Bars turned toward the lean start to count at 15 degrees and count fully at 30.
        by_bars = clamp((bar_angle - pi / 12) * 12 / pi, 0, 1);
    } else {
        by_slip = ramp(slip, low, high);
        by_bars = clamp(-(bar_angle + pi / 12) * 12 / pi, 0, 1);
    }
    return std::fmax(by_slip, by_bars);
}

// Adds a motor between the body and the static world that drives its spin about a world axis
// toward velocity, using at most max_force. The joint belongs to contact_joint_group and lasts
// until that group is emptied, so the caller adds a new one for each step.
void add_world_amotor(dBodyID body, const dReal axis[3], dReal velocity, dReal max_force)
{
    dJointID motor = dJointCreateAMotor(physics_world, contact_joint_group);
    dJointAttach(motor, body, nullptr);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, axis[0], axis[1], axis[2]);
    dJointSetAMotorParam(motor, dParamVel, velocity);
    dJointSetAMotorParam(motor, dParamFMax, max_force);
}

} // namespace

// The equal and opposite torques leave the bike's total angular momentum unchanged. ODE
// accumulates them until the next world step, so this has to run before that step.
void apply_steering_torque(rider_state* rider, float tau)
{
    float a[3];
    steering_axis(rider, a);
    dVector3 w;
    dBodyVectorToWorld(rider->frame, a[0], a[1], a[2], w);
    dBodyAddTorque(rider->front_wheel, tau * w[0], tau * w[1], tau * w[2]);
    dBodyAddTorque(rider->frame, -tau * w[0], -tau * w[1], -tau * w[2]);
}

float front_wheel_slip_angle(const rider_state* rider)
{
    float a[3];
    steering_axis(rider, a);
    const dReal* velocity = dBodyGetLinearVel(rider->front_wheel);
    dVector3 v;
    // The fork's coordinates are used because the wheel's own axes spin with it.
    dBodyVectorFromWorld(rider->fork_upper, velocity[0], velocity[1], velocity[2], v);
    // The velocity along the fork's backward direction (0, -az, ay).
    float vx = float(v[0]);
    float back = float(v[2]) * a[1] - float(v[1]) * a[2];
    // At very low speed the direction of travel is mostly noise, so no slip is reported.
    if (vx * vx + back * back <= 1)
        return 0;
    // Drifting toward positive x gives a negative slip: vx 5 with 10 forward gives about -0.46.
    return -std::atan2(vx, -back);
}

float steering_hinge_command(const rider_state* rider, float target_angle)
{
    constexpr float dead_band = 1.0f / 32;
    constexpr float rate_dead_band = 1.0f / 2400;
    float angle = float(dJointGetHingeAngle(rider->steering_hinge));
    float rate = float(dJointGetHingeAngleRate(rider->steering_hinge));
    float c = target_angle - angle;
    float d;
    // The wanted bar rate is 8 times the error beyond the dead band, held to 1.75 rad/s once the
    // error reaches 0.25. Subtracting the present rate damps the motion, and inside the dead band
    // only that damping remains.
    if (c < -0.25f)
        d = -1.75f - rate;
    else {
        c = std::fmin(c, 0.25f);
        if (c < 0)
            d = c + dead_band <= 0 ? (c + dead_band) * 8 - rate : -rate;
        else
            d = c - dead_band >= 0 ? (c - dead_band) * 8 - rate : -rate;
    }
    // Tiny commands become 0, and the rest shift by the same amount so the output stays
    // continuous. At rest with an error of 5/32, d is 1 - 1/2400 and the result just under 0.5.
    if (d > rate_dead_band)
        d -= rate_dead_band;
    else if (d < -rate_dead_band)
        d += rate_dead_band;
    else
        d = 0;
    return clamp(0.5f * d, -2.0f / 3, 2.0f / 3);
}

float frame_roll_rate(const rider_state* rider)
{
    const dReal* w = dBodyGetAngularVel(rider->frame);
    dVector3 local;
    // ODE gives the spin in world coordinates; in the frame's own, local[2] is the part about its
    // z axis.
    dBodyVectorFromWorld(rider->frame, w[0], w[1], w[2], local);
    return float(local[2]);
}

float target_lean_range(const rider_state* rider, float speed, int sharpness)
{
    float most = rider->max_dab_speed;
    float limit = rider->roll_limit_angle;
    float squared = speed * speed;
    // This comes first so that a standing bike gets no lean even when max_dab_speed is 0.
    if (speed == 0)
        return 0;
    // A full turn means no practical limit. Past this test max_dab_speed is nonzero, so its square
    // can divide.
    if (squared >= most * most)
        return 2 * pi;
    if (squared <= dab_blend_speed * dab_blend_speed) {
        // Higher sharpness reaches the roll limit at lower speeds. At half of max_dab_speed, rest
        // is 0.75: sharpness 4 gives 0.68 of the limit, 32 nearly all of it.
        float rest = 1 - clamp(squared / (most * most), 0, 1);
        float power = 1;
        for (int i = 0; i < sharpness; i++)
            power *= rest;
        return (1 - power) * limit;
    }
    float blend_squared = dab_blend_speed * dab_blend_speed;
    return limit +
        (2 * pi - limit) * clamp((squared - blend_squared) / (most * most - blend_squared), 0, 1);
}

float steering_lock(const rider_state* rider, float front_speed)
{
    // The floor of 1 keeps the reciprocal finite for a wheel that stands still or spins backward.
    float s = std::fmax(1.0f, front_speed);
    float full_speed = rider->full_lock_speed;
    // The gap of at least 1 keeps the divisor of f from becoming 0.
    float restricted_speed = std::fmax(rider->restricted_lock_speed, full_speed + 1);
    // f is linear in 1 / speed, from 1 at full_lock_speed to 0 at the restricted speed. With 10
    // and 40, a speed of 16 gives 0.0375 / 0.075 = 0.5.
    float f = clamp((1 / s - 1 / restricted_speed) / (1 / full_speed - 1 / restricted_speed), 0, 1);
    const dReal* p = dBodyGetPosition(rider->front_wheel);
    int tile = tile_type_at(active_terrain, float(p[0]), float(p[2]));
    // More grip means a smaller restricted lock: 0.3 becomes 0.6 at friction 0.5. The friction
    // floor prevents a division by zero, and full_lock caps the result on slippery ground.
    float mu = std::fmax(active_terrain->friction_values[tile][0], min_ground_friction);
    float restricted = std::fmin(full_lock, rider->restricted_lock / mu);
    return restricted + (full_lock - restricted) * f;
}

void steer_bike(rider_state* rider)
{
    // Cleared before the bail test, so a bail doesn't leave the last step's level behind.
    rider->steer_assist = 0;
    if (rider->bail_timer > 0)
        return;
    float low = -rider->max_steering_force;
    float high = rider->max_steering_force;
    float command = rider->steering_strength * rider->steer * rider->direct_steering;
    float front_speed = front_rolling_speed(rider);
    float bar_angle = float(dJointGetHingeAngle(rider->steering_hinge));
    float slip = front_wheel_slip_angle(rider);
    float lock = steering_lock(rider, front_speed);
    limit_slip(rider, lock, front_speed, slip, &low, &high);

    float lean = body_tilt_angle(rider->frame);
    float torque;
    if (!(rider->front_contact.depth > 0) ||
        !(dJointGetHingeAngleRate(rider->front_axle) > barely_turning)) {
        // Off the ground or barely rolling: the bars centre themselves.
        rider->land_damping = rider->land_damping_factor;
        // Bars 0.1 rad to the left get a torque of -5.
        torque = -centring_rate * bar_angle;
        if (!(rider->options & option_steer_feeds_motor))
            command = 0;
    } else {
        float roll_rate = frame_roll_rate(rider);
        float speed = frame_speed(rider);
        torque = roll_control(rider, lean, roll_rate, speed);
        // At full direct steering the blend would return the command unchanged, so it is skipped.
        if (rider->direct_steering < 1)
            command = lean_command(rider, command, lean, roll_rate, speed);
    }
    // Only the balancing torque fades; the command is added afterwards at full strength.
    torque = fade_for_contact(rider, torque);
    float tau = (torque + command) * 1.5f;
    rider->steer_assist = steer_assist_level(front_speed, lock, lean, slip, bar_angle);
    // The limits apply to the scaled sum, so a reversed limit overrides both the rider's command
    // and the controller.
    apply_steering_torque(rider, clamp(tau, low, high));
}

void steer_arcade(rider_state* rider)
{
    float lean = body_tilt_angle(rider->frame);
    // Roll damping from 40 to 80 maps to 0 to 1 and slows the fastest roll from 1.5 to 1 rad/s.
    float damping = clamp((rider->roll_damping - 40) * 0.025f, 0, 1);
    float target = -rider->steer * pi / 4;
    // The roll runs at full rate until 1/16 rad from the target, then slows in proportion, so it
    // settles without overshooting back and forth. With no damping, an error of 1/32 gives 0.75
    // rad/s.
    float rate = (1.5f - 0.5f * damping) * std::fmin(std::fabs(lean - target), 0.0625f) * 16;
    dVector3 roll_axis;
    body_axis(rider->frame, 2, roll_axis);
    add_world_amotor(rider->frame, roll_axis, lean < target ? rate : -rate, 1000);

    // The hinge target is measured from the slip angle, so with no steering input the bars turn
    // toward the direction of travel.
    apply_steering_torque(rider,
        steering_hinge_command(rider, front_wheel_slip_angle(rider) - 0.5f * rider->steer) *
            rider->steering_strength);

    // Tail drag keeps the bike pointing along its path.
    dVector3 tail;
    // The point's velocity includes the frame's turning as well as its travel, so a drag 20 units
    // back also damps yaw.
    dBodyGetRelPointVel(rider->frame, 0, 0, 20, tail);
    dBodyAddForceAtRelPos(
        rider->frame, -0.25 * tail[0], -0.25 * tail[1], -0.25 * tail[2], 0, 0, 20);
}
