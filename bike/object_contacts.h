// The per-tick contacts of a rider with the terrain, the world's edge and the track objects near
// it, found through the track's object grid.
#pragma once
#include "platform/growable_array.h"
#include "terrain/collision_shape.h"

#include <vector>

struct rider_state;

// What a worker thread's object pass uses in place of the shared scratch: its own merge lists,
// and its own copy of each object's shape to place.
struct object_pass_scratch {
    growable_array merge_lists[2];
    collision_shape shape;
    std::vector<shape_sphere> spheres;
};

// The rider against the terrain, then the world's edge, then every object near its frame. With a scratch it
// writes no shared record, so riders can run on several threads at once; the results are the
// same.
void collide_rider_objects(rider_state* rider, object_pass_scratch* scratch = nullptr);
// Frees what a scratch has grown to; it can be used again.
void free_object_pass_scratch(object_pass_scratch* scratch);
