// The auto pilot's tick: the path target's advance, the line pick, the start with its revving
// and reaction time, then riding, or recovery and towing when the robot stopped getting along.
#include "race/auto_pilot.h"

#include "bike/line_sample.h"
#include "bike/personality.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/steering.h"
#include "bike/tethers.h"
#include "race/auto_pilot_steering.h"
#include "race/gate_progress.h"
#include "race/line_pick.h"
#include "race/line_target.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "resources/random.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

#include <cmath>
#include <cstring>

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
// A robot that has not got 4 path samples (a second of its line's riding) further along in 10 s
// gets nowhere: riding, even slowly in traffic, it passes that many; crawling, or two bikes
// locked together creeping their targets, it does not.
const double progress_seconds = 10;
const float progress_samples = 4;
// A bike at walking pace this long after its launch lies fallen or stands behind fallen ones.
const double stall_seconds = 5;
const float stall_speed = 3;         // ft/s
const float fallen_tilt = 1;         // radians of lean: the bike is down
const float racing_speed = 20;       // ft/s: a bike this fast is left alone whatever its state
const float set_down_behind = 5;     // ft at least behind the bike's place along its path
const float put_back_clearance = 16; // ft from another bike's frame
const float between_reach = 60;      // ft from the path: a bike that near is on the course
const int landing_reach = 4;         // samples past a landing searched for room
const float lip_reach = 4;           // ft behind a landing sample where its lip is looked for
const float lip_drop = 1.5f;         // ft the ground falls there at a lip
const int finished_reach = 4;        // samples on from the place, or a finished bike, to the next
const float gate_run_up = 10;        // ft before a gate the path has left behind
const float oncoming_reach = 100;    // ft behind the place, along the line
const float oncoming_speed = 5;      // ft/s: slower bikes behind are not coming through
const float oncoming_seconds = 3;    // nor are bikes further off than this much riding
const float missed_gate_reach = 8;   // gate radii: a bike past the plane this near went by it
const float stalled_reach = 24;      // ft from the frame: a bike standing this near ahead blocks it
const float on_line = 4.5f;          // ft from the path: a bike standing this near is on it
const float beside_offset = 17;      // ft aside of its path a robot set down beside a stalled bike
const float beside_back = 8;         // ft back along the path from its place, so it passes nobody
const float beside_rise = 3;         // ft higher or lower than the stalled bike: off the course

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

bool upright_on_bike(const rider_state* rider)
{
    return !bailed(rider) && std::fabs(body_tilt_angle(rider->frame)) < fallen_tilt;
}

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
        rider->progress_place = 0;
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

bool stalled(const rider_state* rider)
{
    return (race_tick - rider->moving_tick) * tick_length > stall_seconds;
}

// Samples behind the target searched for the robot's place; a trimmed path keeps 30.
const int place_reach = 40;

// The path sample nearest (x, z) among samples from to to.
int nearest_sample(const rider_state* rider, float x, float z, int from, int to)
{
    const line_sample* path = path_samples(rider);
    int nearest = from;
    float best = 0;
    for (int i = from; i <= to; i++) {
        float dx = path[i].x - x, dz = path[i].z - z;
        float d2 = dx * dx + dz * dz;
        if (i == from || d2 < best) {
            best = d2;
            nearest = i;
        }
    }
    return nearest;
}

// Where (x, z) stands along the rider's path, in samples, among samples from to to: the nearest
// sample and how far the point has come from the one before it toward the one after. For a bike
// it goes by the frame's place alone, so a bike lying on its side or turned round has its place
// where it lies.
float place_of_point(const rider_state* rider, float x, float z, int from, int to)
{
    const line_sample* path = path_samples(rider);
    int k = nearest_sample(rider, x, z, from, to);
    int a = k, b = k + 1 <= to ? k + 1 : k;
    float ahead = (x - path[k].x) * (path[b].x - path[k].x) + (z - path[k].z) * (path[b].z - path[k].z);
    if (!(ahead > 0) && k > from) {
        a = k - 1;
        b = k;
    }
    float dx = path[b].x - path[a].x, dz = path[b].z - path[a].z, span = dx * dx + dz * dz;
    float u = span > 0 ? ((x - path[a].x) * dx + (z - path[a].z) * dz) / span : 0;
    return (float)a + clamp(u, 0, 1);
}

// The place of the bike's frame.
float place_on_path(const rider_state* rider, int from, int to)
{
    const dReal* f = dBodyGetPosition(rider->frame);
    return place_of_point(rider, (float)f[0], (float)f[2], from, to);
}

// The robot's own place along its path, not its target's: the last place_reach samples up to
// the target.
float place_along_path(const rider_state* rider)
{
    int count = rider->path.count;
    if (count < 1)
        return 0;
    int to = rider->path_index < count - 1 ? rider->path_index : count - 1;
    return place_on_path(rider, to - place_reach > 0 ? to - place_reach : 0, to);
}

// Progress starts again from where the robot is now.
void mark_progress(rider_state* rider)
{
    rider->progress_place = place_along_path(rider);
    rider->progress_tick = race_tick;
}

void note_progress(rider_state* rider)
{
    if (place_along_path(rider) >= rider->progress_place + progress_samples)
        mark_progress(rider);
}

// The robot's next gate when its front wheel has gone past the gate's plane beside it, outside
// its reach, and its place on its path is past the gate too (not a bend of the course before
// the gate that runs past its plane); null otherwise, and for a finished robot, which rolls to a
// stop past the finish with no gate left to ride for.
const gate* missed_next_gate(const rider_state* rider)
{
    if (rider->finished)
        return nullptr;
    bool scored;
    const gate* g = gate_of_pass(rider->gates_passed, &scored);
    if (!g || rider->path.count < 2)
        return nullptr;
    const dReal* w = dBodyGetPosition(rider->front_wheel);
    float dx = (float)w[0] - g->position[0], dz = (float)w[2] - g->position[2];
    float d2 = dx * dx + dz * dz, reach = missed_gate_reach * g->radius;
    if (dx * g->direction[0] + dz * g->direction[2] < 0 || d2 <= g->radius * g->radius ||
        d2 >= reach * reach)
        return nullptr;
    // Its place among the samples round the gate's: far off its line its target stops advancing.
    int count = rider->path.count;
    int at_gate = nearest_sample(rider, g->position[0], g->position[2], 0, count - 1);
    int from = at_gate > place_reach ? at_gate - place_reach : 0;
    int to = at_gate + place_reach < count ? at_gate + place_reach : count - 1;
    return place_on_path(rider, from, to) >= (float)at_gate ? g : nullptr;
}

// Put back when the bike has stood at walking pace for 5 s (fallen, or stopped behind fallen
// ones), or has got no sample further along its path for 10 s. A robot riding along its path,
// however long it has been since its last gate, is left alone.
bool due_for_put_back(const rider_state* rider)
{
    if (rider->finished)
        return false;
    return stalled(rider) || (race_tick - rider->progress_tick) * tick_length > progress_seconds;
}

// Two samples on from the path sample nearest the bike: a target it can reach from where it is.
int retarget_index(const rider_state* rider)
{
    const dReal* p = dBodyGetPosition(rider->frame);
    int count = rider->path.count;
    int nearest = nearest_sample(rider, (float)p[0], (float)p[2], 0, count - 1);
    return nearest + 2 < count ? nearest + 2 : count - 1;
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

// Whether another rider's bike stands within reach of (x, z).
bool place_taken(const rider_state* rider, float x, float z)
{
    for (const rider_state* other : rider_slots) {
        if (!other || other == rider)
            continue;
        const dReal* p = dBodyGetPosition(other->frame);
        float dx = x - (float)p[0], dz = z - (float)p[2];
        if (dx * dx + dz * dz < put_back_clearance * put_back_clearance)
            return true;
    }
    return false;
}

// The first path sample from from to to (by step) with no bike within reach; -1 when none.
int free_sample(const rider_state* rider, int from, int to, int step)
{
    const line_sample* path = path_samples(rider);
    for (int i = from; i >= 0 && (to - i) * step >= 0; i += step)
        if (!place_taken(rider, path[i].x, path[i].z))
            return i;
    return -1;
}

// Whether a bike behind (x, z) along the heading (hx, hz) rides toward it: a bike set down at
// rest there would stand in its way.
bool traffic_coming(const rider_state* rider, float x, float z, float hx, float hz)
{
    for (const rider_state* other : rider_slots) {
        if (!other || other == rider)
            continue;
        const dReal* p = dBodyGetPosition(other->frame);
        const dReal* v = dBodyGetLinearVel(other->frame);
        float dx = x - (float)p[0], dz = z - (float)p[2];
        float along = dx * hx + dz * hz, distance = std::sqrt(dx * dx + dz * dz);
        float toward = distance > 0 ? ((float)v[0] * dx + (float)v[2] * dz) / distance : 0;
        if (along > 0 && distance < oncoming_reach && toward > oncoming_speed &&
            distance < toward * oncoming_seconds)
            return true;
    }
    return false;
}

// The restart's placement puts every record of the rider to its start; what the race knows of
// it is kept, and it rides on toward the path sample nearest (x, z).
void place_robot(rider_state* rider, float x, float z, float heading)
{
    rider_state kept = *rider;
    // The placement stands the bike's own origin on the place; the frame is what is set down there.
    place_on_ground(rider, x, z, heading);
    const dReal* f = dBodyGetPosition(rider->frame);
    place_on_ground(rider, x - ((float)f[0] - x), z - ((float)f[2] - z), heading);
    rider->gates_passed = kept.gates_passed;
    rider->gate_times.count = kept.gate_times.count;
    rider->segment_samples[0].count = kept.segment_samples[0].count;
    rider->segment_samples[1].count = kept.segment_samples[1].count;
    rider->path.count = kept.path.count;
    rider->lines_picked = kept.lines_picked;
    memcpy(rider->recent_lines, kept.recent_lines, sizeof(kept.recent_lines));
    rider->plan_segment = kept.plan_segment;
    rider->personality_index = kept.personality_index;
    rider->start_reaction = kept.start_reaction;
    rider->segment_flags = kept.segment_flags;
    rider->mishap = kept.mishap;
    rider->bail_count = kept.bail_count;
    rider->finished = kept.finished;
    rider->presence = kept.presence;
    rider->engine_speed = kept.engine_speed;
    rider->gear = launch_gear(rider);
    rider->path_index = retarget_index(rider);
    rider->path_progress_tick = rider->put_back_tick = rider->moving_tick = race_tick;
    mark_progress(rider);
}

// The first path sample past the plane of the gate the robot passed last; 0 before its first.
int first_sample_past_last_gate(const rider_state* rider)
{
    bool scored;
    const gate* g = rider->gates_passed > 0 ? gate_of_pass(rider->gates_passed - 1, &scored) : nullptr;
    if (!g)
        return 0;
    const line_sample* path = path_samples(rider);
    int count = rider->path.count;
    int i = nearest_sample(rider, g->position[0], g->position[2], 0, count - 1);
    while (i < count &&
        (path[i].x - g->position[0]) * g->direction[0] + (path[i].z - g->position[2]) * g->direction[2] < 0)
        i++;
    return i;
}

// The last path sample at least 5 ft behind place along the path, so the frame is set down behind
// where it was even where the path and the bike's place differ by a little.
int sample_behind(const rider_state* rider, float place)
{
    const line_sample* path = path_samples(rider);
    int i = (int)place;
    if (i < 0)
        return -1;
    int next = i + 1 < rider->path.count ? i + 1 : i;
    float dx = path[next].x - path[i].x, dz = path[next].z - path[i].z;
    float back = (place - (float)i) * std::sqrt(dx * dx + dz * dz);
    while (i >= 0 && back < set_down_behind) {
        if (i > 0) {
            float ex = path[i].x - path[i - 1].x, ez = path[i].z - path[i - 1].z;
            back += std::sqrt(ex * ex + ez * ez);
        }
        i--;
    }
    return i;
}

// The level direction of the path at sample i, toward the sample after it; 0, 0 where two
// samples stand on each other.
void path_heading(const rider_state* rider, int i, float* hx, float* hz)
{
    const line_sample* path = path_samples(rider);
    int from = i + 1 < rider->path.count ? i : i - 1, to = from + 1;
    float dx = path[to].x - path[from].x, dz = path[to].z - path[from].z;
    float length = std::sqrt(dx * dx + dz * dz);
    *hx = length > 0 ? dx / length : 0;
    *hz = length > 0 ? dz / length : 0;
}

// Whether another bike on the course stands further along the path than place, up to sample to;
// with racing_only, only the bike of a rider who has not finished.
bool bike_between(const rider_state* rider, float place, int to, bool racing_only)
{
    const line_sample* path = path_samples(rider);
    int from = (int)place, beyond = to + 1 < rider->path.count ? to + 1 : to;
    for (const rider_state* other : rider_slots) {
        if (!other || other == rider || (racing_only && other->finished))
            continue;
        const dReal* p = dBodyGetPosition(other->frame);
        float x = (float)p[0], z = (float)p[2];
        int near = nearest_sample(rider, x, z, from, beyond);
        float dx = path[near].x - x, dz = path[near].z - z;
        if (!(dx * dx + dz * dz < between_reach * between_reach))
            continue;
        float at = place_of_point(rider, x, z, from, beyond);
        if (at > place && at <= (float)to)
            return true;
    }
    return false;
}

// Whether the path is flown between samples k and k + 1: over a jump's gap or its faces.
bool flown_at(const rider_state* rider, int k)
{
    const line_sample* path = path_samples(rider);
    return k >= 0 && k + 1 < rider->path.count && (path[k].speed < 0 || path[k + 1].speed < 0);
}

// The first sample after the last flight over a jump behind place, no earlier than first: a bike
// set down at rest before a jump it has got past could not clear it again. first when none, or
// when place itself lies under a flight.
int past_last_flight(const rider_state* rider, float place, int first)
{
    const line_sample* path = path_samples(rider);
    int k = (int)place;
    if (flown_at(rider, k))
        return first;
    for (int j = k; j >= first; j--)
        if (path[j].speed < 0)
            return j + 1;
    return first;
}

// Whether the ground falls away steeply just behind sample s along the heading (hx, hz): the lip
// of a landing over a gap, where a bike set down at rest has its rear wheel over the edge and
// rolls back into the gap.
bool on_landing_lip(const line_sample& s, float hx, float hz)
{
    float behind = terrain_height_at(active_terrain, s.x - lip_reach * hx, s.z - lip_reach * hz);
    return terrain_height_at(active_terrain, s.x, s.z) - behind > lip_drop;
}

// A bike stopped under its line's flight over a jump, in the gap of a double or on a face, cannot
// ride out: the face ahead is too steep at walking pace, and behind lies the jump's run-up, too
// short from a standstill, so a bike set down there rolls into the gap again. It is lifted onto
// the landing instead, the first free sample on the ground after the flight, once no other bike
// stands between its place and there: it passes nobody. False when the bike is not under a
// flight or the landing lies past its next gate; true when it was lifted or waits for room.
bool lift_out_of_gap(rider_state* rider, float place, int last)
{
    const line_sample* path = path_samples(rider);
    int k = (int)place;
    if (k + 1 > last || !flown_at(rider, k))
        return false;
    int landing = k + 1;
    while (landing <= last && path[landing].speed < 0)
        landing++;
    if (landing > last)
        return false;
    for (int i = landing; i <= last && i <= landing + landing_reach; i++) {
        // Up to the sample after: a bike just past the place set down at is not passed either.
        if (bike_between(rider, place, i + 1 < rider->path.count ? i + 1 : i, false))
            return true;
        float hx, hz;
        path_heading(rider, i, &hx, &hz);
        if ((hx == 0 && hz == 0) || place_taken(rider, path[i].x, path[i].z) ||
            on_landing_lip(path[i], hx, hz))
            continue;
        if (!traffic_coming(rider, path[i].x, path[i].z, hx, hz))
            place_robot(rider, path[i].x, path[i].z, std::atan2(-hx, -hz));
        return true;
    }
    return true;
}

// Finished robots roll to a stop along their paths past the finish and stand there, often
// several across the course, and a robot still racing that meets them can neither pass them nor,
// set down behind, get by, so the race could never end. It is set down past them instead, on
// the first sample after the last of them with no bike within reach, once no rider still racing
// stands between its place and there: it passes only riders who have finished, who rank ahead
// of it anyway. The finished bikes are those near the path within finished_reach samples of the
// place, or of another of them. False when none stands there or there is no room past them
// before the next gate; true when it was set down or waits for room.
bool set_down_past_finished(rider_state* rider, float place, int last)
{
    const line_sample* path = path_samples(rider);
    int from = (int)place, beyond = -1;
    for (bool grew = true; grew;) {
        grew = false;
        for (const rider_state* other : rider_slots) {
            if (!other || other == rider || !other->finished)
                continue;
            const dReal* p = dBodyGetPosition(other->frame);
            float x = (float)p[0], z = (float)p[2];
            int near = nearest_sample(rider, x, z, from, last);
            float dx = path[near].x - x, dz = path[near].z - z;
            bool on_path = dx * dx + dz * dz < put_back_clearance * put_back_clearance;
            int reach = (beyond < 0 ? from : beyond) + finished_reach;
            if (on_path && near > beyond && near <= reach &&
                place_of_point(rider, x, z, from, last) > place) {
                beyond = near;
                grew = true;
            }
        }
    }
    if (beyond < 0)
        return false;
    for (int i = beyond + 1; i <= last; i++) {
        if (bike_between(rider, place, i + 1 < rider->path.count ? i + 1 : i, true))
            return false;
        float hx, hz;
        path_heading(rider, i, &hx, &hz);
        if (flown_at(rider, i) || (hx == 0 && hz == 0) || place_taken(rider, path[i].x, path[i].z))
            continue;
        if (!traffic_coming(rider, path[i].x, path[i].z, hx, hz))
            place_robot(rider, path[i].x, path[i].z, std::atan2(-hx, -hz));
        return true;
    }
    return false;
}

// A bike at walking pace, fallen or upright.
bool standing_still(const rider_state* rider)
{
    const dReal* v = dBodyGetLinearVel(rider->frame);
    return v[0] * v[0] + v[2] * v[2] < stall_speed * stall_speed;
}

// A bike standing still on the path just ahead of the robot (a fallen rider, or one waiting at the
// start) held it: set down behind, from rest it rides into that bike again, for at walking pace
// it cannot lean to ride round it. It is set down beside its own place instead, 8 ft back along
// the path and 17 ft to its right or left, where no bike stands within reach (so clear of the
// stalled one), past its last gate and any jump it has got past, the ground lies as the stalled
// bike's does and no bike rides toward it: it passes nobody, and rides on past the stalled bike. False when no bike stands there or neither side has
// room; true when it was set down or waits for a bike coming.
bool set_down_beside_stalled(rider_state* rider, float place, int first, int last)
{
    const line_sample* path = path_samples(rider);
    const dReal* f = dBodyGetPosition(rider->frame);
    int from = (int)place;
    const rider_state* stalled = nullptr;
    for (const rider_state* other : rider_slots) {
        if (!other || other == rider || !standing_still(other))
            continue;
        const dReal* q = dBodyGetPosition(other->frame);
        float x = (float)q[0], z = (float)q[2], dx = x - (float)f[0], dz = z - (float)f[2];
        if (!(dx * dx + dz * dz < stalled_reach * stalled_reach))
            continue;
        int near = nearest_sample(rider, x, z, from, last);
        float ox = path[near].x - x, oz = path[near].z - z;
        if (ox * ox + oz * oz < on_line * on_line && place_of_point(rider, x, z, from, last) > place) {
            stalled = other;
            break;
        }
    }
    if (!stalled)
        return false;
    float hx, hz;
    path_heading(rider, from, &hx, &hz);
    if (hx == 0 && hz == 0)
        return false;
    line_sample at = path_point_at(rider, place);
    const dReal* q = dBodyGetPosition(stalled->frame);
    float ground = terrain_height_at(active_terrain, (float)q[0], (float)q[2]);
    bool scored;
    const gate* passed = rider->gates_passed > 0 ? gate_of_pass(rider->gates_passed - 1, &scored) : nullptr;
    const float sides[] = {1, -1};
    for (float side : sides) {
        // The path's right is (-hz, hx).
        float x = at.x - beside_back * hx - side * beside_offset * hz;
        float z = at.z - beside_back * hz + side * beside_offset * hx;
        // Not behind its last gate, nor before a jump it has got past.
        float back = place_of_point(rider, x, z, first, last);
        bool behind_gate = passed &&
            (x - passed->position[0]) * passed->direction[0] + (z - passed->position[2]) * passed->direction[2] < 0;
        if (behind_gate || !(back > (float)first) || (float)past_last_flight(rider, place, first) > back ||
            place_taken(rider, x, z) ||
            !(std::fabs(terrain_height_at(active_terrain, x, z) - ground) < beside_rise))
            continue;
        if (!traffic_coming(rider, x, z, hx, hz))
            place_robot(rider, x, z, std::atan2(-hx, -hz));
        return true;
    }
    return false;
}

// Set down 10 ft before gate g, facing through it, unless a bike stands within reach of there
// or rides toward it; true when it was.
bool set_down_before_gate(rider_state* rider, const gate* g)
{
    float dx = g->direction[0], dz = g->direction[2], length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0))
        return false;
    float hx = dx / length, hz = dz / length;
    float x = g->position[0] - gate_run_up * hx, z = g->position[2] - gate_run_up * hz;
    if (place_taken(rider, x, z) || traffic_coming(rider, x, z, hx, hz))
        return false;
    place_robot(rider, x, z, std::atan2(-hx, -hz));
    return true;
}

// Back on its line: the rider on the bike, upright and at rest at its place on the path, or the
// nearest sample behind it that no other bike stands at, facing along the line. So a put-back
// never takes a robot past a rider it was behind: it loses the places of any riders between.
// It is never set down behind the gate it passed last (it waits for room instead) nor past the
// sample nearest its next gate, so it skips none; when the path has already left that gate
// behind (a bike knocked past it outside its reach), it is set down just before the gate, facing
// through it. Nor is it set down while a bike comes up the line behind the place: then it waits.
// A bike under the flight of a jump is lifted onto the landing instead, passing nobody; nor is a
// bike set down before a jump it has got past: it waits for room after the landing. A bike held
// up by finished ones stopped on its way is set down past them, passing only finished riders; one
// behind a bike standing still on its line is set down beside its own place, to ride round it.
void put_back_on_line(rider_state* rider)
{
    const line_sample* path = path_samples(rider);
    int count = rider->path.count;
    if (count < 2)
        return;
    bool scored;
    const gate* g = gate_of_pass(rider->gates_passed, &scored);
    int at_gate = g ? nearest_sample(rider, g->position[0], g->position[2], 0, count - 1) : count;
    // The path's first sample already past the gate's plane: the path has left it behind.
    bool gate_behind = false;
    if (g && at_gate == 0) {
        float ax = path[0].x - g->position[0], az = path[0].z - g->position[2];
        gate_behind = ax * g->direction[0] + az * g->direction[2] >= 0;
    }
    if (gate_behind) {
        set_down_before_gate(rider, g);
        return;
    }
    int first = first_sample_past_last_gate(rider);
    int last = at_gate - 1 > 0 ? at_gate - 1 : 0;
    if (first > last)
        return;
    float place = place_on_path(rider, first, last);
    if (lift_out_of_gap(rider, place, last) || set_down_past_finished(rider, place, last) ||
        set_down_beside_stalled(rider, place, first, last))
        return;
    int i =
        free_sample(rider, sample_behind(rider, place), past_last_flight(rider, place, first), -1);
    if (i < 0)
        return;
    float hx, hz;
    path_heading(rider, i, &hx, &hz);
    if (hx == 0 && hz == 0)
        return;
    if (!traffic_coming(rider, path[i].x, path[i].z, hx, hz))
        place_robot(rider, path[i].x, path[i].z, std::atan2(-hx, -hz));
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
    rider->sit_dab = bailed(rider) ? 0 : clamp_keeping_nan(1 - c, 0, 1);
    rider->clutch = clamp_keeping_nan(c, 0, 1);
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
        return (float)(j + 1) + clamp_keeping_nan(-fj / (prev - fj), 0, 1);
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
    const dReal* v = dBodyGetLinearVel(rider->frame);
    // Riding: faster than walking pace, upright and on the bike; a bike sliding on its side or
    // a rider thrown off it does not count. At racing speed a robot is left alone whatever its
    // state or its place.
    float speed_squared = (float)(v[0] * v[0] + v[2] * v[2]);
    bool racing = speed_squared >= racing_speed * racing_speed;
    bool upright = upright_on_bike(rider);
    if (racing || (speed_squared >= stall_speed * stall_speed && upright))
        rider->moving_tick = race_tick;
    if (rider->path_index >= rider->path.count || start_race(rider)) {
        if (rider->path_index >= rider->path.count)
            stand_still(rider);
        rider->moving_tick = race_tick;
        mark_progress(rider);
    } else {
        if (racing)
            mark_progress(rider);
        else
            note_progress(rider);
        // Upright on its bike by its next gate outside it, it goes back before the gate rather
        // than on without it, and stops to wait while there is no room there; at racing speed it
        // brakes where it went by until it may be put back; a bike still sliding in a crash is
        // left to stop first.
        bool waiting = false, braking = false;
        if (due_for_put_back(rider))
            put_back_on_line(rider);
        else if (const gate* g = upright ? missed_next_gate(rider) : nullptr) {
            if (racing)
                braking = true;
            else
                waiting = !set_down_before_gate(rider, g);
        }
        if (waiting)
            stand_still(rider);
        else if (rider->recovery_count == 0)
            steer_auto_pilot(rider);
        else
            recover(rider);
        if (braking) {
            rider->throttle = 0;
            rider->front_brake = rider->rear_brake = 1;
        }
    }
    keep_controls_finite(rider);
}
