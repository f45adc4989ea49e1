// The in-memory test terrain.
#include "support/terrain_fixture.h"

#include <math.h>
#include <string.h>

#include "platform/memory.h"

// Fills a terrain record in memory with flat ground, sized from a level count and a sample
// spacing, and frees it through free_terrain. set_heights can then shape the ground.
test_terrain::test_terrain(int levels, float spacing) : record(std::make_unique<terrain_data>())
{
    terrain_data* t = record.get();
    reset_terrain(t);
    int n = 1 << levels;
    t->levels = levels;
    // Two sample steps span a tile, plus one closing sample: levels 3 gives 8 tiles and 17 samples
    // a side, and with spacing 2 a world 32 wide.
    t->dim = 2 * n + 1;
    t->sample_spacing = spacing;
    t->tile_size = 2.0f * spacing;
    t->world_size = 2.0f * (float)n * spacing;
    size_t samples = (size_t)t->dim * t->dim;
    t->heights = (float*)xmalloc(samples * sizeof(float));
    memset(t->heights, 0, samples * sizeof(float));
    t->tile_map = (unsigned char*)xmalloc((size_t)n * n);
    memset(t->tile_map, 0, (size_t)n * n);
    t->tile_type_count = 1;
    t->heights_generation = 1;
}

test_terrain::~test_terrain() { free_terrain(record.get()); }

void test_terrain::set_heights(const std::function<float(int i, int j)>& height_of)
{
    terrain_data* t = record.get();
    // The range starts inverted, so the first sample sets both ends.
    t->min_height = 1e30f;
    t->max_height = -1e30f;
    for (int j = 0; j < t->dim; j++) {
        for (int i = 0; i < t->dim; i++) {
            float h = height_of(i, j);
            height(i, j) = h;
            if (h < t->min_height)
                t->min_height = h;
            if (h > t->max_height)
                t->max_height = h;
        }
    }
}

decal make_test_decal(float x, float z, float size, float aspect, float angle)
{
    decal d = {};
    d.x = x;
    d.z = z;
    d.size = size;
    d.aspect = aspect;
    d.angle = angle;
    d.sin_angle = sinf(angle);
    // Sine and cosine are stored beside the angle in radians; a test that changes the angle later
    // must update both.
    d.cos_angle = cosf(angle);
    return d;
}
