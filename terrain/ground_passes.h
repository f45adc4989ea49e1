// Ground textures drawn by OpenGL (back ends 2 and 3): the tiles, decals and shading of an area
// as textured quads into a square viewport of the ground texture size, either in the window's
// back buffer (then copied) or in the texture itself through the framebuffer object.
#pragma once

#include "terrain/terrain_data.h"

// The kind of decal texture a pass draws.
enum { decal_colour = 0, decal_normal_map = 1, decal_specular_map = 2 };

// 1 once the renderer is known to need its large decals cut into pieces; -1 until the first
// update_ground_textures decides.
extern int x1270_workaround;

// Prepares drawing the n x n tiles from tile (x, z) into the target texture.
void begin_ground_texture_pass(terrain_data* terrain, unsigned int target, int x, int z, int n);
// The colour of the area: tiles, decals, then without normal maps the shading.
void draw_ground_base_pass(terrain_data* terrain, int x, int z, int n);
// The normal texture of the area: red (nx + 1) / 2, green the light that reaches the ground,
// blue (nz + 1) / 2; the terrain's normals from the lightmap block, then the decal normal maps
// turned into them.
void draw_ground_normal_pass(terrain_data* terrain, int x, int z, int n);
// The specular texture of the area: red the strength (none on bare ground), green the exponent
// / 128; then the decal specular maps.
void draw_ground_specular_pass(terrain_data* terrain, int x, int z, int n);
// The decals registered over the area, with their texture of the given kind.
void draw_ground_decals(terrain_data* terrain, int x, int z, int n, int kind);
// Binds the lightmap block under count samples from sample (sx, sz) and loads the current
// texture matrix so that quad coordinates -1..1 cover them.
void bind_lightmap_block(terrain_data* terrain, int sx, int sz, int count);
