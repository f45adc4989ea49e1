// The world clock's tick length and start values.
#include "terrain/world_clock.h"

const double tick_length = 1.0 / 128.0;
int race_tick = 0;
int race_start_tick = 0;
