// Recovery: a robot that stopped getting along rides slowly back to its path target, upright,
// and is towed there when that takes too long.
#include "race/robot_recovery.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/tethers.h"
#include "race/auto_pilot_steering.h"
#include "race/line_target.h"
#include "race/robot_path.h"
#include "race/robot_progress.h"
#include "terrain/clamp.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

const double retarget_seconds = 40;
const double tow_seconds = 19;
const float tow_pull = 2000;
const float tow_speed = 5;       // ft/s toward the target
const float recovery_speed = 15; // ft/s
const float recovery_crawl = 5;  // ft/s while still leaning over at walking pace

bool bailed(const rider_state* rider) { return rider->bail_timer > 0; }

// Towed back toward the target sample: the front wheel pulled along, the bike half lifted.
void tow_to_path(rider_state* rider, const line_sample& target)
{
    const dReal* w = dBodyGetPosition(rider->front_wheel);
    dReal d[3] = {w[0] - target.x, w[1] - target.y, w[2] - target.z};
    dReal length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0) {
        dReal velocity[3] = {
            -tow_speed * d[0] / length, -tow_speed * d[1] / length, -tow_speed * d[2] / length};
        pull_body_toward(rider->front_wheel, tow_pull, velocity);
    }
    dBodyAddForce(rider->frame, 0, 16 * rider->total_mass, 0);
    float angle = (float)dJointGetHingeAngle(rider->steering_hinge);
    float rate = (float)dJointGetHingeAngleRate(rider->steering_hinge);
    rider->steer = clamp_keeping_nan(-(angle + rate) / 4, -1, 1);
    rider->sit_dab = bailed(rider) ? 0 : 1;
    rider->clutch = rider->throttle = rider->front_brake = rider->rear_brake = 0;
}

// Slowly toward the target sample, upright, until three samples are reached in turn.
void ride_back_to_path(rider_state* rider, const line_sample& target, int k, int jump)
{
    const dReal* v = dBodyGetLinearVel(rider->frame);
    float speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const dReal* w = dBodyGetAngularVel(rider->frame);
    dVector3 omega, local;
    dBodyVectorFromWorld(rider->frame, w[0], w[1], w[2], omega);
    dBodyGetPosRelPoint(rider->frame, target.x, target.y, target.z, local);
    float x = (float)local[0], z = (float)local[2];
    float tilt = body_tilt_angle(rider->frame);
    rider->sit_dab = 0;
    float limit = 0.5f;
    if (speed < 10) {
        limit = 1.0f / 6;
        rider->sit_dab = 1;
    } else if (speed < 20) {
        limit = ((speed - 10) / 10 * 2.0f / 3 + 1.0f / 3) / 2;
    }
    float target_speed = speed < 10 && std::fabs(tilt) > limit ? recovery_crawl : recovery_speed;
    float aim;
    if (x == 0 && z == 0)
        aim = 0; // on top of the target: no side to lean to
    else if (std::fabs(x) <= -z)
        aim = clamp_keeping_nan(0.5f * x / z, -limit, limit);
    else
        aim = x >= 0 ? -limit : limit;
    if (-z < 4 * std::fabs(x) || (jump >= 0 && jump <= k + 8))
        rider->recovery_count = recovering;
    float rate = clamp_keeping_nan(4 * (aim - tilt), -4, 4);
    rider->steer = clamp_keeping_nan(2 * ((float)omega[2] - rate), -1, 1);
    drive_auto_pilot_speed(rider, speed, target_speed);
}

} // namespace

void recover(rider_state* rider)
{
    int count = rider->path.count;
    if ((race_tick - rider->path_progress_tick) * tick_length > retarget_seconds) {
        rider->recovery_count = recovering;
        rider->path_index = race_tick % count;
        rider->path_progress_tick = race_tick;
    }
    int k = (int)get_path_position(rider);
    int jump = first_jump_ahead(rider, k);
    // Riding back round a heap, it heads through its gate rather than past it.
    line_sample target = path_samples(rider)[rider->path_index];
    float aim[3] = {target.x, target.y, target.z};
    if (aim_through_next_gate(rider, aim))
        target = {aim[0], aim[1], aim[2], target.speed, target.pitch};
    if ((race_tick - rider->path_progress_tick) * tick_length <= tow_seconds)
        ride_back_to_path(rider, target, k, jump);
    else
        tow_to_path(rider, target);
}
