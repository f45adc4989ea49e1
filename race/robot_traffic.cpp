// Traffic for the robots: swept boxes of riders and whether they meet, the rider in a robot's
// way, passing bikes stopped on its path, and the speed left behind a slower rider.
#include "race/robot_traffic.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/robot_path.h"
#include "terrain/clamp.h"
#include "terrain/tick_length.h"
#include "terrain/vector3.h"

#include <cmath>

namespace {

const float box_side = 2, box_behind = 4; // feet of a rider's swept box
const float braking = 5;                  // ft/s^2 the robot plans to brake at for traffic
const float close_gap = 8;                // ft: within one and a half bike lengths, ride slower
const float close_gap_growth = 4;         // ft more while traffic counts in full
const float front_half_width = 2.5f;  // ft aside: a stopped bike this near the robot's line is hit
const float pass_clearance = 4.5f;    // ft between the robot's line and a stopped bike it passes
const float most_pass_offset = 6;     // ft aside of its path at most
const int pass_look_ahead = 8;        // samples ahead on the path
const float pass_reach_squared = 144; // ft^2 from the path sample nearest a stopped bike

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

// A stopped bike being passed is not in the way unless it stands right in front, nearer than the
// robot can get round it from: then it brakes (launched into the back of a bike that stopped, it
// would ride into it). qp is the stopped bike's place from the robot's.
bool right_in_front(const velocity_frame& frame, const float qp[3])
{
    float ahead = -dot3(qp, frame.backward), aside = std::fabs(dot3(qp, frame.lateral));
    return ahead > 0 && ahead < close_gap + close_gap_growth && aside < front_half_width;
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
        if (!other || other == rider)
            continue;
        float q[3];
        position_of(other->frame, q);
        float dx = q[0] - p[0], dz = q[2] - p[2];
        float d2 = dx * dx + dz * dz;
        if (nearest && d2 >= nearest_squared)
            continue;
        float qp[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        if (passing_stopped && speed_of(other->frame) < walking_pace && !right_in_front(frame, qp))
            continue;
        velocity_frame other_frame = rider_velocity_frame(other);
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
    int last =
        k + pass_look_ahead < rider->path.count - 1 ? k + pass_look_ahead : rider->path.count - 1;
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

float auto_pilot_target_speed(rider_state* rider, float r, const velocity_frame& frame, float v,
    float vt, const rider_state* other)
{
    double t = std::fmin((race_tick - race_start_tick) * tick_length, 100.0);
    // Traffic counts in full from the drop: the field sorts itself out as it leaves, before the
    // lines of the start places meet.
    float f = (t >= 0 ? 1.0f : 0.0f) * clamp_unit_keeping_nan((float)((120 - t) / 100));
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
                vt += (w - vt) * clamp_unit_keeping_nan((overrun + gap) / 3);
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
