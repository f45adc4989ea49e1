// Drawing the terrain for the eye and view direction stored in the record: the quadtree fans
// with their ground textures, by vertex arrays or, with --novertexarrays, in immediate mode.
#pragma once

#include "terrain/terrain_data.h"

// Draws with the caller's projection and modelview; advances frame_counter.
void draw_terrain(terrain_data* terrain);
// The steps of draw_terrain.
void draw_terrain_node(terrain_data* terrain, int level, int j, int k);
void emit_terrain_fan(
    terrain_data* terrain, int level, int j, int k, int start, int count, int texture_level);
void emit_terrain_fan_arrays(
    terrain_data* terrain, int level, int j, int k, int start, int count, int texture_level);
void bind_leaf_ground_textures(terrain_data* terrain, int level, int j, int k, int texture_level);
