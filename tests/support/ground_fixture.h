// GL tests of the ground: the 256 x 256 ground window, the generated game data as the data
// folder, empty texture caches, and the sample track's terrain loaded under a back end.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/terrain_fixture.h"

// The sample track's folder in the generated game data.
extern const std::string sample_track_path;

class ground_gl_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the sample track's terrain with the back end wished for, which it must get.
    void load(test_terrain& t, int wish);
};
