// The riding controller of the auto pilot. Lean is the frame's tilt, positive to the left; the
// frame's roll rate about its own z axis is positive toward positive lean; a positive steering
// value turns the bars left, which by counter-steering rolls the bike to the right.
#include "race/auto_pilot_steering.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_setup.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "bike/steering.h"
#include "race/auto_pilot.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/line_target.h"
#include "resources/angles.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

const float gravity = 32;
const double stall_seconds = 3;
const float most_grip_angle = 1.1780972f; // 3 pi / 8
const float lift_fade = 1.3744469f;       // near a jump the lean goes down to about pi / 16
const float upright_speed = 7.5f;         // ft/s: below this the bike is held upright
const float lean_speed = 10;              // ft/s: full lean from here
const float sliding_front = 4;            // ft/s of front contact slide: steer along the slide
const float box_side = 2, box_behind = 4; // feet of a rider's swept box
const float braking = 5;                  // ft/s^2 the robot plans to brake at for traffic
const float close_gap = 8;                // ft: within one and a half bike lengths, ride slower
const float close_gap_growth = 4;         // ft more while traffic counts in full
const float walking_pace = 3;             // ft/s: below this a foot goes down; a bike stopped
const float pass_clearance = 4.5f;        // ft between the robot's line and a stopped bike it passes
const float most_pass_offset = 6;         // ft aside of its path at most
const float pass_speed = 20;              // ft/s past a stopped bike
const int pass_look_ahead = 8;            // samples ahead on the path
const float pass_reach_squared = 144;     // ft^2 from the path sample nearest a stopped bike
const double queue_seconds = 8;           // waiting in line without progress along the path

float clamp01(float x) { return clamp_keeping_nan(x, 0, 1); }

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float speed_of(dBodyID body)
{
    const dReal* v = dBodyGetLinearVel(body);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void position_of(dBodyID body, float out[3])
{
    const dReal* p = dBodyGetPosition(body);
    for (int k = 0; k < 3; k++)
        out[k] = (float)p[k];
}

void local_angular_velocity(const rider_state* rider, float out[3])
{
    const dReal* w = dBodyGetAngularVel(rider->frame);
    dVector3 local;
    dBodyVectorFromWorld(rider->frame, w[0], w[1], w[2], local);
    for (int k = 0; k < 3; k++)
        out[k] = (float)local[k];
}

const line_sample& path_sample(const rider_state* rider, int i)
{
    int last = rider->path.count - 1;
    return static_cast<const line_sample*>(rider->path.items)[i < 0 ? 0 : (i > last ? last : i)];
}

// The four corners of the rider's swept box, as line samples so segments_cross can test them.
void swept_box(const rider_state* rider, const velocity_frame& frame, line_sample box[4])
{
    const dReal* p = dBodyGetPosition(rider->frame);
    float centre[3] = {(float)p[0], 0, (float)p[2]};
    float corners[4][3];
    float v = speed_of(rider->frame);
    box_corner_points(corners, centre, frame, -box_side, -(box_behind + v), box_side, box_behind);
    for (int k = 0; k < 4; k++)
        box[k] = {corners[k][0], corners[k][1], corners[k][2], 0, 0};
}

// On or inside the box: on the inner side of none of its edges' lines is the point outside.
bool inside_box(const line_sample box[4], const line_sample& p)
{
    int below = 0, above = 0;
    for (int i = 0; i < 4; i++) {
        const line_sample &e0 = box[i], &e1 = box[(i + 1) % 4];
        float side = (e0.z - e1.z) * (p.x - e0.x) + (e1.x - e0.x) * (p.z - e0.z);
        below += side < 0;
        above += side > 0;
    }
    return below == 0 || above == 0;
}

// Two riders' boxes overlap: edges cross, or one box holds a corner of the other (a rider
// right ahead lies wholly inside the robot's box, whose edges run beside its own).
bool boxes_meet(const line_sample a[4], const line_sample b[4])
{
    for (int i = 0; i < 4; i++) {
        const line_sample &a0 = a[i], &a1 = a[(i + 1) % 4];
        for (int j = 0; j < 4; j++) {
            const line_sample &b0 = b[j], &b1 = b[(j + 1) % 4];
            if (segments_cross(a0, a1, b0, b1) && segments_cross(b0, b1, a0, a1))
                return true;
        }
    }
    return inside_box(a, b[0]) || inside_box(b, a[0]);
}

} // namespace

const rider_state* rider_in_the_way(
    const rider_state* rider, const velocity_frame& frame, bool passing_stopped)
{
    line_sample own[4];
    swept_box(rider, frame, own);
    float p[3];
    position_of(rider->frame, p);
    const rider_state* nearest = nullptr;
    float nearest_squared = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        const rider_state* other = rider_slots[s];
        if (!other || other == rider || (passing_stopped && speed_of(other->frame) < walking_pace))
            continue;
        float q[3];
        position_of(other->frame, q);
        float dx = q[0] - p[0], dz = q[2] - p[2];
        float d2 = dx * dx + dz * dz;
        if (nearest && d2 >= nearest_squared)
            continue;
        velocity_frame other_frame = rider_velocity_frame(other);
        float qp[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        float pq[3] = {-qp[0], -qp[1], -qp[2]};
        if (!(dot3(qp, frame.backward) < dot3(pq, other_frame.backward)))
            continue;
        line_sample box[4];
        swept_box(other, other_frame, box);
        if (!boxes_meet(own, box))
            continue;
        nearest = other;
        nearest_squared = d2;
    }
    return nearest;
}

const rider_state* rider_in_the_way(const rider_state* rider, const velocity_frame& frame)
{
    return rider_in_the_way(rider, frame, false);
}

namespace {

// The right-hand side of the path at sample i, level: (-forward z, forward x).
void path_right(const rider_state* rider, int i, float* rx, float* rz)
{
    const line_sample &a = path_sample(rider, i), &b = path_sample(rider, i + 1);
    float tx = b.x - a.x, tz = b.z - a.z, length = std::sqrt(tx * tx + tz * tz);
    *rx = length > 0 ? -tz / length : 0;
    *rz = length > 0 ? tx / length : 0;
}

// How far to the right of its path (negative: to the left) the robot passes the bikes stopped
// on it in the next few samples, keeping clear of them by a bike's width; 0 when none stands
// on it, or when passing would take the robot further aside than there is room for: then the
// nearest of them is the blocker, which the robot sees as in its way from this far off.
float passing_offset(const rider_state* rider, int k, const rider_state** blocker)
{
    *blocker = nullptr;
    int nearest_on_path = 0;
    float here[3];
    position_of(rider->frame, here);
    int last = k + pass_look_ahead < rider->path.count - 1 ? k + pass_look_ahead : rider->path.count - 1;
    float left = 0, right = 0;
    bool stopped_on_path = false;
    for (int s = 0; s < rider_slot_count; s++) {
        const rider_state* other = rider_slots[s];
        if (!other || other == rider || speed_of(other->frame) >= walking_pace)
            continue;
        float q[3];
        position_of(other->frame, q);
        int j = k;
        float best = 0;
        for (int i = k; i <= last; i++) {
            const line_sample& a = path_sample(rider, i);
            float d2 = (a.x - q[0]) * (a.x - q[0]) + (a.z - q[2]) * (a.z - q[2]);
            if (i == k || d2 < best) {
                best = d2;
                j = i;
            }
        }
        const line_sample& at = path_sample(rider, j);
        float rx, rz;
        path_right(rider, j, &rx, &rz);
        float aside = (q[0] - at.x) * rx + (q[2] - at.z) * rz;
        // Ahead of the robot along the path, and on it.
        float ahead = (q[0] - here[0]) * rz - (q[2] - here[2]) * rx;
        if (!(ahead > 0) || std::fabs(aside) >= pass_clearance || best > pass_reach_squared)
            continue;
        if (!stopped_on_path || j < nearest_on_path) {
            nearest_on_path = j;
            *blocker = other;
        }
        stopped_on_path = true;
        left = std::fmin(left, aside - pass_clearance);
        right = std::fmax(right, aside + pass_clearance);
    }
    if (!stopped_on_path)
        return 0;
    float offset = -left < right ? left : right;
    if (std::fabs(offset) > most_pass_offset)
        return 0;
    *blocker = nullptr;
    return offset;
}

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

// The point of the path to steer at.
void aim_point(const rider_state* rider, const velocity_frame& frame, float p, int k, int jump,
    float tj, float tilt, float m, float* gain, float* lim, float aim[3])
{
    float here[3];
    position_of(rider->frame, here);
    line_sample target;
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
        float f = clamp01((20 - (float)n) / 17);
        *gain = 4 * f;
        *lim = f * pi / m;
        if (tj >= 2) {
            target = path_point_at(rider, n > 4 && std::fabs(tilt) < pi / 8 ? p + 3 : p + 2);
        } else {
            // Near a jump the aim swings to the rider's place moved along the jump's direction.
            float w = clamp01(2 * (2 - tj));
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

} // namespace

velocity_frame rider_velocity_frame(const rider_state* rider)
{
    velocity_frame frame = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const dReal* v = dBodyGetLinearVel(rider->frame);
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length >= walking_pace) {
        for (int k = 0; k < 3; k++)
            frame.backward[k] = (float)(-v[k] / length);
    } else {
        // Near a standstill the velocity points anywhere; the bike points where it goes.
        const dReal* r = dBodyGetRotation(rider->frame);
        double level = std::sqrt(r[2] * r[2] + r[10] * r[10]);
        if (level > 0) {
            frame.backward[0] = (float)(r[2] / level);
            frame.backward[1] = 0;
            frame.backward[2] = (float)(r[10] / level);
        }
    }
    frame.lateral[0] = frame.backward[2];
    frame.lateral[2] = -frame.backward[0];
    return frame;
}

void box_corner_points(float out[4][3], const float centre[3], const velocity_frame& frame,
    float a1, float b1, float a2, float b2)
{
    for (int k = 0; k < 4; k++) {
        float a = k < 2 ? a1 : a2;
        float b = k == 0 || k == 3 ? b1 : b2;
        for (int c = 0; c < 3; c++)
            out[k][c] = centre[c] + frame.lateral[c] * a + frame.backward[c] * b;
    }
}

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

float auto_pilot_target_speed(rider_state* rider, float r, const velocity_frame& frame, float v,
    float vt, const rider_state* other)
{
    double t = std::fmin((race_tick - race_start_tick) * tick_length, 100.0);
    // Traffic counts in full from the drop: the field sorts itself out as it leaves, before the
    // lines of the start places meet.
    float f = (t >= 0 ? 1.0f : 0.0f) * clamp01((float)((120 - t) / 100));
    float p[3], q[3];
    position_of(rider->frame, p);
    position_of(other->frame, q);
    float c[3], dq[3];
    for (int k = 0; k < 3; k++) {
        c[k] = p[k] + frame.lateral[k] * r;
        dq[k] = q[k] - c[k];
    }
    const dReal* ov = dBodyGetLinearVel(other->frame);
    float vel[3] = {(float)ov[0], (float)ov[1], (float)ov[2]};
    // The other's velocity across the line from the robot's turning centre: its speed along
    // the robot's curve.
    float dd = dot3(dq, dq);
    float along = dd > 0 ? dot3(vel, dq) / dd : 0;
    float vt_other[3] = {vel[0] - dq[0] * along, vel[1] - dq[1] * along, vel[2] - dq[2] * along};
    float w = dot3(vt_other, frame.backward) < 0 ? std::sqrt(dot3(vt_other, vt_other)) : 0;
    float pq[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    float dist = std::sqrt(dot3(pq, pq));
    float gap = close_gap_growth * f + close_gap;
    if (dist >= gap) {
        if (w < vt) {
            float k = (v - w) / braking;
            float overrun = (v * k - 0.5f * braking * k * k) - (w * k + dist);
            if (overrun > -gap) {
                vt += (w - vt) * clamp01((overrun + gap) / 3);
                // Held up by traffic, this run says nothing about its lines.
                for (int& id : rider->recent_lines)
                    id = 0;
            }
        }
        return vt;
    }
    float slower = (1 - 0.25f * f) * w;
    return slower <= vt ? slower : vt;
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
        brake = clamp01(v - vt);
    rider->throttle = bailed ? 0 : clamp01(throttle);
    rider->front_brake = rider->rear_brake = brake;
    // The gearbox has no neutral: the clutch stays in, and the automatic clutch lets the engine
    // idle at a stop.
    rider->clutch = 1;
}

void steer_auto_pilot(rider_state* rider)
{
    // 1. Stalled: give up to recovery.
    if ((race_tick - rider->path_progress_tick) * tick_length > stall_seconds) {
        rider->recovery_count = 3;
        return;
    }
    // 2. The path's speed here.
    rider->sit_dab = 0;
    float p = get_path_position(rider);
    int k = (int)p;
    float here_speed = std::fabs(path_sample(rider, k).speed);
    float vt = here_speed + (std::fabs(path_sample(rider, k + 1).speed) - here_speed) * (p - k);
    float v = speed_of(rider->frame);
    float here[3];
    position_of(rider->frame, here);

    // 3. The next jump, in seconds away.
    int jump = first_jump_ahead(rider, k);
    float tj = 1000000;
    if (jump >= 0) {
        const line_sample& s = path_sample(rider, k);
        float d[3] = {s.x - here[0], s.y - here[1], s.z - here[2]};
        // At a stop the jump is as far as it gets.
        tj = (float)(jump - k) * 0.25f + std::sqrt(dot3(d, d)) / std::fmax(v, 1e-3f);
    }

    // 4. Load, lean-rate limit and the current turning radius.
    float omega[3];
    local_angular_velocity(rider, omega);
    float tilt = body_tilt_angle(rider->frame);
    float m = std::fmax(load_factor(rider) - 1, 1.0f);
    float lim = pi / m, gain = 4;
    float tan_tilt = std::tan(tilt);
    if (std::fabs(tan_tilt) < 1e-6f) // upright: a straight line, not a division by zero
        tan_tilt = tan_tilt < 0 ? -1e-6f : 1e-6f;
    float r = -v * v / (gravity * m * tan_tilt);
    velocity_frame frame = rider_velocity_frame(rider);

    // 5. Traffic: the rider in the way, whose speed applies once the jump's hold has had its say.
    // A bike stopped on the path is passed beside it, as a rider goes round a fallen one, where
    // there is room; then it is not in the way.
    const rider_state* blocker;
    float pass = passing_offset(rider, k, &blocker);
    const rider_state* other = rider_in_the_way(rider, frame, pass != 0);
    if (!other)
        other = blocker;

    // 6-7. The lean the path's curve needs.
    float aim[3];
    aim_point(rider, frame, p, k, jump, tj, tilt, m, &gain, &lim, aim);
    if (pass != 0) {
        float rx, rz;
        path_right(rider, k + 2, &rx, &rz);
        aim[0] += pass * rx;
        aim[2] += pass * rz;
    }
    // Pulled aside round a bike, or a line that runs wide, the robot still rides through its gate.
    aim_through_next_gate(rider, aim);
    float radius = path_curvature(rider, aim, r, frame);
    float theta = std::atan(-v * v / (gravity * m * radius));
    if (!std::isfinite(theta))
        theta = 0;

    // 8. Within the ground's grip.
    theta = clamp_to_grip(rider, theta, tilt, m, radius, k, &vt);

    // 9. A sliding front wheel takes throttle off.
    float slide = front_slide_speed(rider);
    float scale = 1;
    if (rider->front_contact.depth >= 0)
        scale = clamp01((16 - slide) / 16);

    // 10. Upright at walking pace.
    if (v < upright_speed) {
        theta = 0;
        scale = 1;
    } else if (v < lean_speed) {
        float h = (v - upright_speed) * 0.4f;
        theta *= h;
        scale = 1 - (1 - scale) * h;
    }

    // 11. Into a jump: hold the speed and straighten up.
    if (tj < 3) {
        float h = clamp01((3 - tj) / 2);
        scale += (1 - scale) * h;
        vt += (std::fmax(v, here_speed + 2) - vt) * h;
        float most = pi / 2 - lift_fade * h;
        theta = clamp_keeping_nan(theta, -most, most);
        lim += (pi / 8 - lim) * clamp01((3 - tj) / 3);
    }

    // A rider ahead in the air or on the landing is in the way as much as one on the ground: the
    // robot does not hold its speed into a jump onto it.
    if (pass != 0)
        vt = std::fmin(vt, pass_speed);
    if (other) {
        vt = auto_pilot_target_speed(rider, r, frame, v, vt, other);
        // Held up by a rider in its way, the robot waits in line, upright, rather than giving
        // up to recovery or counting as stuck; not for ever, though: in a heap where each waits
        // for another, recovery takes over.
        if (vt < here_speed - 1 && rider->bail_timer <= 0 && std::fabs(tilt) < 1 &&
            (race_tick - rider->progress_tick) * tick_length < queue_seconds)
            rider->path_progress_tick = rider->moving_tick = race_tick;
    }
    // A foot down at walking pace, as in recovery: a robot stopped in traffic stays upright.
    if (v < walking_pace)
        rider->sit_dab = 1;

    // 12. The lean rate; straightening up may go twice as fast.
    float c = (theta - tilt) * gain;
    if ((tilt >= 0 && c < 0) || (tilt < 0 && c >= 0))
        lim *= 2;
    c = clamp_keeping_nan(c, -lim, lim);

    // 13. A tight lock only when leaning hard.
    rider->full_lock_speed = 1;
    rider->restricted_lock_speed = 50;
    set_restricted_lock_angle(rider, (4 * clamp01(std::fabs(c) / pi) + 1) * pi / 180);

    // 14. Counter-steer for the lean rate; a sliding front wheel follows its slide.
    float e = clamp_keeping_nan(c - omega[2], -0.125f, 0.125f);
    float along = steering_hinge_command(rider, front_wheel_slip_angle(rider));
    float steer = along;
    if (rider->front_contact.depth > 0)
        steer = along +
            (4 * (omega[2] - c + e) - along) * clamp01((sliding_front - slide) / sliding_front);
    rider->steer = clamp_keeping_nan(steer, -1, 1);

    // 15-16. Speed, then the throttle smoothed and scaled.
    rider->target_speed = vt;
    drive_auto_pilot_speed(rider, v, vt);
    float t = scale * rider->throttle;
    float held = rider->throttle_memory;
    float throttle;
    if ((race_tick - rider->traction_limit_tick) * tick_length >= 0.125)
        throttle = std::fmin(std::fmax(t, held - 1.0f / 32), 1.0f);
    else
        throttle = clamp_keeping_nan(t, 0, held + 1.0f / 32);
    rider->throttle_memory = throttle;
    rider->throttle = rider->bail_timer > 0 ? 0 : clamp01(throttle);
}
