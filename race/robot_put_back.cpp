// The robot's put-back: the places it may be set down on (behind its place, past a jump's flight,
// past finished bikes, beside a stalled one, before a gate it went by) and the checks that no
// bike stands there or rides toward it.
#include "race/robot_put_back.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/race_restart.h"
#include "race/robot_path.h"
#include "race/robot_progress.h"
#include "race/robot_start.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

const float set_down_behind = 5;     // ft at least behind the bike's place along its path
const float put_back_clearance = 16; // ft from another bike's frame
const float between_reach = 60;      // ft from the path: a bike that near is on the course
const float abreast = 0.5f;          // samples behind a place: a bike this near stands beside it
const int landing_reach = 4;         // samples past a landing searched for room
const float lip_reach = 4;           // ft behind a landing sample where its lip is looked for
const float lip_drop = 1.5f;         // ft the ground falls there at a lip
const int finished_reach = 4;        // samples on from the place, or a finished bike, to the next
const float gate_run_up = 10;        // ft before a gate the path has left behind
const float oncoming_reach = 100;    // ft behind the place, along the line
const float oncoming_speed = 5;      // ft/s: slower bikes behind are not coming through
const float oncoming_seconds = 3;    // nor are bikes further off than this much riding
const float stalled_reach = 24;      // ft from the frame: a bike standing this near ahead blocks it
// ft ahead of a set-down place: from rest a robot does not get up the speed to lean round a bike
// standing this near ahead on its path (from 36 ft it rode up to it and stopped behind it).
const float still_reach = 60;
const float on_line = 4.5f;     // ft from the path: a bike standing this near is on it
const float beside_offset = 17; // ft aside of its path a robot set down beside a stalled bike
const float beside_back = 8;    // ft back along the path from its place, so it passes nobody
const float beside_rise = 3;    // ft higher or lower than the stalled bike: off the course
const float gate_near = 60;     // ft from a gate: a set-down place this near lies within its
const float gate_inset = 5;     // reach less this, as an aim through a gate keeps inside it,
const float gate_turn_in = 1.0f / 3; // or more across by this much of its way before the gate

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
    const gate* g =
        rider->gates_passed > 0 ? gate_of_pass(rider->gates_passed - 1, &scored) : nullptr;
    if (!g)
        return 0;
    const line_sample* path = path_samples(rider);
    int count = rider->path.count;
    int i = nearest_sample(rider, g->position[0], g->position[2], 0, count - 1);
    while (i < count &&
        (path[i].x - g->position[0]) * g->direction[0] +
                (path[i].z - g->position[2]) * g->direction[2] <
            0)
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

// Whether another bike on the course stands further along the path than place, or abreast of it
// (within half a sample behind: two bikes tangled together stand so), up to sample to; with
// racing_only, only the bike of a rider who has not finished.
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
        if (at > place - abreast && at <= (float)to)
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

// Another bike standing still on the robot's path (within 4.5 ft of the path at its place, which
// may lie between samples 10 ft apart) ahead of place, up to sample last, within reach of (x, z);
// null when none.
const rider_state* still_bike_ahead(
    const rider_state* rider, float x, float z, float place, int last, float reach)
{
    int from = (int)place;
    for (const rider_state* other : rider_slots) {
        if (!other || other == rider || !standing_still(other))
            continue;
        const dReal* q = dBodyGetPosition(other->frame);
        float qx = (float)q[0], qz = (float)q[2], dx = qx - x, dz = qz - z;
        if (!(dx * dx + dz * dz < reach * reach))
            continue;
        float at = place_of_point(rider, qx, qz, from, last);
        line_sample on = path_point_at(rider, at);
        float ox = on.x - qx, oz = on.z - qz;
        if (ox * ox + oz * oz < on_line * on_line && at > place)
            return other;
    }
    return nullptr;
}

// Another bike standing still right ahead of the robot's frame, within reach and in its lane,
// on its path or not: a robot aiming across toward its target can stall behind one standing
// beside its path. Null when none.
const rider_state* still_bike_in_lane(const rider_state* rider, float reach)
{
    lane_heading h = lane_heading_of(rider);
    if (!(h.length > 0))
        return nullptr;
    for (const rider_state* other : rider_slots) {
        if (!other || other == rider || !standing_still(other))
            continue;
        float ahead, aside;
        place_in_lane(h, other->frame, &ahead, &aside);
        if (ahead > 0 && ahead < reach && aside < lane_half_width)
            return other;
    }
    return nullptr;
}

// The place beside_back ft back along the path from place, no further back than sample first.
float place_back(const rider_state* rider, float place, int first)
{
    float back = beside_back, q = place;
    line_sample at = path_point_at(rider, place);
    for (int i = (int)place; i >= first; i--) {
        const line_sample& s = path_sample(rider, i);
        float step = std::hypot(at.x - s.x, at.z - s.z);
        if (step >= back && step > 0)
            return q - (q - (float)i) * back / step;
        back -= step;
        at = s;
        q = (float)i;
    }
    return (float)first;
}

// Whether (x, z) lies within gate_near of gate g and further across the course from its middle
// than its reach less gate_inset: further than a robot set down there turns in on its way to the
// gate, at most a foot in three.
bool outside_gate_ahead(const gate* g, float x, float z)
{
    if (!g)
        return false;
    float dx = x - g->position[0], dz = z - g->position[2];
    float d = g->direction[0], e = g->direction[2], length = std::sqrt(d * d + e * e);
    if (!(length > 0) || !(dx * dx + dz * dz < gate_near * gate_near))
        return false;
    float across = std::fabs(dx * e - dz * d) / length, before = -(dx * d + dz * e) / length;
    return across > g->radius - gate_inset + (before > 0 ? before * gate_turn_in : 0);
}

// A bike standing still on the path ahead (a fallen rider, one waiting at the start) held the
// robot: set down behind, from rest it rides into that bike again, for at walking pace it cannot
// lean round it. It is set down beside the path instead, 8 ft back along it from place (no
// further back than its first sample past the last gate, so a robot still at its start place is
// set down beside that) and 17 ft to its right or left, where no bike stands within reach (so
// clear of the still one), past any jump it has got past, the ground lies as the still bike's
// does and no bike rides toward it: it passes nobody, and rides on past the still bike. False
// when neither side has room; true when it was set down or waits for a bike coming.
bool set_down_beside(rider_state* rider, float place, int first, int last, const rider_state* still)
{
    float behind = place_back(rider, place, first);
    int from = (int)behind;
    float hx, hz;
    path_heading(rider, from, &hx, &hz);
    if (hx == 0 && hz == 0)
        return false;
    line_sample at = path_point_at(rider, behind);
    const dReal* q = dBodyGetPosition(still->frame);
    float ground = terrain_height_at(active_terrain, (float)q[0], (float)q[2]);
    bool scored;
    const gate* passed =
        rider->gates_passed > 0 ? gate_of_pass(rider->gates_passed - 1, &scored) : nullptr;
    // The side nearer the next gate first, which stands on the middle of the course: the other
    // may lie off it, past what stands along its edge.
    const gate* next = gate_of_pass(rider->gates_passed, &scored);
    float sides[] = {1, -1};
    if (next) {
        float gx = next->position[0] - at.x, gz = next->position[2] - at.z;
        if (gz * hx - gx * hz < 0)
            std::swap(sides[0], sides[1]);
    }
    for (float side : sides) {
        // The path's right is (-hz, hx).
        float x = at.x - side * beside_offset * hz;
        float z = at.z + side * beside_offset * hx;
        // Not behind its last gate, nor before a jump it has got past, nor so far outside its
        // next gate's reach near it that it cuts in across the gate's edge to ride through it.
        float back = place_of_point(rider, x, z, first, last);
        bool behind_gate = passed &&
            (x - passed->position[0]) * passed->direction[0] +
                    (z - passed->position[2]) * passed->direction[2] <
                0;
        if (behind_gate || outside_gate_ahead(next, x, z) || !(back >= (float)first) ||
            (float)past_last_flight(rider, place, first) > back || place_taken(rider, x, z) ||
            !(std::fabs(terrain_height_at(active_terrain, x, z) - ground) < beside_rise))
            continue;
        if (!traffic_coming(rider, x, z, hx, hz))
            place_robot(rider, x, z, std::atan2(-hx, -hz));
        return true;
    }
    return false;
}

// The span of the path a put-back may use: from the first sample past the robot's last gate to
// the sample before the one nearest its next gate, and the robot's place on it. False when there
// is none.
bool put_back_span(const rider_state* rider, int* first, int* last, float* place)
{
    int count = rider->path.count;
    if (count < 2)
        return false;
    bool scored;
    const gate* g = gate_of_pass(rider->gates_passed, &scored);
    int at_gate = g ? nearest_sample(rider, g->position[0], g->position[2], 0, count - 1) : count;
    *first = first_sample_past_last_gate(rider);
    *last = at_gate - 1 > 0 ? at_gate - 1 : 0;
    if (*first > *last)
        return false;
    *place = place_on_path(rider, *first, *last);
    return true;
}

} // namespace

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
// behind a bike standing still on its line is set down beside its own place, to ride round it,
// and none is set down behind a bike standing on its path: beside the path there, or it waits.
void put_back_on_line(rider_state* rider)
{
    const line_sample* path = path_samples(rider);
    int count = rider->path.count;
    if (count < 2)
        return;
    bool scored;
    const gate* g = gate_of_pass(rider->gates_passed, &scored);
    // The path's first sample already past the gate's plane: the path has left it behind.
    if (g && nearest_sample(rider, g->position[0], g->position[2], 0, count - 1) == 0) {
        float ax = path[0].x - g->position[0], az = path[0].z - g->position[2];
        if (ax * g->direction[0] + az * g->direction[2] >= 0) {
            set_down_before_gate(rider, g);
            return;
        }
    }
    int first, last;
    float place;
    if (!put_back_span(rider, &first, &last, &place))
        return;
    // Back behind its last gate (ridden or shoved back through it) it is set down past that gate:
    // it waits while a bike stands between it and there, which it would pass.
    float own = place_on_path(rider, 0, last);
    if (own < (float)first && bike_between(rider, own, first, false))
        return;
    if (lift_out_of_gap(rider, place, last) || set_down_past_finished(rider, place, last))
        return;
    const dReal* f = dBodyGetPosition(rider->frame);
    const rider_state* still =
        still_bike_ahead(rider, (float)f[0], (float)f[2], place, last, stalled_reach);
    if (!still)
        still = still_bike_in_lane(rider, stalled_reach);
    if (still && set_down_beside(rider, place, first, last, still))
        return;
    int flight = past_last_flight(rider, place, first), behind = sample_behind(rider, place);
    // Just past a landing no sample 5 ft behind the place may lie after the jump: the landing's
    // own is taken then, which still lies behind the place.
    if (behind < flight && (float)flight <= place)
        behind = flight;
    int i = free_sample(rider, behind, flight, -1);
    if (i < 0)
        return;
    // Set down at rest behind a bike standing on its path, it would ride into that bike again:
    // beside the path there instead, or it waits for room.
    still = still_bike_ahead(rider, path[i].x, path[i].z, (float)i, last, still_reach);
    if (still) {
        set_down_beside(rider, (float)i, first, last, still);
        return;
    }
    float hx, hz;
    path_heading(rider, i, &hx, &hz);
    if (hx == 0 && hz == 0)
        return;
    if (!traffic_coming(rider, path[i].x, path[i].z, hx, hz))
        place_robot(rider, path[i].x, path[i].z, std::atan2(-hx, -hz));
}

void set_down_beside_standing_bike(rider_state* rider)
{
    int first, last;
    float place;
    if (!put_back_span(rider, &first, &last, &place))
        return;
    const dReal* f = dBodyGetPosition(rider->frame);
    if (const rider_state* still =
            still_bike_ahead(rider, (float)f[0], (float)f[2], place, last, still_reach))
        set_down_beside(rider, place, first, last, still);
}
