// The editor on a small track made in memory: the track records fixture's terrain (64 tiles of
// 4 ft, 129 samples a side) with shading bytes, and the editor set up on it on request and
// released after the test.
#pragma once

#include <initializer_list>
#include <tuple>

#include "editor/gradients.h"
#include "support/track_fixture.h"

class editor_test : public track_records_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // init_editor on the terrain, as the loader does.
    void start_editor();
    terrain_data* ground() { return terrain->get(); }
};

// A gradient between the two points with the given (distance, height, segment type) points;
// the caller frees it with free_gradient.
gradient make_test_gradient(float x0, float z0, float x1, float z1,
    std::initializer_list<std::tuple<float, float, int>> points);
// The profile's points are finite and their distances strictly increasing.
bool profile_is_sound(const gradient* g);
