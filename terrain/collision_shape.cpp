// Reading ".shp" files into cached masters and handing out private copies.
#include "terrain/collision_shape.h"

#include "platform/log.h"
#include "platform/memory.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns a named shape file into a table of contact spheres and hands out copies of it. A load
// first looks for the name in a shared cache of masters and parses the file only on a miss; the
// caller then gets its own block, linked back to the master. Header, spheres and name share one
// allocation, so pointers inside it must be set again after a block is copied.
growable_array shape_cache;

const char* const generic_shape_files[generic_shape_file_count] = {
    "@generic_frame.shp",
    "@generic_fork_upper.shp",
    "@generic_fork_lower.shp",
    "@generic_swingarm.shp",
    "@front_wheel.shp",
    "@rear_wheel.shp",
    "@generic_rider.shp",
};

const char* const generic_shape_digest = "c5ca4bbc8ba21927c848f8ac3a8e323d41f7b9fc";

namespace {

// The extra byte holds the name's terminator: "@front_wheel.shp" has 16 characters and takes 17
// bytes after the spheres.
size_t shape_block_size(int count, const char* name)
{
    return sizeof(collision_shape) + size_t(count) * sizeof(shape_sphere) + strlen(name) + 1;
}

// Points the record's spheres and name into its own block.
void point_into_block(collision_shape* shape)
{
    // The name starts after the last sphere, so count must be set before this runs.
    shape->spheres = reinterpret_cast<shape_sphere*>(shape + 1);
    shape->name = reinterpret_cast<const char*>(shape->spheres + shape->count);
}

// Matches the exact name by linear search; items stays null until the first shape is cached.
collision_shape* find_cached_shape(const char* name)
{
    if (!shape_cache.items)
        return nullptr;
    collision_shape** masters = static_cast<collision_shape**>(shape_cache.items);
    for (int i = 0; i < shape_cache.count; i++)
        if (strcmp(masters[i]->name, name) == 0)
            return masters[i];
    return nullptr;
}

int read_sphere(stream* file, shape_sphere* sphere)
{
    if (stream_scanf(file, "%f", &sphere->x) != 1 || stream_scanf(file, "%f", &sphere->y) != 1 ||
        stream_scanf(file, "%f", &sphere->z) != 1)
        return 0;
    return stream_scanf(file, "%f %f %f %f", &sphere->radius, &sphere->friction, &sphere->stiffness,
               &sphere->damping) == 4;
}

// A NaN would fail the reach comparison in read_new_shape and silently drop out of the bounding
// radius.
int sphere_is_finite(const shape_sphere* sphere)
{
    const float values[7] = {sphere->x, sphere->y, sphere->z, sphere->radius, sphere->friction,
        sphere->stiffness, sphere->damping};
    for (float value : values)
        if (!std::isfinite(value))
            return 0;
    return 1;
}

collision_shape* read_new_shape(const char* name)
{
    stream* file = stream_open(name, "rb");
    if (!file)
        return nullptr;
    int count = 0;
    if (stream_scanf(file, "%d", &count) != 1) {
        log_printf("No sphere count in %.900s\n", name);
        stream_close(file);
        return nullptr;
    }
    // The count sizes the block, so a hostile one must not reach the allocation.
    if (count < 0 || count > max_shape_spheres) {
        log_printf("Bad sphere count %d in %.900s\n", count, name);
        stream_close(file);
        return nullptr;
    }
    collision_shape* shape = static_cast<collision_shape*>(xmalloc(shape_block_size(count, name)));
    shape->count = count;
    shape->master = nullptr;
    point_into_block(shape);
    memcpy(const_cast<char*>(shape->name), name, strlen(name) + 1);
    // Starting from zero gives a shape without spheres a radius of 0.
    float radius = 0;
    for (int i = 0; i < count; i++) {
        shape_sphere* sphere = &shape->spheres[i];
        if (!read_sphere(file, sphere)) {
            log_printf("Sphere %d of %d cut short in %.900s\n", i, count, name);
            free(shape);
            stream_close(file);
            return nullptr;
        }
        if (!sphere_is_finite(sphere)) {
            log_printf("Bad sphere %d in %.900s\n", i, name);
            free(shape);
            stream_close(file);
            return nullptr;
        }
        // The farthest this sphere extends from the shape's origin: centre (3, 4, 0) with radius 2
        // gives 5 + 2 = 7. The largest reach becomes the shape's radius.
        float reach = float(std::sqrt(double(sphere->x) * sphere->x +
                                double(sphere->y) * sphere->y + double(sphere->z) * sphere->z) +
            sphere->radius);
        if (reach > radius)
            radius = reach;
    }
    shape->radius = radius;
    stream_close(file);
    return shape;
}

} // namespace

// Returns the shared master, which callers must not free, since later lookups of the name return
// the same pointer. A failed read is not cached, so the next call tries the file again.
collision_shape* read_shape_file(const char* name)
{
    collision_shape* shape = find_cached_shape(name);
    if (shape)
        return shape;
    shape = read_new_shape(name);
    if (!shape)
        return nullptr;
    if (!shape_cache.items)
        init_growable_array(&shape_cache, sizeof(collision_shape*));
    // A shape the cache cannot hold is still good; it is just read again next time.
    array_append(&shape_cache, &shape);
    return shape;
}

// The copy is a single block, so changes to its spheres leave the master as it was.
collision_shape* load_collision_shape(const char* name)
{
    collision_shape* master = read_shape_file(name);
    if (!master)
        return nullptr;
    size_t size = shape_block_size(master->count, master->name);
    collision_shape* copy = static_cast<collision_shape*>(xmalloc(size));
    memcpy(copy, master, size);
    copy->master = master;
    // After the memcpy both pointers still refer to the master's block; this turns them to the
    // copy's own.
    point_into_block(copy);
    return copy;
}

const char* get_shape_name(const collision_shape* shape) { return shape->name; }

// Measured from the shape's origin, not from the middle of its spheres.
float get_shape_radius(const collision_shape* shape) { return shape->radius; }
