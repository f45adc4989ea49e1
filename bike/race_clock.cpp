// The race clock's start values.
#include "bike/race_clock.h"

int race_tick = 0;
int race_start_tick = 0;
