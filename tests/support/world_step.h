// One tick of the real world step over the riders given: they sit in slots 0 to count - 1 as
// local riders for the tick and the slots are emptied again. Uses physics_world,
// contact_joint_group and active_terrain as the test set them up.
#pragma once

struct rider_state;

void step_test_world(rider_state* const* riders, int count);
