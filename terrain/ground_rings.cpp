// Ring placement around the eye and the stale marks of ground textures.
#include "terrain/ground_rings.h"

#include "terrain/clamp.h"
#include "terrain/terrain_settings.h"

#include <math.h>

// Turns the eye's position into ring origins and a changed sample rectangle into stale marks. The
// marking recomputes each ring's origin from the stored eye_cell, so slot indices match the cells
// the cache built only as long as eye_cell changes together with a scroll of the slots. A stamp
// records when a texture first went stale, which later decides the order of rebuilding.
int ring_origin(int eye, int ring_level, int levels)
{
    // A cell spans 2 << ring_level samples, and subtracting half of that picks the nearest cell
    // border as the centre. At level 2, eyes 100 to 107 give (eye - 4) >> 3 = 12 and origin 11, so
    // the ring spans samples 88 to 120 around 104.
    int origin = ((eye - (1 << ring_level)) >> (ring_level + 1)) - 1;
    int last = (1 << (levels - ring_level)) - ring_side;
    if (origin > last)
        origin = last;
    // Tested last because last is negative on a level of fewer than four cells, and 0 must win
    // there.
    if (origin < 0)
        origin = 0;
    return origin;
}

int ring_level_used(const terrain_data* terrain, int ring_level)
{
    return ring_level >= ground_ring_level && ring_level < block_ring_level &&
        terrain->levels - ring_level >= 2;
}

int eye_sample_cell(const terrain_data* terrain, float coordinate)
{
    float cell = floorf(coordinate * (1.0f / terrain->sample_spacing));
    float far = 2.0f * (float)terrain->dim;
    // The range is tested before the cast, since converting a float outside the int range is
    // undefined.
    if (!(cell > -far))
        return -(int)far; // also a position that is no number
    if (cell > far)
        return (int)far;
    return (int)cell;
}

namespace {

void mark_stamp(int* stamp, int frame)
{
    // The first change sets the age. A block's -1, which asks for building in the next update,
    // also survives.
    if (*stamp == 0)
        *stamp = frame;
}

} // namespace

void mark_ground_textures_stale(terrain_data* terrain, int x0, int z0, int x1, int z1)
{
    if (!terrain->block_stamps)
        return;
    int blocks = 1 << (terrain->levels - block_ring_level);
    int bx0 = clamp_int(x0 >> 7, 0, blocks - 1), bx1 = clamp_int(x1 >> 7, 0, blocks - 1);
    int bz0 = clamp_int(z0 >> 7, 0, blocks - 1), bz1 = clamp_int(z1 >> 7, 0, blocks - 1);
    for (int bz = bz0; bz <= bz1; bz++) {
        for (int bx = bx0; bx <= bx1; bx++)
            mark_stamp(&terrain->block_stamps[bz * blocks + bx], terrain->frame_counter);
    }
    for (int level = 0; level < block_ring_level; level++) {
        if (!ring_level_used(terrain, level))
            continue;
        int ox = ring_origin(terrain->eye_cell[0], level, terrain->levels);
        int oz = ring_origin(terrain->eye_cell[1], level, terrain->levels);
        int cell = 2 << level; // samples
        for (int j = 0; j < ring_side; j++) {
            int s0 = (oz + j) * cell;
            // Cells that only touch the rectangle count too: at level 0 the cell of samples 4 to 6
            // is marked by a change at 4 or at 6.
            if (s0 > z1 || s0 + cell < z0)
                continue;
            for (int i = 0; i < ring_side; i++) {
                int t0 = (ox + i) * cell;
                if (t0 <= x1 && t0 + cell >= x0)
                    mark_stamp(
                        &terrain->ring_stamps[level][j * ring_side + i], terrain->frame_counter);
            }
        }
    }
}
