// The terrain mesh of one view: which quadtree nodes split for the eye, and the triangle fans
// that cover the terrain, nearest last, with the ground texture level of each. The drawing
// turns the fans into GL calls; tests and benchmarks take them as they come.
#pragma once

#include "terrain/terrain_data.h"

enum { max_fan_vertices = 10 }; // the centre, eight around it and the closing one

// Receives the fans in drawing order: positions start .. start + count - 1 of node (j, k) of
// level, to be textured from the ground texture level texture_level.
struct terrain_fan_sink {
    void (*fan)(terrain_data* terrain, int level, int j, int k, int start, int count,
        int texture_level, void* context);
    void* context;
};

// Index of node (j, k) of a level in lod_values and split_bits.
int terrain_node_index(int level, int j, int k);
int terrain_split_bit(const terrain_data* terrain, int level, int j, int k);

// Sets eye_cell and view_signs from eye_position and view_direction, clears fan_vertex_count
// and marks the split bits: the coarse levels, the rings around the eye, then by distance.
void mark_terrain_mesh(terrain_data* terrain);
// Sets the split bits of a node and its descendants whose value exceeds their squared
// distance from the eye.
void mark_terrain_splits(terrain_data* terrain, int level, int j, int k);

// Hands the fans of a node that lies in front of the eye to the sink, far quadrants first.
void walk_terrain_node(
    terrain_data* terrain, int level, int j, int k, const terrain_fan_sink* sink);

// The ground texture level of a node: the finest ring level with a ready slot over it, else 6
// (the block textures).
int node_texture_level(const terrain_data* terrain, int level, int j, int k);

// The vertices of a fan in sample coordinates, centre first; a midpoint is left out unless the
// neighbour across it is split or outside the grid. Returns the vertex count (0 for no fan)
// and adds the vertices after the centre to fan_vertex_count.
int build_terrain_fan(terrain_data* terrain, int level, int j, int k, int start, int count,
    int xs[max_fan_vertices], int zs[max_fan_vertices]);
