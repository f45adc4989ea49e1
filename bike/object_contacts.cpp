// The rider-versus-object pass of every tick.
#include "bike/object_contacts.h"

#include "bike/contact_joints.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "bike/world_edge.h"
#include "terrain/object_grid.h"
#include "terrain/track_objects.h"

#include <cstdlib>

namespace {

// Riders meet the objects listed within this many feet of their frame.
constexpr float rider_object_reach = 6;

// A shape is placed before each use, so a copy of it gives the same contacts as the shape.
collision_shape* own_shape_copy(object_pass_scratch* scratch, const collision_shape* shape)
{
    scratch->spheres.assign(shape->spheres, shape->spheres + shape->count);
    scratch->shape = *shape;
    scratch->shape.spheres = scratch->spheres.data();
    return &scratch->shape;
}

} // namespace

void collide_rider_objects(rider_state* rider, object_pass_scratch* scratch)
{
    collide_rider_terrain(rider);
    collide_rider_world_edge(rider);
    const dReal* p = dBodyGetPosition(rider->frame);
    const growable_array* near = find_objects_near(
        float(p[0]), float(p[2]), rider_object_reach, scratch ? scratch->merge_lists : nullptr);
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int* indices = static_cast<const int*>(near->items);
    for (int i = 0; i < near->count; i++) {
        track_object* object = get_track_object(indices[i]);
        if (!object->shape)
            continue;
        const float position[3] = {object->x, object->y, object->z};
        const float* rotation = object->facing_distance != 0 ? identity : object->orientation;
        if (check_object_bail(rider,
                scratch ? own_shape_copy(scratch, object->shape) : object->shape, nullptr, position,
                rotation))
            store_hit_tick(&object->last_hit_tick, race_tick);
    }
}

void free_object_pass_scratch(object_pass_scratch* scratch)
{
    for (growable_array& list : scratch->merge_lists) {
        free(list.items);
        list = {};
    }
    scratch->spheres = {};
}
