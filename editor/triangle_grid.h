// The stroke-start heights (the editor's height copy) sampled on the triangle grid of a coarser
// level of detail: blocks of 2^(N - level) samples split along alternating diagonals, the height
// interpolated within the triangle that holds the point. Snap, Smudge and Set From Terrain use it.
#pragma once

struct terrain_data;

// At integer sample coordinates; level N (the terrain's level count) is the full grid.
float grid_height_at_level(const terrain_data* terrain, int level, int column, int row);
// At a world point.
float world_height_at_level(const terrain_data* terrain, int level, float x, float z);
