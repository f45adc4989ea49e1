// The auto pilot's tick: the path target's advance, the line pick, the start, then riding, or
// recovery and put-back when the robot stopped getting along; each lives in its own file.
#include "race/auto_pilot.h"

#include "bike/personality.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "race/auto_pilot_steering.h"
#include "race/line_pick.h"
#include "race/robot_progress.h"
#include "race/robot_put_back.h"
#include "race/robot_recovery.h"
#include "race/robot_start.h"

#include <cmath>

namespace {

// Option bits the auto pilot rides with: wheelie stops, antilock brakes, automatic shifting.
const unsigned char robot_options = option_stop_wheelies | option_stop_front_wheelies |
    option_front_antilock | option_rear_antilock | option_automatic_shifting;
const float fallen_tilt = 1;   // radians of lean: the bike is down
const float racing_speed = 20; // ft/s: a bike this fast is left alone whatever its state

bool bailed(const rider_state* rider) { return rider->bail_timer > 0; }

bool upright_on_bike(const rider_state* rider)
{
    return !bailed(rider) && std::fabs(body_tilt_angle(rider->frame)) < fallen_tilt;
}

void stand_still(rider_state* rider)
{
    rider->throttle = rider->clutch = 0;
    rider->front_brake = rider->rear_brake = 1;
    rider->steer = 0;
    rider->sit_dab = 1;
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
    bool no_path = rider->path_index >= rider->path.count;
    start_state start = no_path ? start_over : start_race(rider);
    if (no_path || start != start_over) {
        if (no_path)
            stand_still(rider);
        rider->moving_tick = race_tick;
        // Held at the gate past the start, its target cannot advance: that is no stall.
        if (start == start_blocked) {
            set_down_beside_standing_bike(rider);
            rider->path_progress_tick = race_tick;
        }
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
