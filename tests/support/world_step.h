// One tick of a small world in the order of the race's world step: the riders' contacts, the
// ODE step by tick_length, the contact group emptied, race_tick advanced. Riders are stepped and
// wheel effects thrown once those exist. Uses physics_world, contact_joint_group and
// active_terrain as the test set them up.
#pragma once

struct rider_state;

void step_test_world(rider_state* const* riders, int count);
