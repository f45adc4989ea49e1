// Ground materials of a track: the tileinfo and texturelist readers that fill the terrain's
// tile type tables, and the material codes that tell which materials meet at a tile's corners.
#pragma once

#include "terrain/terrain_data.h"

struct stream;

// Reads a tileinfo file into the tile type tables; problems are warnings, the result is 1.
int read_tileinfo(terrain_data* terrain, stream* file);

// Reads the older texturelist file into the tile type tables; the result is 1.
int read_texturelist(terrain_data* terrain, stream* file);

// Material code of a tile type name against all names: A x 65536 + B x 256 + corner mask,
// -256 for a transition to an unknown material, -1 when the name is no transition or variant.
int tile_material_code(const char* name, const char* const* names, int count);
