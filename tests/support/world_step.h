// One tick of a small world in the order of the race's world step: the riders' contacts, the
// wheel effects, the ODE step by tick_length, the contact group emptied, the ruts while
// erode_strength is above 0, each rider stepped, race_tick advanced. Uses physics_world,
// contact_joint_group and active_terrain as the test set them up.
#pragma once

struct rider_state;

void step_test_world(rider_state* const* riders, int count);
// heap_sort's order for a list of rider pointers as the world step pairs them: fastest first.
int compare_rider_speed(const void* a, const void* b);
