// Reading a rider from outside the simulation: its bodies, its bike's class and its graphics.
#pragma once

#include <ode/ode.h>

struct rider_state;

dBodyID rider_frame_body(const rider_state* rider);
// "450f", "250f", "250", "125" or "50".
const char* rider_bike_class(const rider_state* rider);
// The file name of the bike graphics texture (also the base of its ".braap" profile), or null.
const char* bike_texture_name(const rider_state* rider);
