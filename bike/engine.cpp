// Engine speed and torque from the rider record and its bike's torque curves.
#include "bike/engine.h"

#include <algorithm>
#include <cmath>

#include "bike/rider_state.h"

float get_engine_rpm(const rider_state* rider)
{
    return rider->engine_speed * 9.549296585513721f; // 60 / 2 pi
}

float get_engine_torque(const rider_state* rider)
{
    // One curve point per 500 rpm.
    float x = std::clamp(get_engine_rpm(rider) * 0.002f, 0.0f, float(torque_curve_points - 1));
    if (!(x >= 0))
        x = 0; // no number: the curves' first point, not an index out of range
    int i = int(std::floor(x));
    float u = x - float(i);
    int j = std::clamp(i + 1, 0, torque_curve_points - 1);
    const bike_info& bike = rider->bike;
    float closed = bike.closed_torque[i] + (bike.closed_torque[j] - bike.closed_torque[i]) * u;
    float open = bike.open_torque[i] + (bike.open_torque[j] - bike.open_torque[i]) * u;
    float torque = closed + (open - closed) * rider->throttle;
    if ((rider->options & option_stop_wheelies) && rider->front_contact.depth <= 0 &&
        rider->rear_contact.depth > 0 && torque > 0) {
        dVector3 spin;
        dBodyVectorFromWorld(rider->frame, dBodyGetAngularVel(rider->frame)[0],
            dBodyGetAngularVel(rider->frame)[1], dBodyGetAngularVel(rider->frame)[2], spin);
        if (spin[0] > -1.0 / 32)
            torque = 0;
    }
    return torque;
}
