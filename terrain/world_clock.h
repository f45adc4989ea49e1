// The world's clock: the length of a physics tick, the tick under way and the tick of the
// start-gate drop. Race control advances it; the tile table and the bike simulation read it.
#pragma once

extern const double tick_length;
extern int race_tick;
extern int race_start_tick; // the tick of the start-gate drop
