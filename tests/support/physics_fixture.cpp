/*
 * Gives each test a fresh ODE world and undoes the set-up in reverse, the world before the
 * library.
 */
#include "bike/physics_world.h"
#include "physics_fixture.h"

#include "support/data_folders_fixture.h"

#include <ode/ode.h>

void physics_test::SetUp()
{
    use_game_data_folders();
    dInitODE2(0);
    create_physics_world();
}

void physics_test::TearDown()
{
    destroy_physics_world();
    dCloseODE();
}
