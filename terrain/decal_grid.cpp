// The decal grid. Cells hold indices, not decals, so a query over several cells merges sorted
// lists into two reusable scratch lists and allocates nothing once they have grown.
#include "terrain/decal_grid.h"

#include <math.h>
#include <string.h>

#include "terrain/ground_rings.h"

namespace {

// Sorts decals into coarse cells by bounding box and answers which of them may cover a rectangle.
// Adding, removing and marking all work out the box from the decal's present values, so a decal
// has to leave the cells before it is moved and enter them again afterwards. Coordinates off the
// ground clamp to the border cells for decals and queries alike, so the two still meet there. The
// merge relies on each cell being ascending.
const int grid_side = 8;

// Columns and rows, both ends included.
struct cell_range {
    int c0, r0, c1, r1;
};

int grid_cell(const terrain_data* terrain, float v)
{
    // With world_size 1024, v = 300 gives 2.34 and so cell 2; -5 gives 0 and 1024 gives 7. The
    // limits are tested before the cast, so a huge value never reaches the int conversion.
    float cell = floorf(v / terrain->world_size * (float)grid_side);
    if (!(cell > 0.0f))
        return 0; // also a coordinate that is no number
    return cell < (float)(grid_side - 1) ? (int)cell : grid_side - 1;
}

const decal* decal_at(const terrain_data* terrain, int index)
{
    return (const decal*)terrain->decals.items + index;
}

void half_extents(const decal* d, float* hx, float* hz)
{
    // Each half extent adds up what both half sides reach along that axis. For aspect 2 and size
    // 10, hx and hz are 10 and 5 at angle 0, and 5 and 10 at a quarter turn.
    float width = d->aspect * d->size;
    *hx = fabsf(width * d->cos_angle / 2.0f) + fabsf(d->size * d->sin_angle / 2.0f);
    *hz = fabsf(width * d->sin_angle / 2.0f) + fabsf(d->size * d->cos_angle / 2.0f);
}

cell_range decal_cells(const terrain_data* terrain, int index)
{
    const decal* d = decal_at(terrain, index);
    float hx, hz;
    half_extents(d, &hx, &hz);
    return {grid_cell(terrain, d->x - hx), grid_cell(terrain, d->z - hz),
        grid_cell(terrain, d->x + hx), grid_cell(terrain, d->z + hz)};
}

int* entries(const growable_array* list) { return (int*)list->items; }

// A sample coordinate from a world one, truncated, kept far from int overflow.
int sample_of(const terrain_data* terrain, float v)
{
    float s = v / terrain->sample_spacing;
    float far = 4.0f * (float)terrain->dim;
    // The negated test sends a NaN here too, so it never reaches the cast.
    if (!(s > -far))
        return -(int)far;
    return s < far ? (int)s : (int)far;
}

// Merges two ascending lists into out, taking an index present in both once.
void merge_lists(const growable_array* a, const growable_array* b, growable_array* out)
{
    out->count = 0;
    int i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int next;
        // Equal heads fall to the else branch, which takes b's and skips a's: {1, 4} and {1, 3}
        // give 1, 3, 4. out must be neither input, since it is emptied first.
        if (j >= b->count || (i < a->count && entries(a)[i] < entries(b)[j])) {
            next = entries(a)[i++];
        } else {
            next = entries(b)[j++];
            if (i < a->count && entries(a)[i] == next)
                i++;
        }
        array_append(out, &next); // an element that finds no room is dropped
    }
}

} // namespace

void add_decal_to_grid(terrain_data* terrain, int index)
{
    mark_decal_ground_textures(terrain, index);
    cell_range r = decal_cells(terrain, index);
    for (int row = r.r0; row <= r.r1; row++) {
        for (int column = r.c0; column <= r.c1; column++) {
            growable_array* cell = &terrain->decal_grid[row * grid_side + column];
            int at = 0;
            while (at < cell->count && entries(cell)[at] <= index)
                at++;
            // The append only gains a slot at the end; the tail then moves up by one. Putting 6
            // into {2, 5, 9} finds at = 2 and moves one int, the 9.
            if (!array_append(cell, nullptr))
                continue;
            int* e = entries(cell);
            memmove(e + at + 1, e + at, (size_t)(cell->count - 1 - at) * sizeof(int));
            e[at] = index;
        }
    }
}

void remove_decal_from_grid(terrain_data* terrain, int index)
{
    mark_decal_ground_textures(terrain, index);
    cell_range r = decal_cells(terrain, index);
    for (int row = r.r0; row <= r.r1; row++) {
        for (int column = r.c0; column <= r.c1; column++) {
            growable_array* cell = &terrain->decal_grid[row * grid_side + column];
            int* e = entries(cell);
            for (int at = 0; at < cell->count; at++) {
                if (e[at] == index) {
                    memmove(e + at, e + at + 1, (size_t)(cell->count - 1 - at) * sizeof(int));
                    cell->count--;
                    break;
                }
            }
        }
    }
}

// With from 5 and offset -1, {3, 5, 8} becomes {3, 4, 7}. For a negative offset the indices just
// below from must already be gone, or two entries would coincide.
void renumber_decal_refs(terrain_data* terrain, int from, int offset)
{
    for (growable_array& cell : terrain->decal_grid) {
        for (int at = 0; at < cell.count; at++) {
            if (entries(&cell)[at] >= from)
                entries(&cell)[at] += offset;
        }
    }
}

const growable_array* find_decals_in_rect(
    terrain_data* terrain, float x0, float z0, float x1, float z1)
{
    int c0 = grid_cell(terrain, x0), c1 = grid_cell(terrain, x1);
    int r0 = grid_cell(terrain, z0), r1 = grid_cell(terrain, z1);
    // A single cell is returned itself, not copied, so adding or removing a decal can change the
    // list the caller holds.
    if (c0 == c1 && r0 == r1)
        return &terrain->decal_grid[r0 * grid_side + c0];
    growable_array* accumulated = &terrain->decal_scratch[0];
    growable_array* other = &terrain->decal_scratch[1];
    accumulated->count = 0;
    other->count = 0;
    for (int row = r0; row <= r1; row++) {
        for (int column = c0; column <= c1; column++) {
            merge_lists(accumulated, &terrain->decal_grid[row * grid_side + column], other);
            growable_array* swap = accumulated;
            accumulated = other;
            other = swap;
        }
    }
    return accumulated;
}

void mark_decal_ground_textures(terrain_data* terrain, int index)
{
    const decal* d = decal_at(terrain, index);
    float hx, hz;
    half_extents(d, &hx, &hz);
    mark_ground_textures_stale(terrain, sample_of(terrain, d->x - hx),
        sample_of(terrain, d->z - hz), sample_of(terrain, d->x + hx),
        sample_of(terrain, d->z + hz));
}

void index_decals(terrain_data* terrain)
{
    if (!terrain->decals.items)
        return;
    for (growable_array& cell : terrain->decal_grid)
        cell.count = 0;
    // Ascending order puts each index at the end of its cells, so no entry has to move.
    for (int index = 0; index < terrain->decals.count; index++)
        add_decal_to_grid(terrain, index);
}
