// The physics world's records, empty until start-up makes the world.
#include "bike/physics_world.h"

dWorldID physics_world = nullptr;
dJointGroupID contact_joint_group = nullptr;
int knockout_ticks[knockout_table_size] = {};
