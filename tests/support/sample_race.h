// The sample track ready for restart_race and step_world as start-up leaves things: the game
// data as the data folders, the track list, the ODE world and contact group, the hooks, no
// display and no sound. Every rider, the track and its lines are freed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "race/game_state.h"
#include "support/real_hooks.h"

struct rider_state;

class sample_race_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Restarts offline with these (gate, code) pairs and no time limit; the old race_tick seeds
    // the robots' shuffle.
    void restart(std::initializer_list<std::pair<int, int>> codes, int laps = 5);

    std::array<int, rider_slot_count> lineup_codes{};
    real_hooks hooks;
};

// Frees every rider of the slots and empties them.
void free_slot_riders();
// Every body of the rider moving forward at speed (ft/s), the wheels rolling with it: a bike
// that rides from the first tick.
void launch_rider(rider_state* rider, float speed);
