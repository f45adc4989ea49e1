// A collision shape made in memory: a master with the given spheres and a private copy of it,
// as the contact code expects to be handed.
#pragma once
#include <vector>

#include "terrain/collision_shape.h"

class test_shape {
  public:
    explicit test_shape(const std::vector<shape_sphere>& spheres);
    test_shape(const test_shape&) = delete;
    test_shape& operator=(const test_shape&) = delete;

    collision_shape* get() { return &copy; }
    collision_shape* operator->() { return &copy; }

  private:
    std::vector<shape_sphere> master_spheres;
    std::vector<shape_sphere> copy_spheres;
    collision_shape master;
    collision_shape copy;
};

// A sphere with the surface values the tests rarely care about.
shape_sphere test_sphere(float x, float y, float z, float radius, float friction = 0.5f,
    float stiffness = 5000, float damping = 500);
