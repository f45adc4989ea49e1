// The read-only face of a rider record for race control, the drawing, the engine sound and the
// object tests. Texts returned belong to the record or the name store; callers never free them.
#pragma once
#include <ode/ode.h>

struct rider_state;

// 1 when the rider has had a mishap and has not finished.
int rider_has_fallen(const rider_state* rider);
float rider_clutch(const rider_state* rider);
float rider_throttle(const rider_state* rider);
int rider_gear(const rider_state* rider);
dBodyID rider_body(const rider_state* rider);
dBodyID rider_frame_body(const rider_state* rider);
// At most 7 characters.
const char* rider_number(const rider_state* rider);
const char* rider_bike_name(const rider_state* rider);
// "450f", "250f", "250", "125" or "50".
const char* rider_bike_class(const rider_state* rider);
// The texture names the rider's graphics were finally loaded under, fallbacks included.
const char* riding_gear_texture_name(const rider_state* rider);
const char* helmet_texture_name(const rider_state* rider);
const char* bike_texture_name(const rider_state* rider);
const char* wheel_texture_name(const rider_state* rider);
