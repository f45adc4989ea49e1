// The world step's order for tests, with only the stages that are built.
#include "support/world_step.h"

#include <vector>

#include <ode/ode.h>

#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/wheel_effects.h"
#include "bike/wheel_ruts.h"
#include "race/game_state.h"
#include "race/start_settings.h"
#include "resources/heap_sort.h"

namespace {

float frame_speed_squared(const rider_state* rider)
{
    const dReal* v = dBodyGetLinearVel(rider->frame);
    return (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

int compare_rider_speed(const void* a, const void* b)
{
    float sa = frame_speed_squared(*(rider_state* const*)a);
    float sb = frame_speed_squared(*(rider_state* const*)b);
    return sa < sb ? 1 : (sa > sb ? -1 : 0);
}

void step_test_world(rider_state* const* riders, int count)
{
    std::vector<rider_state*> list(riders, riders + count);
    for (rider_state* rider : list)
        collide_rider_terrain(rider);
    if (count > 1)
        heap_sort(list.data(), count, sizeof(rider_state*), compare_rider_speed);
    collide_rider_pairs(list.data(), count);
    // The first rider to throw dirt moves on by one each tick.
    for (int i = 0; i < count; i++)
        emit_wheel_effects(riders[(race_tick + i) % count], 1);
    dWorldStep(physics_world, tick_length);
    dJointGroupEmpty(contact_joint_group);
    if (erode_strength > 0)
        for (int i = 0; i < count; i++)
            press_wheel_ruts(riders[i]);
    for (int i = 0; i < count; i++)
        step_rider(riders[i]);
    race_tick += 1;
}
