#include "bike/physics_world.h"
#include "physics_fixture.h"

#include "support/data_folders_fixture.h"

#include <ode/ode.h>

void physics_test::SetUp()
{
    use_game_data_folders();
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_joint_group = dJointGroupCreate(0);
}

void physics_test::TearDown()
{
    dJointGroupDestroy(contact_joint_group);
    contact_joint_group = nullptr;
    dWorldDestroy(physics_world);
    physics_world = nullptr;
    dCloseODE();
}
