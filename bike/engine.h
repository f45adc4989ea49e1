// The engine: its speed and torque as the engine sound and the tachometer read them.
#pragma once

struct rider_state;

// engine_speed in rpm, single precision.
float get_engine_rpm(const rider_state* rider);
// From the closed- and open-throttle curves at the current speed, with the wheelie cut.
float get_engine_torque(const rider_state* rider);
