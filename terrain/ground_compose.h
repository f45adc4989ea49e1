// Software ground textures: the tiles of an area copied in from the tile images, the decals
// over them blended in, the result multiplied by the shading, and the image uploaded with its
// mip chain. Ground texture back end 1 builds every texture this way.
#pragma once

#include "terrain/terrain_data.h"

// The largest ground texture that is composed in main memory.
enum { max_composed_texture_size = 256 };

// Composes the ground texture of the n x n tiles from tile (x, z) into pixel_buffer: D x D RGB
// pixels (D = ground_texture_size), rows along z from tile z.
void compose_ground_texture(terrain_data* terrain, int x, int z, int n);
// Composes it and uploads it into the texture with its mip chain.
void raster_ground_texture(terrain_data* terrain, unsigned int texture, int x, int z, int n);
