// The pictures that the ground is made of, loaded once the ground texture back end is known:
// tile and decal images for the software back end, their textures for the GPU back ends, and
// the textures of the thrown dirt.
#pragma once

#include "terrain/terrain_data.h"

// Tile type images or textures by back end, and every roost type's texture.
void load_tile_pictures(terrain_data* terrain);
// Decal images or textures by back end; a decal for which nothing loads is left out.
void load_decal_pictures(terrain_data* terrain);
