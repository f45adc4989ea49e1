// In-memory collision shapes for the contact tests.
#include "support/shape_fixture.h"

#include <math.h>

// Makes a master shape and a copy that refers to it, each over its own sphere array, so changes to
// the copy's spheres leave the master's alone. Both point into this object, which must outlive
// their use.
test_shape::test_shape(const std::vector<shape_sphere>& spheres)
    : master_spheres(spheres), copy_spheres(spheres)
{
    float radius = 0.0f;
    for (const shape_sphere& s : spheres) {
        // The farthest reach from the origin: a sphere at (3, 4, 0) of radius 1 gives 6.
        float r = sqrtf(s.x * s.x + s.y * s.y + s.z * s.z) + s.radius;
        if (r > radius)
            radius = r;
    }
    master = {"test.shp", (int)spheres.size(), master_spheres.data(), nullptr, radius};
    copy = {"test.shp", (int)spheres.size(), copy_spheres.data(), &master, radius};
}

shape_sphere test_sphere(
    float x, float y, float z, float radius, float friction, float stiffness, float damping)
{
    return {x, y, z, radius, friction, stiffness, damping};
}
