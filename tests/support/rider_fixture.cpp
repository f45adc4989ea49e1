/*
 * Gives a bike test its ground and a single rider, and takes them down in dependency order: rider
 * first, then the terrain, then the physics base fixture.
 */
#include "support/rider_fixture.h"

#include "bike/rider_state.h"
#include "terrain/terrain_data.h"

void one_rider_test::make_ground(int levels, float spacing)
{
    ground = std::make_unique<test_terrain>(levels, spacing);
    active_terrain = ground->get();
}

void one_rider_test::make_rider(const char* number)
{
    rider = create_rider_state("crf450(2013)", 0, number, nullptr, nullptr, nullptr, nullptr);
}

void one_rider_test::TearDown()
{
    free_rider_state(rider);
    rider = nullptr;
    active_terrain = nullptr;
    ground.reset();
    physics_test::TearDown();
}
