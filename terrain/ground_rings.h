// Where the ground texture rings lie around the eye, and the marking of ground textures as
// stale. The terrain drawing, the decal grid, the shading and the ground texture cache share
// these rules.
#pragma once

#include "terrain/terrain_data.h"

enum {
    block_ring_level = 6,    // blocks are the cells of level 6: 64 x 64 tiles
    ring_side = 4,           // a ring is 4 x 4 cells
    far_eye_cell = -1000000, // eye_cell x of rings that must be placed anew
};

// First cell of the ring of level L along one axis for an eye at sample eye: the ring is
// centred on the eye and clamped to the level's cells; a level of fewer than four cells starts
// at 0 and is cut at the terrain's edge.
int ring_origin(int eye, int ring_level, int levels);

// 1 when the ground textures have a ring at level L: the levels from ground_ring_level up to 5
// with at least four cells per side.
int ring_level_used(const terrain_data* terrain, int ring_level);

// The eye's sample cell along one axis, kept far from int overflow (the rings clamp anyway).
int eye_sample_cell(const terrain_data* terrain, float coordinate);

// Marks stale every ground block and every ring slot of the used levels whose cell meets the
// sample rectangle (ends included): a current texture takes the frame_counter, a stale one
// keeps its stamp. Block columns and rows come from the samples shifted right by 7.
void mark_ground_textures_stale(terrain_data* terrain, int x0, int z0, int x1, int z1);
