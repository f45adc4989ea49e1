// A rider record with only what the engine, its sound and race timing read: the bike's class,
// the engine's speed and torque curves, the gate times, and a frame body in a world of its own.
#pragma once

#include <memory>

#include <ode/ode.h>

#include "bike/rider_state.h"

struct bare_rider {
    dWorldID world;
    std::unique_ptr<rider_state> rider;
    explicit bare_rider(const char* engine_class);
    ~bare_rider();
};
