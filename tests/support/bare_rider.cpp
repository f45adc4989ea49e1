// Bare rider records for the engine sound and race timing tests.
#include "support/bare_rider.h"

#include <cstdlib>

#include "platform/growable_array.h"

bare_rider::bare_rider(const char* engine_class)
{
    dInitODE2(0);
    world = dWorldCreate();
    rider = std::make_unique<rider_state>();
    rider->bike.engine_class = engine_class;
    rider->frame = dBodyCreate(world);
    init_growable_array(&rider->gate_times, sizeof(int));
}

bare_rider::~bare_rider()
{
    free(rider->gate_times.items);
    dWorldDestroy(world);
}
