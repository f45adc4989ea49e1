// The robots' start: revving at the gate, the reaction time after the drop and the launch.
#include "race/robot_start.h"

#include "bike/line_sample.h"
#include "bike/personality.h"
#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/robot_path.h"
#include "race/robot_traffic.h"
#include "resources/random.h"
#include "terrain/clamp.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

const double rev_phase_end = 5;  // seconds after the restart: the engines are blipped until then
const double start_phase = 5;    // seconds after the drop that the start phase lasts
const double launch_seconds = 2; // of launch control after the reaction
// The start places stand row behind row, 10 ft apart in a full page: a robot lets the bike ahead
// in its lane get away before it launches after it.
const float launch_room = 32;       // feet ahead
const float got_away = 6;           // ft/s faster than the robot
const double launch_begun = 0.25;   // seconds after its launch a robot is still at the gate
// ft: a robot launches after the bike ahead in its lane once that is this far ahead, so a column
// leaves spaced out rather than nose to tail into the first turn.
const float lane_spacing = 20;
const double standing_wait = 1;    // seconds after the drop a bike standing ahead is waited for
const float start_place_reach = 3; // ft from its path's first sample: the robot is at its place

double now_seconds() { return race_tick * tick_length; }

// A uniform number in [0, 1): the low 31 bits of the shared generator.
double uniform() { return (random_u32() & 0x7fffffff) * (1.0 / 2147483648.0); }

bool bailed(const rider_state* rider) { return rider->bail_timer > 0; }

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

// A robot at the gate still to launch, or one launched a moment ago.
bool still_to_launch(const rider_state* other, double now)
{
    return other->personality_index > 0 && now < other->start_reaction + launch_begun &&
        speed_of(other->frame) < walking_pace;
}

enum lane_state { lane_clear, lane_taken, lane_blocked };

// The robot's lane ahead: taken by a bike close ahead that has not got away from it (one riding
// off slower than it could catch, or within 20 ft, or a robot still to launch), blocked by a bike
// that stands there for good (a player who does not go, one fallen at the gate), which is ridden
// round rather than waited for or launched into, else clear.
lane_state lane_ahead(const rider_state* rider, double now)
{
    lane_heading h = lane_heading_of(rider);
    if (!(h.length > 0))
        return lane_clear;
    float own = speed_of(rider->frame);
    lane_state lane = lane_clear;
    for (int s = 0; s < rider_slot_count; s++) {
        const rider_state* other = rider_slots[s];
        if (!other || other == rider)
            continue;
        float ahead, aside;
        place_in_lane(h, other->frame, &ahead, &aside);
        if (!(ahead > 0 && ahead < launch_room && aside < lane_half_width))
            continue;
        float v = speed_of(other->frame);
        if ((v >= walking_pace && (v < own + got_away || ahead < lane_spacing)) ||
            still_to_launch(other, now))
            return lane_taken;
        // A moment after the drop a bike standing there may yet go.
        if (v < walking_pace)
            lane = now < race_start_tick * tick_length + standing_wait ? lane_taken : lane_blocked;
    }
    return lane;
}

// Still where the robot stood at the gate: its path's first sample, at walking pace.
bool at_start_place(const rider_state* rider)
{
    if (rider->gates_passed > 0 || rider->path.count < 1 || speed_of(rider->frame) >= walking_pace)
        return false;
    float p[3];
    position_of(rider->frame, p);
    const line_sample& s = path_sample(rider, 0);
    return std::hypot(s.x - p[0], s.z - p[2]) < start_place_reach;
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

start_state start_race(rider_state* rider)
{
    double now = now_seconds(), start = race_start_tick * tick_length;
    if (!(now < start + start_phase)) {
        // Still at its start place behind a bike in its lane, it waits there: for that bike to get
        // away, or to be set down beside one standing there, however long room takes. Ridden from
        // rest into a bike standing close ahead, it shoves that bike along.
        if (!at_start_place(rider) || lane_ahead(rider, now) == lane_clear)
            return start_over;
        hold_at_gate(rider, 1);
        return start_blocked;
    }
    float& mark = rider->start_reaction;
    if (mark == 0)
        mark = (float)((random_u32() & 0x7fffffff) * (1.0 / 1073741824.0));
    if (now < rev_phase_end) {
        rev_engine(rider, now);
        return start_at_gate;
    }
    if (mark <= rev_phase_end)
        mark = (float)(rev_phase_end + 0.125 + 0.375 * uniform());
    if (mark < start) {
        if (now < mark) {
            hold_at_gate(rider, 0);
            return start_at_gate;
        }
        const personality& p = personality_table[rider->personality_index];
        mark = (float)(start + p.reaction_min + (p.reaction_max - p.reaction_min) * uniform());
    }
    if (now < mark) {
        hold_at_gate(rider, 1);
        return start_at_gate;
    }
    if (now < mark + launch_seconds) {
        launch_from_gate(rider, (float)(now - mark));
        lane_state lane = lane_ahead(rider, now);
        if (lane == lane_clear)
            return start_at_gate;
        // Under way it rides as in traffic, whose speed keeps it off the bike ahead, and passes
        // a bike stopped on its path beside it. Still at the gate it waits, its launch starting
        // again: for the bike ahead to get away, or, behind one that stands there, until it is
        // set down beside it, for from rest it cannot lean round it.
        if (speed_of(rider->frame) >= walking_pace)
            return start_over;
        hold_at_gate(rider, 1);
        mark = (float)now;
        return lane == lane_blocked ? start_blocked : start_at_gate;
    }
    return start_over;
}
