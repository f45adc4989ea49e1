// The cache of synthesised ground textures that cover the terrain: one block texture per 64 x 64
// tiles, and for the ring levels 4 x 4 finer textures that follow the eye. Which back end builds
// them is chosen at load; update_ground_textures brings at most one up to date per call.
#pragma once

#include "terrain/terrain_data.h"

// Picks the back end that the wish (1 software, 2 copy, 3 framebuffer object) allows, sets the
// ground texture size and posts which one is used. The ground is normal-mapped with the terrain
// shaders on, a track with dynamic lighting and a GPU back end.
void choose_ground_back_end(terrain_data* terrain, int wish);
// The block and ring state of a new terrain: every block is to be built at once, every ring
// slot is unbuilt, the rings are placed anew. Needs no GL context.
void start_ground_texture_state(terrain_data* terrain);
// Placeholder textures in every block and used ring slot until they are first built.
void create_ground_textures(terrain_data* terrain);
// A new D x D texture of a checker pattern of cell texels at brightness b/255; 0 when it
// cannot be made.
unsigned int make_placeholder_texture(terrain_data* terrain, int cell, int brightness);
// Called once per frame before the terrain is drawn, with the GL context current.
void update_ground_textures(terrain_data* terrain);
// Deletes the ground, ring and lightmap textures and the framebuffer object of the terrain.
void delete_ground_textures(terrain_data* terrain);
