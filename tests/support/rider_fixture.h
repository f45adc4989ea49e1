// One crf450 on a test terrain of its own, for the bike tests that step, pack or pose a single
// rider: a derived SetUp makes the ground, shapes it, then makes the rider on it.
#pragma once
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"

#include <memory>

struct rider_state;

class one_rider_test : public physics_test {
  protected:
    // Flat ground of 2^levels cells a side, spacing ft apart, as the active terrain.
    void make_ground(int levels, float spacing);
    void make_rider(const char* number);
    void TearDown() override;
    std::unique_ptr<test_terrain> ground;
    rider_state* rider = nullptr;
};
