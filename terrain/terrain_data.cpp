// The terrain record and its queries: height, triangle normal, sample normal and tile type
// under a point, and the release of everything the record holds.
#include "terrain/terrain_data.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "terrain/clamp.h"
#include "terrain/ground_textures.h"
#include "terrain/vector3.h"

terrain_data terrain_record;
terrain_data* active_terrain;

namespace {

// Coordinates beyond this many samples are far outside any grid; clamping them keeps the
// conversion to int defined and changes no height.
const float far_sample = 1.0e7f;

// The three corners of the ground triangle under a point, and the point's place in it.
struct ground_triangle {
    int x[3];
    int z[3];
    float u; // weight along P0 -> P1
    float v; // weight along P0 -> P2
};

float height_of(const terrain_data* terrain, int i, int j)
{
    int dim = terrain->dim;
    return terrain->heights[clamp_int(i, 0, dim - 1) + (size_t)dim * clamp_int(j, 0, dim - 1)];
}

// Cells whose indices have equal parity are split from (ix, iz) to (ix+1, iz+1), the others
// from (ix+1, iz) to (ix, iz+1), so the four cells of a tile fan around its centre sample. Each
// triangle that holds the cell's corner (ix, iz) is weighted from it, so that a query at a
// sample gives the sample's height exactly.
ground_triangle find_ground_triangle(const terrain_data* terrain, float x, float z)
{
    float inverse = 1.0f / terrain->sample_spacing;
    float fx = clamp(x * inverse, -far_sample, far_sample);
    float fz = clamp(z * inverse, -far_sample, far_sample);
    float floor_x = floorf(fx);
    float floor_z = floorf(fz);
    int ix = (int)floor_x;
    int iz = (int)floor_z;
    float u = fx - floor_x;
    float v = fz - floor_z;
    ground_triangle t;
    t.x[0] = ix;
    t.z[0] = iz;
    if (((ix ^ iz) & 1) == 0) {
        if (v <= u) {
            t.x[1] = ix + 1;
            t.z[1] = iz;
            t.u = u - v;
            t.v = v;
        } else {
            t.x[1] = ix;
            t.z[1] = iz + 1;
            t.u = v - u;
            t.v = u;
        }
        t.x[2] = ix + 1;
        t.z[2] = iz + 1;
    } else if (u + v <= 1.0f) {
        t.x[1] = ix + 1;
        t.z[1] = iz;
        t.x[2] = ix;
        t.z[2] = iz + 1;
        t.u = u;
        t.v = v;
    } else {
        t.x[0] = ix + 1;
        t.z[0] = iz + 1;
        t.x[1] = ix;
        t.z[1] = iz + 1;
        t.x[2] = ix + 1;
        t.z[2] = iz;
        t.u = 1.0f - u;
        t.v = 1.0f - v;
    }
    return t;
}

void scale_to_unit(float v[3])
{
    float length_squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float k = (float)(1.0 / sqrt((double)length_squared));
    v[0] *= k;
    v[1] *= k;
    v[2] *= k;
}

void release_grid(growable_array* array)
{
    free(array->items);
    array->items = nullptr;
    array->capacity = 0;
    array->count = 0;
}

} // namespace

float terrain_height_at(const terrain_data* terrain, float x, float z)
{
    ground_triangle t = find_ground_triangle(terrain, x, z);
    float h0 = height_of(terrain, t.x[0], t.z[0]);
    float h1 = height_of(terrain, t.x[1], t.z[1]);
    float h2 = height_of(terrain, t.x[2], t.z[2]);
    return h0 + t.u * (h1 - h0) + t.v * (h2 - h0);
}

void terrain_normal_at(const terrain_data* terrain, float x, float z, float out[3])
{
    ground_triangle t = find_ground_triangle(terrain, x, z);
    float s = terrain->sample_spacing;
    float p[3][3];
    for (int k = 0; k < 3; k++) {
        p[k][0] = (float)t.x[k] * s;
        p[k][1] = height_of(terrain, t.x[k], t.z[k]);
        p[k][2] = (float)t.z[k] * s;
    }
    float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    cross3(e1, e2, out);
    if (out[1] < 0.0f) {
        out[0] = -out[0];
        out[1] = -out[1];
        out[2] = -out[2];
    }
}

void sample_normal(const terrain_data* terrain, int i, int j, float out[3])
{
    // The eight neighbours as a ring around the sample.
    static const int ring[8][2] = {
        {-1, -1},
        {0, -1},
        {1, -1},
        {1, 0},
        {1, 1},
        {0, 1},
        {-1, 1},
        {-1, 0},
    };
    float s = terrain->sample_spacing;
    float centre = height_of(terrain, i, j);
    float offsets[8][3];
    for (int k = 0; k < 8; k++) {
        offsets[k][0] = (float)(i + ring[k][0]) * s - (float)i * s;
        offsets[k][1] = height_of(terrain, i + ring[k][0], j + ring[k][1]) - centre;
        offsets[k][2] = (float)(j + ring[k][1]) * s - (float)j * s;
    }
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 8; k++) {
        float face[3];
        cross3(offsets[(k + 1) & 7], offsets[k], face);
        scale_to_unit(face);
        sum[0] += face[0];
        sum[1] += face[1];
        sum[2] += face[2];
    }
    scale_to_unit(sum);
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
}

int tile_type_at(const terrain_data* terrain, float x, float z)
{
    int n = 1 << terrain->levels;
    float last = (float)(n - 1);
    float fx = x / terrain->sample_spacing * 0.5f;
    float fz = z / terrain->sample_spacing * 0.5f;
    fx = fx > 0.0f ? (fx < last ? fx : last) : 0.0f; // NaN goes to 0
    fz = fz > 0.0f ? (fz < last ? fz : last) : 0.0f;
    return terrain->tile_map[(size_t)(int)fz * n + (int)fx];
}

void reset_terrain(terrain_data* terrain)
{
    terrain->heights = nullptr;
    terrain->lod_values = nullptr;
    terrain->lod_work = nullptr;
    terrain->lightmap_textures = nullptr;
    terrain->shading = nullptr;
    terrain->normal_bytes = nullptr;
    terrain->shadows = nullptr;
    terrain->tile_map = nullptr;
    terrain->split_bits = nullptr;
    terrain->lightmap_dirty_bits = nullptr;
    terrain->block_stamps = nullptr;
    terrain->decals.items = nullptr;
    terrain->decals.capacity = 0;
    terrain->decals.count = 0;
    memset(terrain->tile_textures, 0, sizeof terrain->tile_textures);
    memset(terrain->tile_pixels, 0, sizeof terrain->tile_pixels);
    memset(terrain->tile_texture_names, 0, sizeof terrain->tile_texture_names);
    terrain->tile_type_count = 0;
    terrain->frame_counter = 0;
    terrain->modified = 0;
    terrain->edit_lock = 0;
    terrain->eye_cell[0] = -1000000;
    terrain->eye_cell[1] = -1000000;
    terrain->back_end = 0;
    terrain->framebuffer = 0;
    terrain->ground_texture_size = 128;
    terrain->normal_maps_on = 0;
}

void free_terrain(terrain_data* terrain)
{
    delete_ground_textures(terrain);
    release_grid(&terrain->decals);
    for (growable_array& cell : terrain->decal_grid)
        release_grid(&cell);
    for (growable_array& scratch : terrain->decal_scratch)
        release_grid(&scratch);
    free(terrain->heights);
    free(terrain->lod_values);
    free(terrain->lod_work);
    free(terrain->lightmap_textures);
    free(terrain->shading);
    free(terrain->normal_bytes);
    free(terrain->shadows);
    free(terrain->tile_map);
    free(terrain->split_bits);
    free(terrain->lightmap_dirty_bits);
    free(terrain->block_stamps);
    free(terrain->block_textures);
    terrain->block_textures = nullptr;
    terrain->block_normal_textures = nullptr;
    terrain->block_specular_textures = nullptr;
    reset_terrain(terrain);
}
