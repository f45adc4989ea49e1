// The riding controller of the auto pilot. Lean is the frame's tilt, positive to the left; the
// frame's roll rate about its own z axis is positive toward positive lean; a positive steering
// value turns the bars left, which by counter-steering rolls the bike to the right.
#include "race/auto_pilot_steering.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "bike/steering.h"
#include "race/line_target.h"
#include "race/robot_path.h"
#include "race/robot_progress.h"
#include "race/robot_traffic.h"
#include "resources/angles.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/vector3.h"

#include <cmath>

namespace {

const float gravity = 32;
const double stall_seconds = 3;
const float most_grip_angle = 1.1780972f; // 3 pi / 8
const float lift_fade = 1.3744469f;       // near a jump the lean goes down to about pi / 16
const float upright_speed = 7.5f;         // ft/s: below this the bike is held upright
const float lean_speed = 10;              // ft/s: full lean from here
const float sliding_front = 4;            // ft/s of front contact slide: steer along the slide
const float pass_speed = 20;              // ft/s past a stopped bike
const float rejoin_speed = 30;            // ft/s riding back onto the path
const double queue_seconds = 8;           // waiting in line without progress along the path
const float off_path = 6;                 // feet: a quarter of the track's width
const float off_track = 12;               // feet: half the track's width
const float far_aim_samples = 16;         // samples: the furthest aim along the path

// Lowers the lean target to what the ground's grip holds at each point ahead; the speed then
// has to come down with it.
float clamp_to_grip(
    rider_state* rider, float theta, float tilt, float m, float radius, int k, float* vt)
{
    float points[6][3];
    for (int i = 0; i < 5; i++) {
        const line_sample& s = path_sample(rider, k + 4 - i);
        points[i][0] = s.x;
        points[i][1] = s.y;
        points[i][2] = s.z;
    }
    const dReal* w = dBodyGetPosition(rider->front_wheel);
    const dReal* wv = dBodyGetLinearVel(rider->front_wheel);
    for (int c = 0; c < 3; c++)
        points[5][c] = (float)(w[c] + 0.25 * wv[c]);
    float wanted = theta;
    for (const float* at : points) {
        float n[3];
        terrain_normal_at(active_terrain, at[0], at[2], n);
        dVector3 local;
        dBodyVectorFromWorld(rider->frame, n[0], n[1], n[2], local);
        float bank = (float)std::atan2(local[0], local[1]);
        int tile = tile_type_at(active_terrain, at[0], at[2]);
        float grip =
            std::fmin(std::atan(active_terrain->friction_values[tile][0]), most_grip_angle);
        theta = clamp_keeping_nan(theta, tilt - bank - grip, tilt - bank + grip);
    }
    if (theta != wanted) {
        *vt =
            std::fmin(*vt, std::sqrt(std::tan(std::fabs(theta)) * m * std::fabs(radius) * gravity));
        rider->traction_limit_tick = race_tick;
    }
    return theta;
}

// A robot far off its path aims back onto it at a place on the path at least twice as far ahead
// as it is off it: aimed a few samples on from its place it crosses the path steeply and swings
// past it again, and aimed along a jump's direction from where it is, as near a jump, it rides on
// beside it, through whoops all the way off the track.
float aim_back_onto_path(const rider_state* rider, const float here[3], float p, float q, float off)
{
    for (float most = p + far_aim_samples; q < most; q += 1) {
        line_sample at = path_point_at(rider, q);
        if (std::hypot(at.x - here[0], at.z - here[2]) >= 2 * off)
            break;
    }
    return q;
}

// The point of the path to steer at; how far off its path the robot is, 0 before its first gate.
float aim_point(const rider_state* rider, const velocity_frame& frame, float p, int k, int jump,
    float tj, float tilt, float m, float* gain, float* lim, float aim[3])
{
    float here[3];
    position_of(rider->frame, here);
    line_sample target;
    float off = 0;
    if (rider->gates_passed < 1) {
        target = path_point_at(rider, p + 4);
    } else {
        int n = 0, end = k + 7 < rider->path.count ? k + 7 : rider->path.count;
        for (int i = k + 1; i < end && n < 6; i++, n++) {
            const line_sample& s = path_sample(rider, i);
            float d[3] = {s.x - here[0], 0, s.z - here[2]};
            float ahead = -dot3(d, frame.backward);
            if (!(ahead > 0 && std::fabs(dot3(d, frame.lateral)) <= ahead / 8))
                break;
        }
        float f = clamp_unit_keeping_nan((20 - (float)n) / 17);
        *gain = 4 * f;
        *lim = f * pi / m;
        float q = n > 4 && std::fabs(tilt) < pi / 8 ? p + 3 : p + 2;
        // Off its path it goes by the place on the path nearest it: its place p is where the
        // bike's heading crosses the path, which for a bike thrown off it or turned across it lies
        // anywhere behind.
        float nearest = place_along_path(rider);
        line_sample beside = path_point_at(rider, nearest);
        off = std::hypot(beside.x - here[0], beside.z - here[2]);
        if (off > off_path) {
            target = path_point_at(
                rider, aim_back_onto_path(rider, here, nearest, nearest + (q - p), off));
        } else if (tj >= 2) {
            target = path_point_at(rider, q);
        } else {
            // Near a jump the aim swings to the rider's place moved along the jump's direction.
            float w = clamp_unit_keeping_nan(2 * (2 - tj));
            const line_sample &s3 = path_sample(rider, k + 3), &j0 = path_sample(rider, jump),
                              &j3 = path_sample(rider, jump + 3);
            target = {s3.x + w * ((j3.x + here[0] - j0.x) - s3.x),
                s3.y + w * ((j3.y + here[1] - j0.y) - s3.y),
                s3.z + w * ((j3.z + here[2] - j0.z) - s3.z), 0, 0};
        }
    }
    aim[0] = target.x;
    aim[1] = target.y;
    aim[2] = target.z;
    return off;
}

// The sum of both wheels' vertical ground forces in the rider's weights.
float load_factor(const rider_state* rider)
{
    float force = 0;
    const wheel_contact* wheels[] = {&rider->front_contact, &rider->rear_contact};
    for (const wheel_contact* wheel : wheels)
        if (wheel->depth > 0)
            force += (float)wheel->feedback.f1[1];
    return force / (gravity * rider->total_mass);
}

float front_slide_speed(const rider_state* rider)
{
    const float* v = rider->front_contact.contact_velocity;
    return std::sqrt(dot3(v, v));
}

// What a tick of steering works from and works out, step by step.
struct steering_tick {
    float p;          // the rider's place along its path
    int k;            // the sample it has reached
    float here_speed; // the path's speed at sample k
    float vt;         // the target speed
    float v;
    float here[3];
    int jump; // the next jump's first sample; -1 for none
    float tj; // seconds to the next jump
    float omega[3];
    float tilt;
    float m;         // the load factor, at least 1
    float lim, gain; // of the lean rate
    float r;         // the current turning radius
    velocity_frame frame;
    float off;                // ft off its path
    float pass;               // ft aside of the path past bikes stopped on it
    const rider_state* other; // the rider in the way; null for none
    float theta;              // the lean wanted
    float slide;              // the front wheel's
    float scale;              // of the throttle
};

// The path's speed here.
void read_path_speed(rider_state* rider, steering_tick& s)
{
    rider->sit_dab = 0;
    s.p = get_path_position(rider);
    s.k = (int)s.p;
    s.here_speed = std::fabs(path_sample(rider, s.k).speed);
    s.vt =
        s.here_speed + (std::fabs(path_sample(rider, s.k + 1).speed) - s.here_speed) * (s.p - s.k);
    s.v = speed_of(rider->frame);
    position_of(rider->frame, s.here);
}

// The next jump, in seconds away.
void time_to_jump(const rider_state* rider, steering_tick& s)
{
    s.jump = first_jump_ahead(rider, s.k);
    s.tj = 1000000;
    if (s.jump >= 0) {
        const line_sample& at = path_sample(rider, s.k);
        float d[3] = {at.x - s.here[0], at.y - s.here[1], at.z - s.here[2]};
        // At a stop the jump is as far as it gets.
        s.tj = (float)(s.jump - s.k) * 0.25f + std::sqrt(dot3(d, d)) / std::fmax(s.v, 1e-3f);
    }
}

// Load, lean-rate limit and the current turning radius.
void read_lean(const rider_state* rider, steering_tick& s)
{
    local_angular_velocity(rider, s.omega);
    s.tilt = body_tilt_angle(rider->frame);
    s.m = std::fmax(load_factor(rider) - 1, 1.0f);
    s.lim = pi / s.m;
    s.gain = 4;
    float tan_tilt = std::tan(s.tilt);
    if (std::fabs(tan_tilt) < 1e-6f) // upright: a straight line, not a division by zero
        tan_tilt = tan_tilt < 0 ? -1e-6f : 1e-6f;
    s.r = -s.v * s.v / (gravity * s.m * tan_tilt);
    s.frame = rider_velocity_frame(rider);
}

// Traffic: the rider in the way, whose speed applies once the jump's hold has had its say.
// A bike stopped on the path is passed beside it, as a rider goes round a fallen one, where
// there is room; then it is not in the way.
void watch_traffic(const rider_state* rider, steering_tick& s)
{
    const rider_state* blocker;
    s.pass = passing_offset(rider, s.k, &blocker);
    s.other = rider_in_the_way(rider, s.frame, s.pass != 0);
    if (!s.other)
        s.other = blocker;
}

// The lean the path's curve needs, within the ground's grip.
void choose_lean(rider_state* rider, steering_tick& s)
{
    float aim[3];
    s.off = aim_point(rider, s.frame, s.p, s.k, s.jump, s.tj, s.tilt, s.m, &s.gain, &s.lim, aim);
    if (s.pass != 0) {
        float rx, rz;
        path_right(rider, s.k + 2, &rx, &rz);
        aim[0] += s.pass * rx;
        aim[2] += s.pass * rz;
    }
    // Pulled aside round a bike, or a line that runs wide, the robot still rides through its gate.
    aim_through_next_gate(rider, aim);
    float radius = path_curvature(rider, aim, s.r, s.frame);
    s.theta = std::atan(-s.v * s.v / (gravity * s.m * radius));
    if (!std::isfinite(s.theta))
        s.theta = 0;
    s.theta = clamp_to_grip(rider, s.theta, s.tilt, s.m, radius, s.k, &s.vt);
}

// A sliding front wheel takes throttle off; at walking pace the bike stays upright; into a
// jump it holds the speed and straightens up.
void ease_for_slides_and_jumps(const rider_state* rider, steering_tick& s)
{
    s.slide = front_slide_speed(rider);
    s.scale = 1;
    if (rider->front_contact.depth >= 0)
        s.scale = clamp_unit_keeping_nan((16 - s.slide) / 16);

    if (s.v < upright_speed) {
        s.theta = 0;
        s.scale = 1;
    } else if (s.v < lean_speed) {
        float h = (s.v - upright_speed) * 0.4f;
        s.theta *= h;
        s.scale = 1 - (1 - s.scale) * h;
    }

    if (s.tj < 3) {
        float h = clamp_unit_keeping_nan((3 - s.tj) / 2);
        s.scale += (1 - s.scale) * h;
        s.vt += (std::fmax(s.v, s.here_speed + 2) - s.vt) * h;
        float most = pi / 2 - lift_fade * h;
        s.theta = clamp_keeping_nan(s.theta, -most, most);
        s.lim += (pi / 8 - s.lim) * clamp_unit_keeping_nan((3 - s.tj) / 3);
    }
}

// A rider ahead in the air or on the landing is in the way as much as one on the ground: the
// robot does not hold its speed into a jump onto it.
void slow_for_traffic(rider_state* rider, steering_tick& s)
{
    if (s.pass != 0)
        s.vt = std::fmin(s.vt, pass_speed);
    // Off the track, riding back onto its path at racing speed, a bike that swings its lean over
    // for the path's direction falls.
    if (s.off > off_track)
        s.vt = std::fmin(s.vt, rejoin_speed);
    if (s.other) {
        s.vt = auto_pilot_target_speed(rider, s.r, s.frame, s.v, s.vt, s.other);
        // Held up by a rider in its way, the robot waits in line, upright, rather than giving
        // up to recovery or counting as stuck; not for ever, though: in a heap where each waits
        // for another, recovery takes over.
        if (s.vt < s.here_speed - 1 && rider->bail_timer <= 0 && std::fabs(s.tilt) < 1 &&
            (race_tick - rider->progress_tick) * tick_length < queue_seconds)
            rider->path_progress_tick = rider->moving_tick = race_tick;
    }
    // A foot down below full lean, as in recovery: a robot slowed or stopped in traffic stays
    // upright (at 3-10 ft/s it tipped over).
    if (s.v < lean_speed)
        rider->sit_dab = 1;
}

// The lean rate, straightening up twice as fast; a tight lock only when leaning hard; the
// counter-steer for the lean rate, a sliding front wheel following its slide.
void steer_for_lean_rate(rider_state* rider, const steering_tick& s)
{
    float lim = s.lim;
    float c = (s.theta - s.tilt) * s.gain;
    if ((s.tilt >= 0 && c < 0) || (s.tilt < 0 && c >= 0))
        lim *= 2;
    c = clamp_keeping_nan(c, -lim, lim);

    rider->full_lock_speed = 1;
    rider->restricted_lock_speed = 50;
    set_restricted_lock_angle(
        rider, (4 * clamp_unit_keeping_nan(std::fabs(c) / pi) + 1) * pi / 180);

    float e = clamp_keeping_nan(c - s.omega[2], -0.125f, 0.125f);
    float along = steering_hinge_command(rider, front_wheel_slip_angle(rider));
    float steer = along;
    if (rider->front_contact.depth > 0)
        steer = along +
            (4 * (s.omega[2] - c + e) - along) *
                clamp_unit_keeping_nan((sliding_front - s.slide) / sliding_front);
    rider->steer = clamp_keeping_nan(steer, -1, 1);
}

// Speed, then the throttle smoothed and scaled.
void set_throttle(rider_state* rider, const steering_tick& s)
{
    rider->target_speed = s.vt;
    drive_auto_pilot_speed(rider, s.v, s.vt);
    float t = s.scale * rider->throttle;
    float held = rider->throttle_memory;
    float throttle;
    if ((race_tick - rider->traction_limit_tick) * tick_length >= 0.125)
        throttle = std::fmin(std::fmax(t, held - 1.0f / 32), 1.0f);
    else
        throttle = clamp_keeping_nan(t, 0, held + 1.0f / 32);
    rider->throttle_memory = throttle;
    rider->throttle = rider->bail_timer > 0 ? 0 : clamp_unit_keeping_nan(throttle);
}

} // namespace

float path_curvature(
    const rider_state* rider, const float point[3], float r, const velocity_frame& frame)
{
    const dReal* p = dBodyGetPosition(rider->frame);
    float d[3] = {point[0] - (float)p[0], point[1] - (float)p[1], point[2] - (float)p[2]};
    float x = dot3(d, frame.lateral), z = -dot3(d, frame.backward);
    if (z <= 0)
        return x >= 0 ? 10 : -10;
    // In double: a nearly straight path has a turning radius of many miles.
    double cx = (double)x - r, cz = z, length = std::sqrt(cx * cx + cz * cz);
    double qx = r, qz = 0;
    if (length > 0) {
        qx = r + std::fabs((double)r) * cx / length;
        qz = std::fabs((double)r) * cz / length;
    }
    double px = x + 2 * (x - qx), pz = z + 2 * (z - qz);
    if (std::fabs(px) < 1e-6)
        px = px < 0 ? -1e-6 : 1e-6;
    return (float)((px * px + pz * pz) / (2 * px));
}

void drive_auto_pilot_speed(rider_state* rider, float v, float vt)
{
    bool bailed = rider->bail_timer > 0;
    if (!(rider->rear_contact.depth > 0)) {
        rider->front_brake = rider->rear_brake = 0;
        float omega[3];
        local_angular_velocity(rider, omega);
        const dReal* front = dBodyGetPosition(rider->front_wheel);
        const dReal* back = dBodyGetPosition(rider->rear_wheel);
        float pitch_rate = omega[0]; // positive raises the nose
        rider->clutch = 0.125f;
        if ((back[1] <= front[1] || pitch_rate >= 0) && pitch_rate >= -pi / 4) {
            // A high nose comes down under the rear brake.
            rider->throttle = 0;
            if (back[1] + 1 < front[1] && pitch_rate >= -pi / 8) {
                rider->clutch = 0;
                rider->rear_brake = 1;
            }
        } else {
            rider->throttle = bailed ? 0 : 1;
        }
        return;
    }
    float throttle = 0, brake = 0;
    if (v < vt - 1)
        throttle = 1;
    else if (v < vt)
        throttle = vt - v;
    else
        brake = clamp_unit_keeping_nan(v - vt);
    rider->throttle = bailed ? 0 : clamp_unit_keeping_nan(throttle);
    rider->front_brake = rider->rear_brake = brake;
    // The gearbox has no neutral: the clutch stays in, and the automatic clutch lets the engine
    // idle at a stop.
    rider->clutch = 1;
}

void steer_auto_pilot(rider_state* rider)
{
    // Stalled: give up to recovery.
    if ((race_tick - rider->path_progress_tick) * tick_length > stall_seconds) {
        rider->recovery_count = 3;
        return;
    }
    steering_tick s;
    read_path_speed(rider, s);
    time_to_jump(rider, s);
    read_lean(rider, s);
    watch_traffic(rider, s);
    choose_lean(rider, s);
    ease_for_slides_and_jumps(rider, s);
    slow_for_traffic(rider, s);
    steer_for_lean_rate(rider, s);
    set_throttle(rider, s);
}
