// The robot's progress along its path: its target's advance, its own place along the path, the
// marks of progress and standing still, and whether it went by its next gate.
#include "race/robot_progress.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/gate_progress.h"
#include "race/robot_path.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

#include <cmath>

namespace {

const float advance_radius = 60;  // feet: the target runs ahead of the bike up to this far
const float recovery_radius = 30; // while recovering
// A robot that has not got 4 path samples (a second of its line's riding) further along in 10 s
// gets nowhere: riding, even slowly in traffic, it passes that many; crawling, or two bikes
// locked together creeping their targets, it does not.
const double progress_seconds = 10;
const float progress_samples = 4;
// A bike at walking pace this long after its launch lies fallen or stands behind fallen ones.
const double stall_seconds = 5;
const float missed_gate_reach = 8; // gate radii: a bike past the plane this near went by it
// A robot this far off its path is off the course, which is 24 ft wide. Riding along beside its
// path out there is no progress: only closing in on it is, and one that has not for 4 s is put
// back on it.
const float far_off = 40;
const float closing_speed = 5; // ft/s toward the path
const double far_off_seconds = 4;

bool stalled(const rider_state* rider)
{
    return (race_tick - rider->moving_tick) * tick_length > stall_seconds;
}

// Samples behind the target searched for the robot's place; a trimmed path keeps 30.
const int place_reach = 40;

// The samples the robot's own place is looked for among: the last place_reach up to its target.
void place_samples(const rider_state* rider, int* from, int* to)
{
    int count = rider->path.count;
    *to = rider->path_index < count - 1 ? rider->path_index : count - 1;
    *from = *to - place_reach > 0 ? *to - place_reach : 0;
}

// The path sample nearest the robot's frame among samples from to to, and how far it is.
int nearest_to_frame(const rider_state* rider, int from, int to, float* distance)
{
    const dReal* p = dBodyGetPosition(rider->frame);
    int i = nearest_sample(rider, (float)p[0], (float)p[2], from, to);
    const line_sample& s = path_sample(rider, i);
    *distance = std::hypot(s.x - (float)p[0], s.z - (float)p[2]);
    return i;
}

// The path sample nearest the robot among those its place is looked for among, and how far it is.
int nearest_place_sample(const rider_state* rider, float* distance)
{
    int from, to;
    place_samples(rider, &from, &to);
    return nearest_to_frame(rider, from, to, distance);
}

// How far the robot is off its path.
float off_path(const rider_state* rider)
{
    float distance;
    nearest_place_sample(rider, &distance);
    return distance;
}

// The robot's speed toward path sample i, distance away.
float speed_toward_sample(const rider_state* rider, int i, float distance)
{
    if (!(distance > 0))
        return 0;
    const line_sample& s = path_sample(rider, i);
    const dReal* p = dBodyGetPosition(rider->frame);
    const dReal* v = dBodyGetLinearVel(rider->frame);
    return ((s.x - (float)p[0]) * (float)v[0] + (s.z - (float)p[2]) * (float)v[2]) / distance;
}

// Far from its target, off the path or past the target, the robot takes the target on to two
// samples past the path sample nearest it when that lies ahead of the target, though never past
// the sample nearest its next gate: left where the robot left the path, the target would pull it
// back there, away from its gate.
void catch_up_target(rider_state* rider)
{
    int t = rider->path_index, count = rider->path.count;
    bool scored;
    const gate* g = gate_of_pass(rider->gates_passed, &scored);
    int last = g ? nearest_sample(rider, g->position[0], g->position[2], 0, count - 1) : count - 1;
    if (last <= t)
        return;
    float distance;
    int i = nearest_to_frame(rider, t - place_reach > 0 ? t - place_reach : 0, last, &distance) + 2;
    int ahead = i < last ? i : last;
    if (ahead <= t)
        return;
    rider->path_index = ahead;
    rider->path_progress_tick = race_tick;
    if (rider->recovery_count > 0)
        rider->recovery_count--;
}

} // namespace

float place_along_path(const rider_state* rider)
{
    if (rider->path.count < 1)
        return 0;
    int from, to;
    place_samples(rider, &from, &to);
    return place_on_path(rider, from, to);
}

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
    if (!(d2 < radius * radius)) {
        catch_up_target(rider);
        return;
    }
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

void mark_progress(rider_state* rider)
{
    rider->progress_place = place_along_path(rider);
    rider->progress_tick = race_tick;
}

void note_progress(rider_state* rider)
{
    if (rider->path.count < 1)
        return;
    float off;
    int nearest = nearest_place_sample(rider, &off);
    if (off > far_off) {
        if (speed_toward_sample(rider, nearest, off) >= closing_speed)
            mark_progress(rider);
    } else if (place_along_path(rider) >= rider->progress_place + progress_samples) {
        mark_progress(rider);
    }
}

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
// ones), or has got no sample further along its path for 10 s, or far off it has not closed in
// on it for 4 s. A robot riding along its path, however long it has been since its last gate, is
// left alone.
bool due_for_put_back(const rider_state* rider)
{
    if (rider->finished)
        return false;
    double since = (race_tick - rider->progress_tick) * tick_length;
    return stalled(rider) || since > progress_seconds ||
        (since > far_off_seconds && rider->path.count > 0 && off_path(rider) > far_off);
}
