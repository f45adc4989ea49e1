// Bare rider records for the engine sound tests.
#include "support/bare_rider.h"

bare_rider::bare_rider(const char* engine_class)
{
    dInitODE2(0);
    world = dWorldCreate();
    rider = std::make_unique<rider_state>();
    rider->bike.engine_class = engine_class;
    rider->frame = dBodyCreate(world);
}

bare_rider::~bare_rider() { dWorldDestroy(world); }
