// The ground's lightmap: per-sample light from the sun, the sky and the shadows, recomputed
// after the heights of a region change, and its GPU copies in blocks of 384 samples that are
// uploaded a few at a time. It marks which ground textures must be redrawn.
#pragma once

#include "terrain/terrain_data.h"

enum {
    lightmap_block_samples = 384,
    lightmap_margin = 64, // samples of the neighbours kept on each side of a block
    lightmap_max_texels = 512,
};

// Recomputes the shading (and with normal maps the normal bytes) of the samples x0..x1 by
// z0..z1 (inclusive, clamped to the grid) from the track lighting, then invalidates the ground
// textures over them.
void update_terrain_shading(terrain_data* terrain, int x0, int z0, int x1, int z1);
// With normal maps on: the normal bytes of the samples x0..x1 by z0..z1 (within the grid) from
// the sample normals, with the light that reaches each (255 less its shadow).
void fill_normal_bytes(terrain_data* terrain, int x0, int z0, int x1, int z1);
// Software ground textures over the rectangle become stale at once; with the GPU back ends the
// lightmap blocks under it are marked for upload instead.
void invalidate_ground_textures(terrain_data* terrain, int x0, int z0, int x1, int z1);
// Uploads at most limit dirty lightmap blocks (0: all of them), resuming where the last search
// stopped; each upload marks the ground textures over the block stale.
void upload_dirty_lightmap_blocks(terrain_data* terrain, int limit);

// m: blocks per side that cover the samples; 0 below 64 tiles per side.
int lightmap_blocks_for(const terrain_data* terrain);
// Texels per side of block column (or row) b: the smallest power of two that holds the rest of
// the samples with their margins, at most 512.
int lightmap_block_texels(const terrain_data* terrain, int b);
// Writes the texels of block (bx, bz) into pixel_buffer, RGB rows along z: the normal bytes
// with normal maps on, else the shading.
void build_lightmap_block(terrain_data* terrain, int bx, int bz);
// Makes the lightmap block textures for the GPU back ends at load; 0 after posting "Error
// creating low LOD textures" when the terrain is too small for one block.
int create_lightmap_textures(terrain_data* terrain);
