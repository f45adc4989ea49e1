// The coarse 8 x 8 grid over the terrain that lists the track objects with collision shapes
// near each cell, the per-tick contacts of a rider with the terrain and the objects near it,
// and the orientation of an object standing on the ground.
#pragma once
#include "bike/collision_shape.h"
#include "platform/growable_array.h"

#include <vector>

struct rider_state;

// What a worker thread's object pass uses in place of the shared scratch: its own merge lists,
// and its own copy of each object's shape to place.
struct object_pass_scratch {
    growable_array merge_lists[2];
    collision_shape shape;
    std::vector<shape_sphere> spheres;
};

constexpr int object_grid_side = 8;
constexpr int object_grid_cells = object_grid_side * object_grid_side;

// Cell row x 8 + column, the row from z and the column from x; each cell lists object indices in
// ascending order.
extern growable_array track_object_grid[object_grid_cells];

// The cell column (or row) of a world x (or z): the grid covers the middle three quarters of the
// terrain and everything outside falls into the border cells.
int object_grid_coordinate(float v);
// Creates the 64 cells empty (at a track load).
void create_object_grid();
void free_object_grid();
// Enters one object into every cell its shape's reach touches; objects without a shape are not
// entered.
void bin_track_object(int index);
// Empties the cells and enters every object again, in index order.
void rebuild_object_grid();
// The ascending list of distinct objects listed in the cells within reach feet of (x, z); the
// list lives until the next call with the same merge lists (null: the module's own).
const growable_array* find_objects_near(
    float x, float z, float reach, growable_array* merge_lists = nullptr);
// The rider against the terrain, then against every object near its frame. With a scratch it
// writes no shared record, so riders can run on several threads at once; the results are the
// same.
void collide_rider_objects(rider_state* rider, object_pass_scratch* scratch = nullptr);
// Frees what a scratch has grown to; it can be used again.
void free_object_pass_scratch(object_pass_scratch* scratch);
// Rows first; the columns are the object's side, up and forward axes in the world.
void ground_orientation_at(float orientation[9], float x, float z, float heading);
