// Control inputs: clamped into range, and held still while the rider is off the bike.
#include "bike/rider_controls.h"

#include "bike/drivetrain.h"
#include "bike/rider_state.h"
#include "terrain/clamp.h"

namespace {

bool bailing(const rider_state* rider) { return rider->bail_timer > 0; }

} // namespace

void set_throttle(rider_state* rider, float value)
{
    rider->throttle = clamp(bailing(rider) ? 0 : value, 0, 1);
}

void set_clutch(rider_state* rider, float value) { rider->clutch = clamp(value, 0, 1); }

void set_front_brake(rider_state* rider, float value) { rider->front_brake = clamp(value, 0, 1); }

void set_rear_brake(rider_state* rider, float value) { rider->rear_brake = clamp(value, 0, 1); }

void set_steering(rider_state* rider, float value) { rider->steer = clamp(value, -1, 1); }

void set_sit_dab(rider_state* rider, float value)
{
    rider->sit_dab = clamp(bailing(rider) ? 0 : value, 0, 1);
}

void set_back_up(rider_state* rider, float value)
{
    rider->back_up = clamp(bailing(rider) ? 0 : value, 0, 1);
}

void set_rider_lean(rider_state* rider, float value)
{
    rider->lean = clamp(bailing(rider) ? 0 : value, -1, 1);
}

void shift_gear(rider_state* rider, int input)
{
    // Held through a bail, an input still counts as new once the bail is over.
    if (bailing(rider) || input == rider->last_shift || input < -1 || input > 1)
        return;
    rider->last_shift = input;
    int gear = rider->gear + input;
    rider->gear = usable_gear(rider, gear);
}
