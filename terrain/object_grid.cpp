// The track object grid and the orientation of objects standing on the ground.
#include "terrain/object_grid.h"

#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"
#include "terrain/track_objects.h"
#include "terrain/vector3.h"

#include <cmath>
#include <cstdlib>

// Track objects are sorted by ground position into a coarse grid, so a lookup around a point reads
// only the cells near it. create_object_grid has to come before any binning, and active_terrain
// must be set, since cell bounds scale with its world size. Entering objects in index order keeps
// each cell ascending, which find_objects_near needs to merge cells and drop duplicates in one
// pass. ground_orientation_at does not use the grid; it derives its axes from the terrain heights.
growable_array track_object_grid[object_grid_cells];

namespace {

// The heading also selects a mode. From 3.25 up, just past pi, the axes are the world's own; at -2
// pi or below the object turns but stays vertical; in between it also leans with the ground.
constexpr float facing_heading = 3.25f;
constexpr float upright_heading = float(-2 * M_PI);

// Scratch of the merges, kept for the whole run.
growable_array merge_lists[2];

int* cell_items(const growable_array& cell) { return static_cast<int*>(cell.items); }

// out = the ascending union of two ascending lists, each index once.
void merge_into(growable_array* out, const growable_array& a, const growable_array& b)
{
    // out must be neither a nor b, as it is emptied before they are read.
    out->count = 0;
    int i = 0, j = 0;
    const int* x = cell_items(a);
    const int* y = cell_items(b);
    while (i < a.count || j < b.count) {
        int next;
        if (j >= b.count || (i < a.count && x[i] < y[j]))
            next = x[i++];
        else if (i >= a.count || y[j] < x[i])
            next = y[j++];
        else {
            // Equal heads advance both lists, so {1, 4} and {1, 3} give {1, 3, 4}.
            next = x[i++];
            j++;
        }
        // A list that cannot grow keeps what it has; the rider then misses the rest this tick.
        if (!array_append(out, &next))
            return;
    }
}

void normalise(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written this way round, the test also catches a not-a-number length; the vector is then left
    // as it is.
    if (!(length > 0))
        return;
    for (int i = 0; i < 3; i++)
        v[i] /= length;
}

} // namespace

int object_grid_coordinate(float v)
{
    // In a world 800 wide the grid runs from 100 to 700 with cells of 75, so v = 400 gives t = 0.5
    // and cell 4.
    float t = (v / active_terrain->world_size - 0.125f) * 4 / 3;
    float c = std::floor(t * object_grid_side);
    // Not-a-number lands in the first cell like everything below the grid.
    if (!(c >= 0))
        return 0;
    // Clamping comes before the cast because a huge or infinite float does not fit an int.
    if (c > object_grid_side - 1)
        return object_grid_side - 1;
    return int(c);
}

void create_object_grid()
{
    for (growable_array& cell : track_object_grid) {
        // Frees what an earlier track left, as init_growable_array starts the cell anew.
        free(cell.items);
        init_growable_array(&cell, sizeof(int));
    }
}

void free_object_grid()
{
    for (growable_array& cell : track_object_grid) {
        free(cell.items);
        cell.items = nullptr;
        cell.capacity = cell.count = 0;
    }
}

// Appends without looking for earlier entries, so an object that moved needs rebuild_object_grid,
// and a new one must have a higher index than those already in its cells. In a world 800 wide, x =
// 190 with radius 20 spans 170 to 210 and enters columns 0 and 1.
void bin_track_object(int index)
{
    const track_object* object = get_track_object(index);
    if (!object->shape)
        return;
    float r = get_shape_radius(object->shape);
    int column0 = object_grid_coordinate(object->x - r),
        column1 = object_grid_coordinate(object->x + r);
    int row0 = object_grid_coordinate(object->z - r), row1 = object_grid_coordinate(object->z + r);
    for (int row = row0; row <= row1; row++)
        for (int column = column0; column <= column1; column++)
            array_append(&track_object_grid[row * object_grid_side + column], &index);
}

void rebuild_object_grid()
{
    // Only the counts are reset; the cells keep their storage for refilling.
    for (growable_array& cell : track_object_grid)
        cell.count = 0;
    for (int i = 0; i < track_object_list.count; i++)
        bin_track_object(i);
}

const growable_array* find_objects_near(float x, float z, float reach, growable_array* lists)
{
    int column0 = object_grid_coordinate(x - reach), column1 = object_grid_coordinate(x + reach);
    int row0 = object_grid_coordinate(z - reach), row1 = object_grid_coordinate(z + reach);
    // Here the result is the grid's own cell, not a copy, so rebinning changes it under the
    // caller.
    if (row0 == row1 && column0 == column1)
        return &track_object_grid[row0 * object_grid_side + column0];
    if (!lists)
        lists = merge_lists;
    // Lists passed in must have null items or already be set up for int.
    for (int i = 0; i < 2; i++)
        if (!lists[i].items)
            init_growable_array(&lists[i], sizeof(int));
    // The two lists take turns as input and output, since a merge cannot write over its own input.
    // Four cells take four merges and end in list 0.
    int current = 0;
    lists[current].count = 0;
    for (int row = row0; row <= row1; row++) {
        for (int column = column0; column <= column1; column++) {
            merge_into(&lists[1 - current], lists[current],
                track_object_grid[row * object_grid_side + column]);
            current = 1 - current;
        }
    }
    return &lists[current];
}

void ground_orientation_at(float m[9], float x, float z, float heading)
{
    if (heading >= facing_heading) {
        static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; i++)
            m[i] = identity[i];
        return;
    }
    float s[3] = {float(std::cos(double(heading))), 0, float(-std::sin(double(heading)))};
    float n[3] = {0, 1, 0};
    if (heading > upright_heading) {
        float x1 = x + 1, z1 = z + 1;
        float h0 = terrain_height_at(active_terrain, x, z);
        float h1 = terrain_height_at(active_terrain, x1, z);
        float h2 = terrain_height_at(active_terrain, x, z1);
        // Taking the step back from the rounded sums matches the distance really sampled when x or
        // z is large.
        float dx = x1 - x, dz = z1 - z;
        // Ground rising 1 foot per foot along x gives (-1, 1, 0) before scaling, leaning away from
        // the slope.
        n[0] = -(h1 - h0) * dz;
        n[1] = dx * dz;
        n[2] = -(h2 - h0) * dx;
        normalise(n);
    }
    float f[3];
    cross3(s, n, f);
    normalise(f);
    // The first side axis was horizontal; rebuilding it from n and f makes it square to the tilted
    // up axis.
    cross3(n, f, s);
    normalise(n);
    for (int i = 0; i < 3; i++) {
        m[3 * i + 0] = s[i];
        m[3 * i + 1] = n[i];
        m[3 * i + 2] = f[i];
    }
}
