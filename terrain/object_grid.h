// The coarse 8 x 8 grid over the terrain that lists the track objects with collision shapes
// near each cell, and the orientation of an object standing on the ground.
#pragma once
#include "platform/growable_array.h"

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
// Rows first; the columns are the object's side, up and forward axes in the world.
void ground_orientation_at(float orientation[9], float x, float z, float heading);
