// The ODE world the riders are stepped in, its one-step contact joints and the bail table, made
// by start-up (and the tests' fixtures) and stepped by race control's world step.
#pragma once
#include <ode/ode.h>

constexpr int knockout_table_size = 16;

extern dWorldID physics_world;
extern dJointGroupID contact_joint_group; // one-step joints, emptied after every world step
extern int knockout_ticks[knockout_table_size]; // extra bail ticks by bail count

// The world with the game's gravity and an empty contact joint group; ODE must be initialised.
void create_physics_world();
// Both destroyed and their records cleared.
void destroy_physics_world();
