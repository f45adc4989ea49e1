// The race order and the finish of each rider: the leader first, and the latch that says a
// rider has completed its last lap no earlier than the leader crossed the finish.
#pragma once
#include "race/game_state.h"

struct race_order_entry {
    int slot;
    int progress;       // gates passed
    int last_gate_tick; // tick of the last gate passed, 0 with none
};

extern race_order_entry race_order[rider_slot_count];
extern int race_order_count;
extern int race_laps; // 0: the race has no laps

// 1 once the rider has finished; latched in its finished field.
int rider_finished(rider_state* rider);
