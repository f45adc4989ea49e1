// The physics world's records, empty until start-up makes the world.
#include "bike/physics_world.h"

// Keeps one ODE world and its contact joint group as globals that are created and destroyed
// together.
dWorldID physics_world = nullptr;
dJointGroupID contact_joint_group = nullptr;
int knockout_ticks[knockout_table_size] = {};

void create_physics_world()
{
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_joint_group = dJointGroupCreate(0);
}

void destroy_physics_world()
{
    // The group goes first, while the world holding its joints still exists.
    dJointGroupDestroy(contact_joint_group);
    contact_joint_group = nullptr;
    dWorldDestroy(physics_world);
    physics_world = nullptr;
}
