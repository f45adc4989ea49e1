// Tile-map painting over the terrain's tile map and material codes.
#include "editor/tile_painting.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/stroke_geometry.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_shading.h"

#include <cmath>

namespace {

// The materials of the four corners of a material code, in corner bit order 8, 4, 2, 1.
void corner_materials(int code, int out[4])
{
    int a = code >> 16 & 0xff, b = code >> 8 & 0xff;
    for (int k = 0; k < 4; k++)
        out[k] = (code >> (3 - k) & 1) ? b : a;
}

bool inside_map(const terrain_data* terrain, int tx, int tz)
{
    int tiles = 1 << terrain->levels;
    return tx >= 0 && tz >= 0 && tx < tiles && tz < tiles;
}

void store_tile(terrain_data* terrain, int tx, int tz, int type)
{
    if (!inside_map(terrain, tx, tz) || terrain->edit_lock)
        return;
    terrain->modified = 1;
    terrain->tile_map[(size_t)tz * (1 << terrain->levels) + tx] = (unsigned char)type;
}

// The type to paint for material m: m itself or, with variants of the same code, one of them.
int painted_type(const terrain_data* terrain, int m)
{
    int candidates[max_tile_types];
    int count = 0;
    for (int k = 0; k < terrain->tile_type_count; k++)
        if (terrain->material_codes[k] == terrain->material_codes[m])
            candidates[count++] = k;
    if (count < 2)
        return m;
    return candidates[next_short_random(&editor_random) % count];
}

// The neighbours of a painted tile and the corners of each that touch it.
struct neighbour {
    int dx, dz, bits;
};
constexpr neighbour neighbours[8] = {
    {-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};

} // namespace

void set_tile_corners(terrain_data* terrain, int tx, int tz, int material, int bits)
{
    int tiles = 1 << terrain->levels;
    int old =
        terrain
            ->tile_map[(size_t)clamp_int(tz, 0, tiles - 1) * tiles + clamp_int(tx, 0, tiles - 1)];
    int wanted[4];
    corner_materials(terrain->material_codes[old], wanted);
    bool changes = false;
    for (int k = 0; k < 4; k++) {
        if ((bits >> (3 - k) & 1) && wanted[k] != material) {
            wanted[k] = material;
            changes = true;
        }
    }
    if (!changes)
        return;
    for (int type = 0; type < terrain->tile_type_count; type++) {
        int corners[4];
        corner_materials(terrain->material_codes[type], corners);
        if (corners[0] == wanted[0] && corners[1] == wanted[1] && corners[2] == wanted[2] &&
            corners[3] == wanted[3]) {
            store_tile(terrain, tx, tz, type);
            return;
        }
    }
}

void paint_tilemap(float ax, float az, float bx, float bz, float radius)
{
    terrain_data* terrain = editor.terrain;
    int m = (int)tile_slider.value;
    // A value kept from a track with more materials would store types this track lacks.
    if (!terrain || !terrain->tile_map || m < 0 || m >= terrain->tile_type_count)
        return;
    float spacing = terrain->sample_spacing;
    int last = terrain->dim - 1;
    int x0 = clamp_int((int)std::floor((std::fmin(ax, bx) - radius) / spacing), 0, last);
    int x1 = clamp_int((int)std::ceil((std::fmax(ax, bx) + radius) / spacing), 0, last);
    int z0 = clamp_int((int)std::floor((std::fmin(az, bz) - radius) / spacing), 0, last);
    int z1 = clamp_int((int)std::ceil((std::fmax(az, bz) + radius) / spacing), 0, last);
    update_terrain_shading(terrain, x0, z0, x1, z1);
    // Tile centres are the odd samples; the rectangle's last one is included, so the disc
    // reaches as far on the high side as on the low one and the map's last tiles are painted.
    for (int j = z0 | 1; j <= z1; j += 2) {
        for (int i = x0 | 1; i <= x1; i += 2) {
            float qx = (float)i * spacing, qz = (float)j * spacing;
            if (distance_to_stroke(qx, qz, ax, az, bx, bz) > radius)
                continue;
            int tx = i / 2, tz = j / 2;
            store_tile(terrain, tx, tz, painted_type(terrain, m));
            for (const neighbour& n : neighbours)
                set_tile_corners(terrain, tx + n.dx, tz + n.dz, m, n.bits);
        }
    }
}
