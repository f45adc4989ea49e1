// Accessors of the rider record.
#include "bike/rider_accessors.h"

#include "bike/rider_state.h"

int rider_has_fallen(const rider_state* rider)
{
    return rider->mishap != 0 && rider->finished == 0;
}

float rider_clutch(const rider_state* rider) { return rider->clutch; }
float rider_throttle(const rider_state* rider) { return rider->throttle; }
int rider_gear(const rider_state* rider) { return rider->gear; }
dBodyID rider_body(const rider_state* rider) { return rider->rider; }
dBodyID rider_frame_body(const rider_state* rider) { return rider->frame; }
const char* rider_number(const rider_state* rider) { return rider->number; }
const char* rider_bike_name(const rider_state* rider) { return rider->bike.name; }
const char* rider_bike_class(const rider_state* rider) { return rider->bike.engine_class; }

// Kept with the record rather than asked of the texture cache by handle: without a GL context
// every handle is 0, and a name that failed to load still names the rider's choice.
const char* riding_gear_texture_name(const rider_state* rider) { return rider->rider_texture_file; }
const char* helmet_texture_name(const rider_state* rider) { return rider->helmet_texture_file; }
const char* bike_texture_name(const rider_state* rider) { return rider->bike_texture_file; }
const char* wheel_texture_name(const rider_state* rider) { return rider->wheel_texture_file; }
