// The auto pilot's tick: the path target's advance, the line pick, the start with its revving
// and reaction time, then riding, or recovery and towing when the robot stopped getting along.
#include "race/auto_pilot.h"

#include "bike/line_sample.h"
#include "bike/personality.h"
#include "bike/rider_state.h"
#include "bike/steering.h"
#include "bike/tethers.h"
#include "race/auto_pilot_steering.h"
#include "race/line_pick.h"
#include "resources/random.h"
#include "terrain/world_clock.h"

#include <cmath>

namespace {

// Option bits the auto pilot rides with: wheelie stops, antilock brakes, automatic shifting.
const unsigned char robot_options = option_stop_wheelies | option_stop_front_wheelies |
    option_front_antilock | option_rear_antilock | option_automatic_shifting;
const double rev_phase_end = 5;   // seconds after the restart: the engines are blipped until then
const double start_phase = 5;     // seconds after the drop that the start phase lasts
const double launch_seconds = 2;  // of launch control after the reaction
const float advance_radius = 60;  // feet: the target runs ahead of the bike up to this far
const float recovery_radius = 30; // while recovering
const int recovering = 3;         // recovery_count on entering recovery
const double retarget_seconds = 40;
const double tow_seconds = 19;
const float tow_pull = 2000;
const float tow_speed = 5;       // ft/s toward the target
const float recovery_speed = 15; // ft/s
const float recovery_crawl = 5;  // ft/s while still leaning over at walking pace

float clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

double now_seconds() { return race_tick * tick_length; }

// A uniform number in [0, 1): the low 31 bits of the shared generator.
double uniform() { return (random_u32() & 0x7fffffff) * (1.0 / 2147483648.0); }

const line_sample* path_samples(const rider_state* rider)
{
    return static_cast<const line_sample*>(rider->path.items);
}

void forward_axis(const rider_state* rider, float f[3])
{
    const dReal* r = dBodyGetRotation(rider->frame);
    f[0] = (float)-r[2];
    f[1] = (float)-r[6];
    f[2] = (float)-r[10];
}

bool bailed(const rider_state* rider) { return rider->bail_timer > 0; }

// The target moves on when it is near, unless the robot has turned away from the path's
// direction there and is not on top of it.
void advance_path_target(rider_state* rider)
{
    int t = rider->path_index, count = rider->path.count;
    if (t < 0 || t >= count)
        return;
    const line_sample* path = path_samples(rider);
    const dReal* p = dBodyGetPosition(rider->frame);
    float radius = rider->recovery_count == recovering ? recovery_radius : advance_radius;
    float dx = path[t].x - (float)p[0], dz = path[t].z - (float)p[2];
    float d2 = dx * dx + dz * dz;
    if (!(d2 < radius * radius))
        return;
    if (d2 > 16 && t >= 1) {
        float sx = path[t].x - path[t - 1].x, sz = path[t].z - path[t - 1].z;
        float f[3];
        forward_axis(rider, f);
        if (sx * sx + sz * sz > 1 && sx * f[0] + sz * f[2] < 0)
            return;
    }
    rider->path_index++;
    rider->path_progress_tick = race_tick;
    if (rider->path_index >= count) {
        rider->path.count = 0;
        rider->path_index = 0;
    }
    if (rider->recovery_count > 0)
        rider->recovery_count--;
}

void stand_still(rider_state* rider)
{
    rider->throttle = rider->clutch = 0;
    rider->front_brake = rider->rear_brake = 1;
    rider->steer = 0;
    rider->sit_dab = 1;
}

void hold_at_gate(rider_state* rider, float throttle)
{
    rider->sit_dab = bailed(rider) ? 0 : 1;
    rider->options &= ~option_automatic_shifting;
    rider->clutch = 0;
    rider->front_brake = rider->rear_brake = 1;
    rider->steer = 0;
    rider->gear = launch_gear(rider);
    rider->throttle = bailed(rider) ? 0 : throttle;
}

// The engine is blipped in bursts while the riders line up.
void rev_engine(rider_state* rider, double now)
{
    float& mark = rider->start_reaction;
    float throttle = 0;
    if (mark < 0) {
        throttle = 1;
        if (now > -mark) {
            mark = (float)std::fmin(now + 2 + 0.5 * uniform(), rev_phase_end);
            throttle = 0;
        }
    } else if (now > mark) {
        mark = (float)-(now + 0.25 + 0.5 * uniform());
        throttle = 1;
    }
    hold_at_gate(rider, throttle);
}

// The start phase; false once it is over and the robot rides.
bool start_race(rider_state* rider)
{
    double now = now_seconds(), start = race_start_tick * tick_length;
    if (!(now < start + start_phase))
        return false;
    float& mark = rider->start_reaction;
    if (mark == 0)
        mark = (float)((random_u32() & 0x7fffffff) * (1.0 / 1073741824.0));
    if (now < rev_phase_end) {
        rev_engine(rider, now);
        return true;
    }
    if (mark <= rev_phase_end)
        mark = (float)(rev_phase_end + 0.125 + 0.375 * uniform());
    if (mark < start) {
        if (now < mark) {
            hold_at_gate(rider, 0);
            return true;
        }
        const personality& p = personality_table[rider->personality_index];
        mark = (float)(start + p.reaction_min + (p.reaction_max - p.reaction_min) * uniform());
    }
    if (now < mark) {
        hold_at_gate(rider, 1);
        return true;
    }
    if (now < mark + launch_seconds) {
        launch_from_gate(rider, (float)(now - mark));
        return true;
    }
    return false;
}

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
    rider->steer = clamp(-(angle + rate) / 4, -1, 1);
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
        aim = clamp(0.5f * x / z, -limit, limit);
    else
        aim = x >= 0 ? -limit : limit;
    if (-z < 4 * std::fabs(x) || (jump >= 0 && jump <= k + 8))
        rider->recovery_count = recovering;
    float rate = clamp(4 * (aim - tilt), -4, 4);
    rider->steer = clamp(2 * ((float)omega[2] - rate), -1, 1);
    drive_auto_pilot_speed(rider, speed, target_speed);
}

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
    const line_sample& target = path_samples(rider)[rider->path_index];
    if ((race_tick - rider->path_progress_tick) * tick_length <= tow_seconds)
        ride_back_to_path(rider, target, k, jump);
    else
        tow_to_path(rider, target);
}

// The controls reach the bike unchecked, so a value gone bad stops here.
void keep_controls_finite(rider_state* rider)
{
    float* controls[] = {&rider->throttle, &rider->clutch, &rider->front_brake, &rider->rear_brake,
        &rider->steer, &rider->sit_dab, &rider->throttle_memory, &rider->target_speed};
    for (float* c : controls)
        if (!std::isfinite(*c))
            *c = 0;
}

} // namespace

int launch_gear(const rider_state* rider) { return rider->bike.gear_ratios[1] > 0 ? 1 : 0; }

void launch_from_gate(rider_state* rider, float x)
{
    float c = 4 * x;
    if (c < 0)
        c = 0;
    if (c >= 0.75f) {
        rider->options |= option_automatic_shifting;
    } else {
        rider->options &= ~option_automatic_shifting;
        rider->gear = launch_gear(rider);
    }
    rider->throttle = bailed(rider) ? 0 : 1;
    rider->sit_dab = bailed(rider) ? 0 : clamp(1 - c, 0, 1);
    rider->clutch = clamp(c, 0, 1);
    rider->front_brake = rider->rear_brake = 0;
    rider->steer = 0;
}

float get_path_position(const rider_state* rider)
{
    int t = rider->path_index < rider->path.count ? rider->path_index : rider->path.count;
    if (t <= 0)
        return 0;
    const line_sample* path = path_samples(rider);
    const dReal* p = dBodyGetPosition(rider->frame);
    float f[3];
    forward_axis(rider, f);
    float prev = -1, fj = 0;
    int j = t - 1;
    for (; j >= 0; j--) {
        fj = (path[j].x - (float)p[0]) * f[0] + (path[j].y - (float)p[1]) * f[1] +
            (path[j].z - (float)p[2]) * f[2];
        if (fj < 0)
            break;
        prev = fj;
    }
    if (j < 0)
        return 0;
    if (prev > 0)
        return (float)(j + 1) + clamp(-fj / (prev - fj), 0, 1);
    return (float)(j + 1);
}

line_sample path_point_at(const rider_state* rider, float q)
{
    int count = rider->path.count;
    if (count <= 0)
        return line_sample{0, 0, 0, 0, 0};
    const line_sample* path = path_samples(rider);
    float base = std::floor(q);
    float u = q - base;
    int i = base < 0 ? 0 : (base >= (float)(count - 1) ? count - 1 : (int)base);
    int j = i + 1 < count ? i + 1 : count - 1;
    if (base < 0)
        u = 0;
    const line_sample &a = path[i], &b = path[j];
    return line_sample{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u,
        a.speed + (b.speed - a.speed) * u, a.pitch + (b.pitch - a.pitch) * u};
}

int first_jump_ahead(const rider_state* rider, int k)
{
    int count = rider->path.count;
    const line_sample* path = path_samples(rider);
    int end = k + 20 < count ? k + 20 : count;
    for (int j = k < 0 ? 0 : k; j < end && j + 1 < count; j++)
        if (path[j].speed < 0 && path[j + 1].speed < 0)
            return j;
    return -1;
}

void run_auto_pilot(rider_state* rider)
{
    if (rider->personality_index <= 0 || rider->personality_index >= personality_count)
        return;
    rider->options |= robot_options;
    advance_path_target(rider);
    extend_robot_path(rider);
    if (rider->path_index >= rider->path.count)
        stand_still(rider);
    else if (!start_race(rider)) {
        if (rider->recovery_count == 0)
            steer_auto_pilot(rider);
        else
            recover(rider);
    }
    keep_controls_finite(rider);
}
