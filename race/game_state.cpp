// Race control's shared records and their start values.
#include "race/game_state.h"

#include "terrain/track_cameras.h"

// Pairs two arrays by slot index and answers queries on the watched slot, giving null or 0 when it
// is out of range.
int watched_slot = 0;
track_camera free_camera = {{0, 0, 0}, {0, 0, 0, 0}, 110, 0};
rider_state* rider_slots[rider_slot_count] = {};
int slot_kind[rider_slot_count] = {};

rider_state* watched_rider()
{
    return watched_slot >= 0 && watched_slot < rider_slot_count ? rider_slots[watched_slot]
                                                                 : nullptr;
}

rider_state* local_rider()
{
    rider_state* rider = watched_rider();
    // The null test comes first: it keeps an out-of-range watched_slot from indexing slot_kind.
    return rider && slot_kind[watched_slot] == slot_local_human ? rider : nullptr;
}

int watching_local_rider()
{
    // Zeroed kinds equal slot_local_human, so an empty slot 0 gives 1 at start.
    return watched_slot >= 0 && watched_slot < rider_slot_count &&
        slot_kind[watched_slot] == slot_local_human;
}
