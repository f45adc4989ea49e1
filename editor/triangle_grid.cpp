// Triangle-grid sampling of the height copy at a level of detail.
#include "editor/triangle_grid.h"

#include "editor/editor.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

float copy_height(const terrain_data* t, int i, int j)
{
    int last = t->dim - 1;
    i = i < 0 ? 0 : (i > last ? last : i);
    j = j < 0 ? 0 : (j > last ? last : j);
    return editor.height_copy[(size_t)t->dim * j + i];
}

// Block (x0, z0) of b samples, offsets u and v within it (integers or real).
float block_height(const terrain_data* t, int x0, int z0, int b, float u, float v)
{
    float fb = (float)b;
    int ax, az, px, pz, qx, qz;
    float pb, qb; // the weights p and q times b
    if ((((x0 / b) + (z0 / b)) & 1) == 0) {
        if (v <= u) {
            ax = x0 + b, az = z0, px = x0, pz = z0, qx = x0 + b, qz = z0 + b;
            pb = fb - u, qb = v;
        } else {
            ax = x0, az = z0 + b, px = x0 + b, pz = z0 + b, qx = x0, qz = z0;
            pb = u, qb = fb - v;
        }
    } else if (u + v <= fb) {
        ax = x0, az = z0, px = x0 + b, pz = z0, qx = x0, qz = z0 + b;
        pb = u, qb = v;
    } else {
        ax = x0 + b, az = z0 + b, px = x0, pz = z0 + b, qx = x0 + b, qz = z0;
        pb = fb - u, qb = fb - v;
    }
    float ha = copy_height(t, ax, az);
    float hp = copy_height(t, px, pz);
    float hq = copy_height(t, qx, qz);
    float inverse = 1.0f / fb;
    return ha + (hp - ha) * pb * inverse + inverse * ((hq - ha) * qb);
}

int block_size(const terrain_data* t, int level)
{
    int coarser = t->levels - level;
    coarser = coarser < 0 ? 0 : (coarser > t->levels ? t->levels : coarser);
    return 1 << coarser;
}

// Sample coordinates far outside the grid all read its border; keeping them near it keeps the
// conversion to an integer defined.
float near_grid(const terrain_data* t, float f)
{
    float limit = 4.0f * (float)t->dim;
    if (!(f >= -limit))
        return -limit;
    return f > limit ? limit : f;
}

} // namespace

float grid_height_at_level(const terrain_data* terrain, int level, int column, int row)
{
    int b = block_size(terrain, level);
    int x0 = column & -b, z0 = row & -b;
    // A block corner is a sample of the grid itself; the weights would round it.
    if (column == x0 && row == z0)
        return copy_height(terrain, column, row);
    return block_height(terrain, x0, z0, b, (float)(column - x0), (float)(row - z0));
}

float world_height_at_level(const terrain_data* terrain, int level, float x, float z)
{
    int b = block_size(terrain, level);
    float inverse = 1.0f / terrain->sample_spacing;
    float fx = near_grid(terrain, x * inverse), fz = near_grid(terrain, z * inverse);
    int x0 = (int)floorf(fx) & -b, z0 = (int)floorf(fz) & -b;
    return block_height(terrain, x0, z0, b, fx - (float)x0, fz - (float)z0);
}
