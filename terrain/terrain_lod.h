// Level-of-detail values of the terrain's quadtree: how far each node's samples lie from a flat
// approximation, grown so that the drawn mesh has no cracks. Computed in budgeted steps that
// resume from frame to frame; the drawing reads the published lod_values.
#pragma once

#include <stddef.h>

#include "terrain/terrain_data.h"

// Index of node (0, 0) of a level in lod_values, lod_work and split_bits: (4^level - 1) / 3.
inline int first_node_index(int level) { return (int)((((size_t)1 << (2 * level)) - 1) / 3); }

// Nodes of all levels 0..levels.
inline size_t terrain_node_count(int levels) { return ((size_t)1 << (2 * (levels + 1))) / 3; }

// Continues the pass; 1 when the values are up to date, 0 when the budget ran out.
int update_lod_values(terrain_data* terrain, int budget);

// Allocates lod_values, lod_work and split_bits for the loaded heights and computes every value.
void start_terrain_lod(terrain_data* terrain);
