// A small terrain record made in memory for tests: flat at height 0 with one tile type until
// the test sets its heights and tiles. Released with free_terrain when it goes out of scope.
#pragma once

#include <functional>
#include <memory>

#include "terrain/decal.h"
#include "terrain/terrain_data.h"

class test_terrain {
  public:
    test_terrain(int levels, float spacing);
    ~test_terrain();
    test_terrain(const test_terrain&) = delete;
    test_terrain& operator=(const test_terrain&) = delete;

    terrain_data* get() { return record.get(); }
    terrain_data* operator->() { return record.get(); }
    // Sets every sample (i, j) to height(i, j) and the height range to match.
    void set_heights(const std::function<float(int i, int j)>& height);
    float& height(int i, int j) { return record->heights[i + (size_t)record->dim * j]; }

  private:
    std::unique_ptr<terrain_data> record;
};

// A decal with no pictures at (x, z), its sine and cosine taken from angle as the loader does.
decal make_test_decal(float x, float z, float size, float aspect, float angle);
