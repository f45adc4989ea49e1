// The per-tick bike and rider step: bails and re-mounting, the walking and dab assists, the
// rider's soft seat, the fork and shock motors, steering damping, and the order in which the
// steering, drivetrain and attitude control run.
#include "bike/rider_step.h"

#include "bike/attitude_control.h"
#include "bike/contact_joints.h"
#include "bike/drivetrain.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "bike/shape_contact.h"
#include "bike/steering.h"
#include "bike/step_math.h"
#include "bike/tethers.h"
#include "resources/angles.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

#include <cmath>
#include <cstring>

namespace {

// bail_timer counts down, so a larger value is earlier in the bail: above 511 the rider is left to
// tumble, from 511 the re-mount tethers pull, from 319 a foot walks as well, and at 0 the rider is
// seated.
constexpr int remount_start = 511;        // the re-mount tethers pull from here down
constexpr int foot_walk_start = 319;      // from here the upper foot walks back to its peg
constexpr float tumbling_squared = 4;     // (ft/s)^2 of rider motion that holds the bail timer
constexpr float separation_squared = 961; // 31 ft/s of the rider off the frame
constexpr float impact_squared = 1893376; // 1376 ft/s/s of the rider's deceleration
constexpr float walk_step_rate = 0.049473900056532176f; // 2 pi / 127: a walking step a second
constexpr float seat_spring_share = 16.0f / 75;
constexpr dReal air_spring_force = 82.461692810058594;
constexpr float foot_above_ground = 0.25f;
// A factor per tick, not per second, so the feet slow at a different rate if the tick length
// changes.
constexpr float foot_damping = 0.9375f; // per tick
constexpr int soft_contact_mode = dContactSoftERP | dContactSoftCFM;

bool bailing(const rider_state* rider) { return rider->bail_timer > 0; }

bool touches(const wheel_contact& wheel) { return wheel.depth > 0; }

float frame_speed(const rider_state* rider)
{
    return float(std::sqrt(squared_speed(rider->frame)));
}

// The rider's rest position relative to the frame body's centre. Both centres are given in bike
// coordinates, so their difference can be used as a point in the frame body's own axes.
void seat_offset(const rider_state* rider, float out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = rider->bike.rider_centre[i] - rider->bike.frame_centre[i];
}

void seat_position(const rider_state* rider, dVector3 out)
{
    float c[3];
    seat_offset(rider, c);
    dBodyGetRelPointPos(rider->frame, c[0], c[1], c[2], out);
}

// A one-step spring-damper that moves the rider body along the unit normal by depth.
void add_soft_contact(rider_state* rider, const dReal normal[3], dReal depth, float kp, float kd)
{
    float h = float(tick_length);
    dContact contact;
    memset(&contact, 0, sizeof(contact));
    contact.surface.mode = soft_contact_mode;
    contact.surface.mu = 0;
    // The usual ODE conversion of a spring kp and damper kd into CFM and ERP for one step of
    // length h. The divisor must not be 0, so callers skip the contact when both constants are 0.
    // With kd at 0 the ERP comes out as 1 and the CFM alone sets the stiffness.
    float cfm = 1 / (kd + h * kp);
    contact.surface.soft_cfm = cfm;
    contact.surface.soft_erp = float(h * kp * cfm);
    const dReal* p = dBodyGetPosition(rider->rider);
    for (int i = 0; i < 3; i++) {
        contact.geom.pos[i] = p[i];
        contact.geom.normal[i] = normal[i];
    }
    contact.geom.depth = depth;
    dJointID joint = dJointCreateContact(physics_world, contact_joint_group, &contact);
    dJointAttach(joint, rider->rider, rider->frame);
}

// A contact pushes only along its normal and takes a positive depth, so the sign of the error goes
// into the normal. An error of -0.2 along the up axis becomes a downward normal with a depth of
// 0.2.
void add_soft_contact_along(
    rider_state* rider, const dVector3 axis, dReal error, float kp, float kd)
{
    dReal sign = error < 0 ? -1 : 1;
    dReal normal[3] = {sign * axis[0], sign * axis[1], sign * axis[2]};
    add_soft_contact(rider, normal, std::fabs(error), kp, kd);
}

// Marks a stop once the bike is below walking speed more than two seconds after the race start. A
// mishap already set is left alone, so a 2 from the gate tracker is not turned back into 1.
void note_stop(rider_state* rider)
{
    if (rider->mishap != 0)
        return;
    if (!(race_tick * tick_length > race_start_tick * tick_length + 2))
        return;
    if (frame_speed(rider) < walking_speed)
        rider->mishap = 1;
}

// Moves the counter one towards 0 each tick from either side, and snaps to 0 within 1 so that it
// cannot swing past: -2.5, -1.5, -0.5, 0. While it is negative, start_bail_if_allowed starts no
// bail.
void count_contact_down(rider_state* rider)
{
    float& c = rider->contact_counter;
    if (c > 1)
        c -= 1;
    else if (c < -1)
        c += 1;
    else
        c = 0;
}

// While the rider tumbles the bail holds: the arms stay on the bars, and rider and bike collide.
void hold_tumbling_rider(rider_state* rider)
{
    const bike_info& b = rider->bike;
    float arm = (b.limb_lengths[0] + b.limb_lengths[1]) * 0.875f;
    for (int side = 0; side < 2; side++)
        tether_body_points(rider->rider, b.shoulders[side], rider->fork_upper, b.grips[side], arm);
    // Early in the bail an 8 ft tether ties the hips to a point 10 ft behind the grips, which
    // keeps them about 2 ft behind the bars at the least. It is dropped once re-mounting starts.
    if (rider->bail_timer > remount_start) {
        float hips[3] = {0, b.hips[0][1], b.hips[0][2]};
        float behind_bars[3] = {0, b.grips[0][1], b.grips[0][2] + 10};
        tether_body_points(rider->rider, hips, rider->fork_upper, behind_bars, 8);
    }
    if (!rider->rider_shape)
        return;
    body_pose rider_pose = get_body_pose(rider->rider);
    if (rider->frame_shape) {
        body_pose pose = get_body_pose(rider->frame);
        collide_shapes(rider->frame_shape, rider->frame, pose.position, pose.rotation,
            rider->rider_shape, rider->rider, rider_pose.position, rider_pose.rotation,
            contact_joint_mode);
    }
    if (rider->fork_upper_shape) {
        body_pose pose = get_body_pose(rider->fork_upper);
        collide_shapes(rider->fork_upper_shape, rider->fork_upper, pose.position, pose.rotation,
            rider->rider_shape, rider->rider, rider_pose.position, rider_pose.rotation,
            contact_joint_mode);
    }
}

// The rider takes the rest position and the frame's rotation before the joint is attached again,
// so the joint starts with no error to pull out. The velocities are left as they are.
void put_rider_on_seat(rider_state* rider)
{
    dVector3 seat;
    seat_position(rider, seat);
    dBodySetPosition(rider->rider, seat[0], seat[1], seat[2]);
    dBodySetRotation(rider->rider, dBodyGetRotation(rider->frame));
    dJointAttach(rider->rider_joint, rider->rider, rider->frame);
}

// The timer runs only while the rider moves slower than 2 ft/s, so a bail lasts as long as the
// tumbling plus the count. Once re-mounting has begun, a rider who speeds up again gets both the
// tumbling hold and the re-mount tethers in that tick.
void run_bail(rider_state* rider)
{
    if (squared_speed(rider->rider) >= tumbling_squared)
        hold_tumbling_rider(rider);
    else
        rider->bail_timer -= 1;
    if (rider->bail_timer <= remount_start)
        remount_rider(rider);
    // Reached once per bail, because step_rider calls this only while the timer is above 0. The
    // rest of that step already sees the rider as seated.
    if (rider->bail_timer == 0)
        put_rider_on_seat(rider);
}

// Backing up: the bike walks backwards one step a second, turning with the steering.
void walk_backwards(rider_state* rider)
{
    // A smooth pulse for each step: 0 at tick 0 of the 128, about 1 at tick 64 and 0 again at tick
    // 127, so the bike starts and ends each step at rest.
    float k = (1 - std::cos(float(race_tick & 127) * walk_step_rate)) * 0.5f;
    // The first multiple of 128 after the race start; a start at tick 300 gives 384. Before it,
    // the mask lets the bike walk only in the first 128 of every 512 ticks, one step in four.
    int first_second = int(std::floor(race_start_tick / 128.0) + 1) * 128;
    if (race_tick < first_second && (race_tick & 384) != 0)
        k = 0;
    rider->sit_dab = bailing(rider) ? 0 : 1;
    dVector3 back;
    body_axis(rider->frame, 2, back);
    // The speed peaks at 4 ft/s and averages half of that over a step.
    dReal target[3] = {4 * k * back[0], 4 * k * back[1], 4 * k * back[2]};
    pull_body_toward(rider->frame, 2000, target);
    dJointID motor = dJointCreateAMotor(physics_world, contact_joint_group);
    dJointAttach(motor, rider->frame, nullptr);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, 0, 1, 0);
    // Full steering turns the bike about the world's vertical at up to 90 degrees a second. The
    // factor k keeps the turn in time with the walking, so the bike does not pivot while it stands
    // between steps.
    dJointSetAMotorParam(motor, dParamVel, -rider->steer * k * pi / 2);
    dJointSetAMotorParam(motor, dParamFMax, 2000);
}

// Dab when stopped: the rider sits and puts a foot down, and at a standstill holds the brakes.
void dab_when_stopped(rider_state* rider)
{
    float speed = frame_speed(rider);
    float most = dab_speed_limit(rider);
    if (speed > most)
        return;
    float lean = std::fabs(body_tilt_angle(rider->frame));
    // Above 15 ft/s a dab also needs lean, and more of it with speed: 22.5 degrees at 22.5 ft/s,
    // and 45 degrees from 30 ft/s up.
    if (speed > dab_blend_speed &&
        lean < clamp((speed - dab_blend_speed) / dab_blend_speed, 0, 1) * pi / 4)
        return;
    // Power reaches the wheel only with both throttle and clutch. A bike driven at walking speed
    // or more and within 11.25 degrees of upright needs no foot down.
    bool driving = rider->throttle != 0 && rider->clutch != 0;
    if (driving && speed >= walking_speed && lean <= pi / 16)
        return;
    // The slower the bike, the deeper the dab: with a limit of 20 ft/s, 5 ft/s gives 0.75. The
    // larger of this and the rider's own input wins, so the assist never lifts a rider who chose
    // to sit.
    rider->sit_dab =
        bailing(rider) ? 0 : clamp(std::fmax(clamp(1 - speed / most, 0, 1), rider->sit_dab), 0, 1);
    if (speed < walking_speed && !driving && touches(rider->front_contact) &&
        touches(rider->rear_contact)) {
        rider->front_brake = rider->rear_brake = 1;
        const dReal still[3] = {0, 0, 0};
        pull_body_toward(rider->frame, 1000, still);
    }
}

// Springs between the rider and the seat, fore-aft and vertical, as one-step soft contacts.
void hold_rider_on_seat(rider_state* rider)
{
    dVector3 rest, up, back;
    seat_position(rider, rest);
    body_axis(rider->frame, 1, up);
    body_axis(rider->frame, 2, back);
    const dReal* p = dBodyGetPosition(rider->rider);
    // The error points from the rider to the rest position: s_y is positive when the rider is
    // below it, s_z when the rider is ahead of it.
    dReal e[3] = {rest[0] - p[0], rest[1] - p[1], rest[2] - p[2]};
    float s_y = float(dot3(e, up));
    float s_z = float(dot3(e, back));
    float m = rider->bike.rider_mass * seat_spring_share;
    float sit = rider->sit_dab;

    // The fore-aft goal follows the height: a standing rider moves half a foot back for each foot
    // risen, a fully seated one a whole foot. A positive lean moves the goal further back.
    float target = clamp((0.5f + 0.5f * sit) * s_y - rider->lean, -0.75f, 0.75f);
    float error = s_z - target;
    // Beyond 0.75 ft either way these stiff values act as a stop. Inside, the spring stiffens with
    // the error, and kd is 0 because rider_zdamping acts through the joint in
    // set_rider_joint_damping.
    float kp = 2500 * m, kd = 2500 * m;
    if (s_z >= -0.75f && s_z <= 0.75f) {
        kp = (100 * std::fabs(error) + 600 * rider->rider_zspring) * m;
        kd = 0;
    }
    if (kp > 0)
        add_soft_contact_along(rider, back, error, kp, kd);

    // Zero error lies 0.125 ft above the rest position when standing and 0.375 ft below it when
    // fully seated. The stiff stops take over 0.75 ft above and 0.5 ft below.
    float vertical = s_y + 0.125f - 0.5f * sit;
    kp = kd = 2500 * m;
    if (s_y >= -0.75f && s_y <= 0.5f) {
        kp = 400 * rider->rider_yspring * m;
        kd = 100 * rider->rider_ydamping * m;
    }
    if (kp + kd > 0)
        add_soft_contact_along(rider, up, vertical, kp, kd);
}

// With an ERP of 0 the suspension corrects no position and acts as a pure damper, whose strength
// is the inverse of the CFM. The added 5 keeps the divisor above 0 when rider_zdamping is 0.
void set_rider_joint_damping(rider_state* rider)
{
    float m = rider->bike.rider_mass * seat_spring_share;
    dJointSetHinge2Param(rider->rider_joint, dParamSuspensionERP, 0);
    dJointSetHinge2Param(
        rider->rider_joint, dParamSuspensionCFM, 1 / ((30 * rider->rider_zdamping + 5) * m));
}

// Spring, damper and air spring of the fork, fading out over the last 1/32 of its extension.
void drive_fork(rider_state* rider)
{
    float p = float(dJointGetSliderPosition(rider->fork_slider));
    float r = float(dJointGetSliderPositionRate(rider->fork_slider));
    float travel = rider->bike.fork_travel;
    float damping = r < 0 ? rider->fork_compression_damping : rider->fork_rebound_damping;
    float spring = (rider->fork_preload - p) * rider->fork_spring_rate - r * damping;
    float q = clamp(-p, 0, travel);
    dReal gap = travel + rider->fork_air_gap;
    // Air squeezed with exponent 1.4, less its force at full extension, so it adds nothing there.
    // With 1 ft of travel and a 0.2 ft air gap, full compression gives 6 to the power 1.4, less 1:
    // about 11.3 times air_spring_force. Clamping q to the travel keeps the divisor at
    // fork_air_gap or more.
    float air = float(air_spring_force * std::pow(gap / (gap - q), 1.4) - air_spring_force);
    float force = (spring + air) * clamp(-32 * p / travel, 0, 1);
    // The slider motor serves as a force: it aims at a speed the fork will not reach, so it pushes
    // with its full FMax. When damping outweighs the spring the force is negative, and a target of
    // 0 makes the motor a brake that cannot reverse the fork.
    dJointSetSliderParam(rider->fork_slider, dParamVel, force >= 0 ? 100 : 0);
    dJointSetSliderParam(rider->fork_slider, dParamFMax, std::fabs(force));
}

// The shock acts on the swingarm through a lever whose ratio changes with the travel.
void drive_shock(rider_state* rider)
{
    float a = float(dJointGetHingeAngle(rider->swingarm_hinge));
    float w = float(dJointGetHingeAngleRate(rider->swingarm_hinge));
    float travel = rider->bike.swingarm_travel;
    float extended = rider->bike.shock_ratio_extended;
    float compressed = rider->bike.shock_ratio_compressed;
    float f = -a / travel;
    float ratio = extended + (compressed - extended) * f / travel;
    // This is the integral of ratio over f, so the two formulas must be changed together.
    float shock_travel = extended * f + 0.5f * (compressed - extended) * f * f / travel;
    float damping = w >= 0 ? rider->shock_rebound_damping : rider->shock_compression_damping;
    // The spring force passes through the lever once, hence one ratio. The damper also moves at
    // ratio times w, so its term carries the ratio twice.
    float force = clamp(-32 * a / travel, 0, 1) *
        (ratio * rider->shock_spring_rate * (shock_travel + rider->shock_preload) -
            ratio * ratio * damping * w);
    dJointSetHingeParam(rider->swingarm_hinge, dParamVel, force >= 0 ? 100 : 0);
    dJointSetHingeParam(rider->swingarm_hinge, dParamFMax, std::fabs(force));
}

// Damps the front wheel's turning about everything but its axle, against the frame.
void damp_steering(rider_state* rider)
{
    const dReal* w = dBodyGetAngularVel(rider->front_wheel);
    dVector3 axle;
    dBodyVectorToWorld(rider->front_wheel, 1, 0, 0, axle);
    // The part of the spin along the axle is taken out before damping, so the wheel rolls freely.
    // The frame gets the opposite torque, which leaves the total angular momentum of the bike
    // unchanged.
    dReal along = dot3(axle, w);
    dReal k = rider->steering_damping;
    dReal t[3];
    for (int i = 0; i < 3; i++)
        t[i] = (axle[i] * along - w[i]) * k;
    dBodyAddTorque(rider->front_wheel, t[0], t[1], t[2]);
    dBodyAddTorque(rider->frame, -t[0], -t[1], -t[2]);
}

void walk_foot_to_peg(rider_state* rider)
{
    int side = body_tilt_angle(rider->frame) < 0 ? 0 : 1;
    // The goal is 3 ft above the peg and 1 ft behind it, in the frame's axes.
    const float* peg = rider->bike.footpegs[side];
    crash_point& foot = rider->crash_points[side];
    dVector3 target;
    dBodyGetRelPointPos(rider->frame, peg[0], peg[1] + 3, peg[2] + 1, target);
    dReal d[3];
    // The factor of 32 sets where the foot slows: farther than 1/32 ft it moves at the full 4
    // ft/s, and at 1/64 ft at 2 ft/s. update_bailed_rider then moves the foot with this velocity.
    for (int i = 0; i < 3; i++)
        d[i] = (target[i] - foot.position[i]) * 32;
    dReal length = std::sqrt(dot3(d, d));
    if (length == 0)
        return;
    if (length > 1)
        for (dReal& x : d)
            x /= length;
    for (int i = 0; i < 3; i++)
        foot.velocity[i] = float(4 * d[i]);
}

void start_bail_if_allowed(rider_state* rider, dReal squared, dReal limit)
{
    if (squared > limit && rider->bail_timer < 1 && rider->contact_counter >= 0)
        start_bail(rider);
}

} // namespace

void step_rider(rider_state* rider)
{
    if (!is_rider_present(rider)) {
        update_bailed_rider(rider);
        return;
    }
    note_stop(rider);
    count_contact_down(rider);
    // Checked before the bail runs, so a bail started here is already handled in this tick.
    check_separation_bail(rider);
    if (bailing(rider))
        run_bail(rider);

    // The assists may hold these for this step only.
    float sit_dab = rider->sit_dab;
    float front_brake = rider->front_brake;
    float rear_brake = rider->rear_brake;
    if (rider->back_up > 0 && frame_speed(rider) < walking_speed)
        walk_backwards(rider);
    else if (rider->options & option_auto_dab)
        dab_when_stopped(rider);

    hold_rider_on_seat(rider);
    set_rider_joint_damping(rider);
    drive_fork(rider);
    drive_shock(rider);
    if (!(rider->options2 & option2_arcade_physics))
        steer_bike(rider);
    else if (!bailing(rider))
        steer_arcade(rider);
    step_drivetrain(rider);
    damp_steering(rider);
    balance_joint_forces(rider);
    attitude_assists(rider);
    // Without this the assists would latch: dab_when_stopped keeps the larger sit_dab, so a forced
    // dab would feed the next step, and the brakes would stay on.
    rider->sit_dab = sit_dab;
    rider->front_brake = front_brake;
    rider->rear_brake = rear_brake;

    update_bailed_rider(rider);
    const dReal* v = dBodyGetLinearVel(rider->rider);
    // Written after check_separation_bail has read the same slot, so that check finds the velocity
    // of four ticks ago.
    float* kept = rider->rider_velocities[race_tick & 3];
    for (int i = 0; i < 3; i++)
        kept[i] = float(v[i]);
}

void check_separation_bail(rider_state* rider)
{
    if (rider->bail_timer != 0)
        return;
    const dReal* p = dBodyGetPosition(rider->rider);
    const dReal* v = dBodyGetLinearVel(rider->rider);
    dVector3 frame_velocity;
    // The frame's velocity at the rider's position, so a turning or pitching bike does not by
    // itself count as separation.
    dBodyGetPointVel(rider->frame, p[0], p[1], p[2], frame_velocity);
    dReal relative[3] = {
        v[0] - frame_velocity[0], v[1] - frame_velocity[1], v[2] - frame_velocity[2]};
    start_bail_if_allowed(rider, dot3(relative, relative), separation_squared);

    // The rider's acceleration over the last four ticks, gravity taken out.
    const float* old = rider->rider_velocities[race_tick & 3];
    dReal scale = 0.25 / tick_length;
    // Adding 32 cancels gravity: free fall gives 0 and standing still gives 32. At 128 ticks a
    // second, the limit of 1376 ft/s/s is a horizontal change of 43 ft/s within four ticks.
    dReal a[3] = {(v[0] - old[0]) * scale, (v[1] - old[1]) * scale + 32, (v[2] - old[2]) * scale};
    start_bail_if_allowed(rider, dot3(a, a), impact_squared);
}

void remount_rider(rider_state* rider)
{
    // The tethers shrink from 5 ft at 512 ticks to nothing at 128.
    float length = clamp(float(rider->bail_timer - 128) / 384.0f, 0, 1) * 5;
    float c[3];
    seat_offset(rider, c);
    const float centre[3] = {0, 0, 0};
    tether_body_points(rider->frame, c, rider->rider, centre, length);
    const float sides[2] = {-5, 5};
    // Together with the centre, these points 5 ft to each side and 10 ft up form a triangle. As
    // the tethers shrink to nothing, the matching corners meet, which turns the rider into line
    // with the frame as well as moving him to the seat.
    for (float side : sides) {
        const float on_frame[3] = {c[0] + side, c[1] + 10, c[2]};
        const float on_rider[3] = {side, 10, 0};
        tether_body_points(rider->frame, on_frame, rider->rider, on_rider, length);
    }
    if (rider->bail_timer <= foot_walk_start)
        walk_foot_to_peg(rider);
}

void update_bailed_rider(rider_state* rider)
{
    float h = float(tick_length);
    // The foot-down pose fades from 1 to 0 in a quarter of a second. This comes before the bail
    // test, so it also runs for seated and absent riders.
    rider->dab_level = std::fmax(0.0f, rider->dab_level - 4 * h);
    if (!bailing(rider))
        return;
    const bike_info& b = rider->bike;
    dVector3 hips[2], down;
    for (int side = 0; side < 2; side++)
        dBodyGetRelPointPos(
            rider->rider, b.hips[side][0], b.hips[side][1], b.hips[side][2], hips[side]);
    dBodyVectorToWorld(rider->rider, 0, -1, 0, down);
    // One foot of length below the left hip along the rider's own down axis; the same plane limits
    // both feet.
    dReal plane_point[3] = {hips[0][0] + down[0], hips[0][1] + down[1], hips[0][2] + down[2]};
    float leg = b.limb_lengths[2] + b.limb_lengths[3];

    for (crash_point& foot : rider->crash_points)
        for (int i = 0; i < 3; i++)
            foot.position[i] += foot.velocity[i] * h;
    for (int side = 0; side < 2; side++) {
        crash_point& foot = rider->crash_points[side];
        foot.velocity[1] -= 32 * h;
        float ground = terrain_height_at(active_terrain, foot.position[0], foot.position[2]);
        // A foot that reaches the ground loses its sideways speed too, so it plants instead of
        // sliding.
        if (foot.position[1] < ground + foot_above_ground) {
            foot.position[1] = ground + foot_above_ground;
            for (float& v : foot.velocity)
                v = 0;
        }
        // Damping after gravity also caps the fall: left to itself, a foot settles at 15 times the
        // speed that gravity adds in one tick.
        for (float& v : foot.velocity)
            v *= foot_damping;
        // The leg tether and the plane come last, so they act on the velocity that moves the foot
        // in the next tick.
        tether_point(rider->rider, hips[side], leg, foot.position, foot.velocity);
        limit_point_to_plane(rider->rider, plane_point, down, foot.position, foot.velocity);
    }
}
