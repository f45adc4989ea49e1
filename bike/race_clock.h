// The race's clock: the tick under way and the tick of the start-gate drop. Race control
// advances them; the bike simulation and everything above read them.
#pragma once

extern int race_tick;
extern int race_start_tick; // the tick of the start-gate drop
