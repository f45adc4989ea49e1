// Ground deformation: a smoothstep bump added to the samples around a point. Only samples that
// really change count, so a deformation that changes nothing leaves the level of detail and
// shading alone.
#include "terrain/terrain_deform.h"

#include <math.h>

#include "terrain/terrain_shading.h"

namespace {

// Radii beyond this many samples are no rut; the bound keeps the loop counts in int range.
const float max_radius_samples = 1.0e6f;

} // namespace

void deform_terrain(terrain_data* terrain, float x, float z, float radius, float amount)
{
    if (amount == 0.0f || terrain->edit_lock || !terrain->heights)
        return;
    if (!isfinite(x) || !isfinite(z) || !isfinite(amount))
        return;
    float inverse = 1.0f / terrain->sample_spacing;
    float r = (float)(radius * inverse);
    if (!(r > 0.0f && r <= max_radius_samples))
        return;
    int dim = terrain->dim;
    float cx = (float)(x * inverse);
    float cz = (float)(z * inverse);
    // A centre farther than the radius from the grid reaches no sample.
    if (!(cx > -r - 1.0f && cx < (float)dim + r + 1.0f && cz > -r - 1.0f &&
            cz < (float)dim + r + 1.0f))
        return;
    int c = (int)ceilf(r);
    int ix = (int)floorf(cx);
    int iz = (int)floorf(cz);

    // Samples outside the grid are never written, so the loop covers only the grid's part
    // of the 2c x 2c square.
    int i_first = ix - c + 1 < 0 ? 0 : ix - c + 1;
    int i_last = ix + c > dim - 1 ? dim - 1 : ix + c;
    int j_first = iz - c + 1 < 0 ? 0 : iz - c + 1;
    int j_last = iz + c > dim - 1 ? dim - 1 : iz + c;
    int changed_i0 = dim, changed_j0 = dim, changed_i1 = -1, changed_j1 = -1;
    for (int j = j_first; j <= j_last; j++) {
        for (int i = i_first; i <= i_last; i++) {
            float dx = cx - (float)i;
            float dz = cz - (float)j;
            float d = (float)sqrt((double)(dz * dz + dx * dx));
            if (d > r)
                continue;
            float t = d / r;
            float w = 2.0f * t * t * t - 3.0f * t * t + 1.0f;
            float* sample = &terrain->heights[i + (size_t)dim * j];
            float v = *sample + amount * w;
            if (v == *sample)
                continue;
            *sample = v;
            if (v > terrain->max_height)
                terrain->max_height = v;
            if (v < terrain->min_height)
                terrain->min_height = v;
            if (i < changed_i0)
                changed_i0 = i;
            if (i > changed_i1)
                changed_i1 = i;
            if (j < changed_j0)
                changed_j0 = j;
            if (j > changed_j1)
                changed_j1 = j;
        }
    }
    if (changed_i1 < changed_i0)
        return;
    terrain->modified = 1;
    terrain->heights_generation++;
    // The changed samples' neighbours have new normals too.
    update_terrain_shading(terrain, changed_i0 - 1, changed_j0 - 1, changed_i1 + 1, changed_j1 + 1);
}
