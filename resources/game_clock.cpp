// The game clock's start value.
#include "resources/game_clock.h"

double game_clock = 0.0;
