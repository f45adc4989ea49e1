// Robots racing on the generated sample track: the track loaded from the game data, a skill's
// seed lines loaded, pruned and planned, the robots placed on the start places as the restart
// places riders, and ticks run in the world step's order with the auto pilot and the gate
// detector in it.
#pragma once
#include "support/physics_fixture.h"

#include <vector>

struct rider_state;

class robot_race_test : public physics_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // count robots of that personality; the drop comes at start_tick.
    void start_race(int count, int skill, int laps, const char* personality, int start_tick);
    void step();
    std::vector<rider_state*> riders;
};
