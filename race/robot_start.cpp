// The robots' start: revving at the gate, the reaction time after the drop and the launch.
#include "race/robot_start.h"

#include "bike/personality.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "resources/random.h"
#include "terrain/clamp.h"
#include "terrain/tick_length.h"

#include <cmath>

namespace {

const double rev_phase_end = 5;  // seconds after the restart: the engines are blipped until then
const double start_phase = 5;    // seconds after the drop that the start phase lasts
const double launch_seconds = 2; // of launch control after the reaction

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
        return true;
    }
    return false;
}
