// The robots' start: revving at the gate, the reaction time after the drop and the launch.
#include "race/robot_start.h"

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
const float lane_half_width = 2.5f; // feet aside of the robot's heading; the places are 3 ft apart
const float got_away = 6;           // ft/s faster than the robot
const double launch_begun = 0.25;   // seconds after its launch a robot is still at the gate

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

// A bike close ahead in the robot's lane that has not got away from it: one riding off slower
// than it could catch, or a robot still to launch. A bike that stands still for good (a player
// who does not go, one fallen at the gate) is not waited for: it is ridden round.
bool lane_ahead_taken(const rider_state* rider, double now)
{
    float p[3], f[3];
    position_of(rider->frame, p);
    forward_axis(rider, f);
    float length = std::sqrt(f[0] * f[0] + f[2] * f[2]);
    if (!(length > 0))
        return false;
    float own = speed_of(rider->frame);
    for (int s = 0; s < rider_slot_count; s++) {
        const rider_state* other = rider_slots[s];
        if (!other || other == rider)
            continue;
        float q[3];
        position_of(other->frame, q);
        float dx = q[0] - p[0], dz = q[2] - p[2];
        float ahead = (dx * f[0] + dz * f[2]) / length;
        float aside = std::fabs(dx * f[2] - dz * f[0]) / length;
        if (!(ahead > 0 && ahead < launch_room && aside < lane_half_width))
            continue;
        float v = speed_of(other->frame);
        if ((v >= walking_pace && v < own + got_away) || still_to_launch(other, now))
            return true;
    }
    return false;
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
        if (!lane_ahead_taken(rider, now))
            return true;
        // Still at the gate it waits, its launch starting again; under way it rides as in
        // traffic, whose speed keeps it off the bike ahead, while the lane stays taken.
        if (speed_of(rider->frame) >= walking_pace)
            return false;
        hold_at_gate(rider, 1);
        mark = (float)now;
        return true;
    }
    return false;
}
