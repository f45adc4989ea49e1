// Tilemap Edit: painting a ground material along a brush stroke. Every tile whose centre lies
// within the radius of the stroke becomes a pure tile of the material (a variant at random when
// it has several) and the eight tiles around it take the transition tiles whose corners fit, so
// borders blend wherever the track's tile set has a fitting type.
#pragma once

struct terrain_data;

// Paints the Tile slider's material along the world segment (ax, az)-(bx, bz). A material that
// is not one of the track's tile types paints nothing.
void paint_tilemap(float ax, float az, float bx, float bz, float radius);
// Sets the corners named by bits (8 (-x,-z), 4 (+x,-z), 2 (-x,+z), 1 (+x,+z)) of tile (tx, tz)
// to material and stores the first tile type with the resulting corners; a tile outside the
// map, or corners no type has, stay as they were.
void set_tile_corners(terrain_data* terrain, int tx, int tz, int material, int bits);
