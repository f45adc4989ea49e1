// Seating statues and billboards again over changed height samples.
#include "editor/object_seating.h"

#include "editor/editor.h"
#include "terrain/terrain_data.h"
#include "terrain/track_objects.h"

#include <cmath>

namespace {

// A point's height comes from the samples of its cell: column c and c + 1, row r and r + 1.
bool over_rect(const terrain_data* t, float x, float z, int x0, int z0, int x1, int z1)
{
    float last = (float)(t->dim - 1);
    float cx = std::fmin(std::fmax(std::floor(x / t->sample_spacing), 0.0f), last);
    float cz = std::fmin(std::fmax(std::floor(z / t->sample_spacing), 0.0f), last);
    return cx + 1 >= (float)x0 && cx <= (float)x1 && cz + 1 >= (float)z0 && cz <= (float)z1;
}

} // namespace

void reseat_track_objects(int x0, int z0, int x1, int z1)
{
    terrain_data* t = editor.terrain;
    if (!t)
        return;
    for (int i = 0; i < track_object_list.count; i++) {
        track_object* o = get_track_object(i);
        if (over_rect(t, o->x, o->z, x0, z0, x1, z1))
            drop_to_ground(o);
    }
    for (int i = first_track_billboard; i < billboard_list.count; i++) {
        billboard* b = get_billboard(i);
        if (over_rect(t, b->x, b->z, x0, z0, x1, z1))
            b->y = terrain_height_at(t, b->x, b->z) + b->y_offset;
    }
}
