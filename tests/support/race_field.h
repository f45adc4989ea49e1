// Riders in the race's slots for scoring and results tests: bare records with a number, a bike
// name and gate times set by hand. The slots are emptied again with the field.
#pragma once
#include <memory>
#include <vector>

#include "support/bare_rider.h"

// The small course of the timing tests while it lives: the first lap passes gates 0, 1, 2 and
// every further lap 3, 0, 1, 2, so lap n ends at course position 4n - 2. Untimed afterwards.
struct small_course {
    small_course();
    ~small_course();
};

struct race_field {
    std::vector<std::unique_ptr<bare_rider>> riders;
    // The rider of slot (made once per slot) with these gate times in course order, -1 for a
    // missed gate, and as many gates passed.
    rider_state* ride(int slot, int kind, const char* number, const std::vector<int>& ticks,
        const char* bike = "kx125");
    // Race order entries of these slots, in this order, as update_race_order would make them.
    void order(const std::vector<int>& slots);
    ~race_field();
};
