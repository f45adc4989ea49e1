// Split marking and fan walk of the restricted quadtree. A node is drawn as itself when its
// split bit is set; the marks are closed under parents and never leave an unsplit node beside
// a split node of the next finer level, which keeps the fans free of cracks.
#include "terrain/terrain_mesh.h"

#include <string.h>

#include "terrain/ground_rings.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_settings.h"

namespace {

// Fan positions in half-node units from the centre; even ones are edge midpoints.
const int fan_offsets[8][2] = {
    {0, -1},
    {-1, -1},
    {-1, 0},
    {-1, 1},
    {0, 1},
    {1, 1},
    {1, 0},
    {1, -1},
};

// By the eye's quadrant: the children nearest first, and the fan rotation that puts the
// nearest child's quadrant at positions 0-2.
const int near_children[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
const int fan_rotation[4] = {0, 6, 2, 4};

// One step of a node's drawing: recurse into child C_child, or (child < 0) a fan from
// rotated position start with count positions.
struct node_step {
    signed char child;
    signed char start;
    signed char count;
};

// By the mask of split children (bit b for C_b): far quadrants before near ones, every fan
// covering exactly the unsplit children's quadrants. Mask 0 is the full fan.
const node_step node_steps[16][4] = {
    {{-1, 1, 9}},
    {{-1, 2, 7}, {0, 0, 0}},
    {{-1, 3, 4}, {1, 0, 0}, {-1, 0, 4}},
    {{-1, 2, 5}, {1, 0, 0}, {0, 0, 0}},
    {{-1, 4, 4}, {2, 0, 0}, {-1, 7, 4}},
    {{-1, 4, 5}, {2, 0, 0}, {0, 0, 0}},
    {{-1, 4, 3}, {1, 0, 0}, {2, 0, 0}, {-1, 0, 3}},
    {{-1, 4, 3}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    {{3, 0, 0}, {-1, 6, 7}},
    {{3, 0, 0}, {-1, 6, 3}, {-1, 2, 3}, {0, 0, 0}},
    {{3, 0, 0}, {1, 0, 0}, {-1, 0, 5}},
    {{3, 0, 0}, {1, 0, 0}, {-1, 2, 3}, {0, 0, 0}},
    {{3, 0, 0}, {2, 0, 0}, {-1, 6, 5}},
    {{3, 0, 0}, {2, 0, 0}, {-1, 6, 3}, {0, 0, 0}},
    {{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {-1, 0, 3}},
    {{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}},
};
const int node_step_counts[16] = {1, 2, 3, 3, 3, 3, 4, 4, 2, 4, 3, 4, 3, 4, 4, 4};

void set_split_bit(terrain_data* terrain, int index)
{
    terrain->split_bits[index >> 3] |= (unsigned char)(1 << (index & 7));
}

int min_int(int a, int b) { return a < b ? a : b; }

int max_int(int a, int b) { return a > b ? a : b; }

// The 4 x 4 nodes around the eye at every level finer than the root, each block widened by
// one node where the finer block inside it would touch its edge.
void mark_eye_rings(terrain_data* terrain)
{
    int levels = terrain->levels;
    int finer[4] = {0, 0, 0, 0}; // x0, z0, x1, z1 of the previous level's block
    for (int ring = 0; ring < levels; ring++) {
        int level = levels - ring;
        int side = 1 << level;
        int x0 = ring_origin(terrain->eye_cell[0], ring, levels);
        int z0 = ring_origin(terrain->eye_cell[1], ring, levels);
        int block[4] = {x0, z0, min_int(x0 + ring_side, side), min_int(z0 + ring_side, side)};
        if (ring > 0) {
            for (int axis = 0; axis < 2; axis++) {
                if (2 * block[axis] == finer[axis])
                    block[axis] = max_int(block[axis] - 1, 0);
                if (2 * block[axis + 2] == finer[axis + 2])
                    block[axis + 2] = min_int(block[axis + 2] + 1, side);
            }
        }
        for (int k = block[1]; k < block[3]; k++) {
            for (int j = block[0]; j < block[2]; j++)
                set_split_bit(terrain, terrain_node_index(level, j, k));
        }
        memcpy(finer, block, sizeof finer);
    }
}

} // namespace

int terrain_node_index(int level, int j, int k)
{
    return first_node_index(level) + (k << level) + j;
}

int terrain_split_bit(const terrain_data* terrain, int level, int j, int k)
{
    int index = terrain_node_index(level, j, k);
    return (terrain->split_bits[index >> 3] >> (index & 7)) & 1;
}

void mark_terrain_mesh(terrain_data* terrain)
{
    int levels = terrain->levels;
    terrain->eye_cell[0] = eye_sample_cell(terrain, terrain->eye_position[0]);
    terrain->eye_cell[1] = eye_sample_cell(terrain, terrain->eye_position[2]);
    terrain->fan_vertex_count = 0;
    const float* d = terrain->view_direction;
    terrain->view_signs = (d[0] >= 0.0f ? 1 : 0) | (d[1] >= 0.0f ? 2 : 0) | (d[2] >= 0.0f ? 4 : 0);

    // Every node of the coarse levels, and node (0, 0) of the next.
    memset(terrain->split_bits, 0, (terrain_node_count(levels) + 7) / 8);
    int coarse = first_node_index(levels - 5) + 1;
    memset(terrain->split_bits, 0xff, (size_t)(coarse >> 3));
    for (int index = coarse & ~7; index < coarse; index++)
        set_split_bit(terrain, index);

    mark_eye_rings(terrain);
    mark_terrain_splits(terrain, 0, 0, 0);
}

void mark_terrain_splits(terrain_data* terrain, int level, int j, int k)
{
    int h = 1 << (terrain->levels - level);
    float s = terrain->sample_spacing;
    float dx = (float)((2 * j + 1) * h) * s - terrain->eye_position[0];
    float dz = (float)((2 * k + 1) * h) * s - terrain->eye_position[2];
    int index = terrain_node_index(level, j, k);
    if (!(terrain->lod_values[index] > dx * dx + dz * dz))
        return;
    set_split_bit(terrain, index);
    if (level == terrain->levels)
        return;
    for (int child = 0; child < 4; child++)
        mark_terrain_splits(terrain, level + 1, 2 * j + (child & 1), 2 * k + (child >> 1));
}

int node_texture_level(const terrain_data* terrain, int level, int j, int k)
{
    int levels = terrain->levels;
    int tx = j << (levels - level), tz = k << (levels - level);
    for (int ring = max_int(levels - level, ground_ring_level); ring < block_ring_level; ring++) {
        if (!ring_level_used(terrain, ring))
            continue;
        int cx = (tx >> ring) - ring_origin(terrain->eye_cell[0], ring, levels);
        int cz = (tz >> ring) - ring_origin(terrain->eye_cell[1], ring, levels);
        if (cx >= 0 && cx < ring_side && cz >= 0 && cz < ring_side &&
            terrain->ring_ready[ring][cz * ring_side + cx])
            return ring;
    }
    return block_ring_level;
}

void walk_terrain_node(terrain_data* terrain, int level, int j, int k, const terrain_fan_sink* sink)
{
    int levels = terrain->levels;
    int h = 1 << (levels - level);
    float s = terrain->sample_spacing;
    int signs = terrain->view_signs;

    // The corner farthest along the view direction: behind the eye, the whole node is.
    const float* eye = terrain->eye_position;
    const float* d = terrain->view_direction;
    float x = (float)((2 * j + 2 * (signs & 1)) * h) * s;
    float y = (signs & 2) ? terrain->max_height : terrain->min_height;
    float z = (float)((2 * k + (signs & 4) / 2) * h) * s;
    if ((x - eye[0]) * d[0] + (y - eye[1]) * d[1] + (z - eye[2]) * d[2] < 0.0f)
        return;

    if (level == levels) {
        sink->fan(
            terrain, level, j, k, 1, 9, node_texture_level(terrain, level, j, k), sink->context);
        return;
    }
    int quadrant = ((2 * j + 1) * h <= terrain->eye_cell[0] ? 1 : 0) |
        ((2 * k + 1) * h <= terrain->eye_cell[1] ? 2 : 0);
    const int* children = near_children[quadrant];
    int mask = 0;
    for (int b = 0; b < 4; b++) {
        int c = children[b];
        mask |= terrain_split_bit(terrain, level + 1, 2 * j + (c & 1), 2 * k + (c >> 1)) << b;
    }
    int texture_level = mask == 15 ? block_ring_level : node_texture_level(terrain, level, j, k);
    int rotation = mask == 0 ? 0 : fan_rotation[quadrant];
    for (int step = 0; step < node_step_counts[mask]; step++) {
        const node_step& st = node_steps[mask][step];
        if (st.child >= 0) {
            int c = children[(int)st.child];
            walk_terrain_node(terrain, level + 1, 2 * j + (c & 1), 2 * k + (c >> 1), sink);
        } else {
            sink->fan(terrain, level, j, k, (rotation + st.start) & 7, st.count, texture_level,
                sink->context);
        }
    }
}

int build_terrain_fan(terrain_data* terrain, int level, int j, int k, int start, int count,
    int xs[max_fan_vertices], int zs[max_fan_vertices])
{
    if (count <= 0)
        return 0;
    if (count > max_fan_vertices - 1)
        count = max_fan_vertices - 1;
    int h = 1 << (terrain->levels - level);
    int side = 1 << level;
    int cx = (2 * j + 1) * h, cz = (2 * k + 1) * h;
    xs[0] = cx;
    zs[0] = cz;
    int n = 1;
    for (int e = 0; e < count; e++) {
        int p = (start + e) & 7;
        int dx = fan_offsets[p][0], dz = fan_offsets[p][1];
        if ((p & 1) == 0) {
            // A midpoint is a vertex only where the neighbour's own fan has one too.
            int nj = j + dx, nk = k + dz;
            if (nj >= 0 && nj < side && nk >= 0 && nk < side &&
                !terrain_split_bit(terrain, level, nj, nk))
                continue;
        }
        xs[n] = cx + dx * h;
        zs[n] = cz + dz * h;
        n++;
    }
    terrain->fan_vertex_count += n - 1;
    return n;
}
