// Seating test riders in the rider slots around one world step.
#include "support/world_step.h"

#include "bike/rider_slots.h"
#include "race/game_state.h"
#include "race/world_step.h"

void step_test_world(rider_state* const* riders, int count)
{
    for (int s = 0; s < rider_slot_count; s++) {
        rider_slots[s] = s < count ? riders[s] : nullptr;
        slot_kind[s] = s < count ? slot_local_human : slot_history_driven;
    }
    step_world();
    for (int s = 0; s < count; s++)
        rider_slots[s] = nullptr;
}
