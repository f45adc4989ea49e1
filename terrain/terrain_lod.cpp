// The resumable level-of-detail pass. Levels run from the tiles up to the whole terrain, so a
// node's children and the finer nodes bordering them are done before the node itself; the
// finished values replace the published ones in one exchange.
#include "terrain/terrain_lod.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "platform/memory.h"

namespace {

// Work units: a triangle costs this much when its work begins or resumes, and each row of
// samples its sample count less 2.
const int triangle_charge = 10;

// One half of a node square: its right-angled first corner and the directions of its legs.
struct lod_triangle {
    int x;
    int z;
    int step_x;
    int step_z;
};

// The node square is cut along the diagonal that alternates with the parity of (j, k).
lod_triangle node_triangle(int j, int k, int h, int phase)
{
    int x0 = 2 * j * h, x1 = x0 + 2 * h;
    int z0 = 2 * k * h, z1 = z0 + 2 * h;
    if (((j ^ k) & 1) == 0)
        return phase == 0 ? lod_triangle{x0, z0, 1, 1} : lod_triangle{x1, z1, -1, -1};
    return phase == 0 ? lod_triangle{x0, z1, 1, -1} : lod_triangle{x1, z0, -1, 1};
}

// Walks the rows of one triangle from the stored next row, keeping the largest distance of a
// sample from the plane through the corners; 0 when the budget ran out part way.
int walk_triangle(terrain_data* terrain, lod_triangle t, int c)
{
    lod_pass_state* pass = &terrain->lod_pass;
    const float* heights = terrain->heights;
    size_t dim = (size_t)terrain->dim;
    pass->budget_left -= triangle_charge;
    float corner = heights[t.x + dim * t.z];
    float along_x = heights[(t.x + c * t.step_x) + dim * t.z];
    float along_z = heights[t.x + dim * (t.z + c * t.step_z)];
    float slope_x = (along_x - corner) / (float)c;
    float slope_z = (along_z - corner) / (float)c;
    for (int m = pass->next_row; m <= c; m++) {
        const float* row = heights + dim * (size_t)(t.z + m * t.step_z);
        float row_plane = corner + slope_z * (float)m;
        float error = pass->running_error;
        for (int s = 0; s <= c - m; s++) {
            float difference = fabsf(row[t.x + s * t.step_x] - (row_plane + slope_x * (float)s));
            if (difference > error)
                error = difference;
        }
        pass->running_error = error;
        pass->budget_left -= (c - m + 1) - 2;
        if (pass->budget_left < 0) {
            pass->next_row = m + 1;
            return 0;
        }
    }
    pass->next_row = 0;
    return 1;
}

float node_value(const terrain_data* terrain, int level, int j, int k, float error)
{
    float world = terrain->world_size;
    float radius = ldexpf((float)(world * 0.7071067811865476), -level);
    float own = error / terrain->detail + radius;
    own = own * own;
    if (level == terrain->levels)
        return own;

    // The eight finer nodes bordering this node's children: whenever one of them is split by
    // distance, this node is too, which keeps the fans free of cracks.
    static const int borders[8][2] = {
        {0, -1},
        {1, -1},
        {2, 0},
        {2, 1},
        {1, 2},
        {0, 2},
        {-1, 1},
        {-1, 0},
    };
    int side = 1 << (level + 1);
    const float* finer = terrain->lod_work + first_node_index(level + 1);
    float outer = 0.0f;
    for (const int* d : borders) {
        int x = 2 * j + d[0], z = 2 * k + d[1];
        if (x >= 0 && x < side && z >= 0 && z < side && finer[x + (size_t)side * z] > outer)
            outer = finer[x + (size_t)side * z];
    }
    float root = (float)sqrt((double)outer);
    double reach = ldexp((double)world, -(level + 1)) * 3.1622776985168457 * 0.50048828125;
    float sum = (float)((double)root + reach);
    float value = own > sum * sum ? own : sum * sum;
    for (int child = 0; child < 4; child++) {
        float v = finer[(2 * j + (child & 1)) + (size_t)side * (2 * k + (child >> 1))];
        if (v > value)
            value = v;
    }
    return value;
}

// Both triangles of the node in work, then its value; 0 when the budget ran out.
int work_node(terrain_data* terrain)
{
    lod_pass_state* pass = &terrain->lod_pass;
    int h = 1 << (terrain->levels - pass->level);
    for (; pass->phase < 2; pass->phase++) {
        if (!walk_triangle(terrain, node_triangle(pass->column, pass->row, h, pass->phase), 2 * h))
            return 0;
    }
    int side = 1 << pass->level;
    terrain->lod_work[first_node_index(pass->level) + (size_t)side * pass->row + pass->column] =
        node_value(terrain, pass->level, pass->column, pass->row, pass->running_error);
    pass->running_error = 0.0f;
    pass->phase = 0;
    pass->next_row = 0;
    return 1;
}

void restart_cursor(terrain_data* terrain)
{
    lod_pass_state* pass = &terrain->lod_pass;
    pass->level = terrain->levels;
    pass->column = 0;
    pass->row = 0;
    pass->running_error = 0.0f;
    pass->phase = 0;
    pass->next_row = 0;
}

} // namespace

int update_lod_values(terrain_data* terrain, int budget)
{
    lod_pass_state* pass = &terrain->lod_pass;
    if (pass->done_generation >= 0) {
        if (pass->done_generation == terrain->heights_generation)
            return 1;
        pass->done_generation = -terrain->heights_generation;
        restart_cursor(terrain);
    }
    pass->budget_left = budget;
    for (; pass->level >= 0; pass->level--) {
        int side = 1 << pass->level;
        for (; pass->row < side; pass->row++) {
            for (; pass->column < side; pass->column++) {
                if (!work_node(terrain))
                    return 0;
            }
            pass->column = 0;
        }
        pass->row = 0;
    }
    pass->done_generation = -pass->done_generation;
    restart_cursor(terrain);
    float* finished = terrain->lod_work;
    terrain->lod_work = terrain->lod_values;
    terrain->lod_values = finished;
    return 1;
}

void start_terrain_lod(terrain_data* terrain)
{
    size_t nodes = terrain_node_count(terrain->levels);
    terrain->lod_values = (float*)xmalloc(nodes * sizeof(float));
    terrain->lod_work = (float*)xmalloc(nodes * sizeof(float));
    terrain->split_bits = (unsigned char*)xmalloc((nodes + 7) / 8);
    memset(terrain->lod_values, 0, nodes * sizeof(float));
    memset(terrain->lod_work, 0, nodes * sizeof(float));
    memset(terrain->split_bits, 0, (nodes + 7) / 8);
    memset(&terrain->lod_pass, 0, sizeof terrain->lod_pass);
    restart_cursor(terrain);
    // A very large terrain needs more than one unlimited budget.
    while (!update_lod_values(terrain, INT_MAX)) {}
}
