// The coarse index over the terrain's decals: an 8 x 8 grid whose cells hold the ascending
// indices of the decals whose bounding box reaches into them. The ground texture back ends ask
// it which decals may cover an area; the loader and the editor keep it in step with the list.
#pragma once

#include "terrain/terrain_data.h"

// Enters a decal into every cell its bounding box touches, keeping each cell sorted, and marks
// the ground textures under it stale. A cell that cannot grow is left without the entry.
void add_decal_to_grid(terrain_data* terrain, int index);
// Marks the ground textures under the decal stale and takes its index out of its cells; call it
// while the decal still has the values it was added with.
void remove_decal_from_grid(terrain_data* terrain, int index);
// Adds offset to every index at or above from, in all cells.
void renumber_decal_refs(terrain_data* terrain, int from, int offset);
// The decals that may cover a world rectangle, ascending and without duplicates. The list
// belongs to the terrain and stays valid until the next call.
const growable_array* find_decals_in_rect(
    terrain_data* terrain, float x0, float z0, float x1, float z1);
// Marks stale the ground textures under the decal's bounding box.
void mark_decal_ground_textures(terrain_data* terrain, int index);
// Empties the cells and enters every decal of the list in order.
void index_decals(terrain_data* terrain);
