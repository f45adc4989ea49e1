// The start lineup of a series' next event: the first event in series order with the player
// after the robots, every later one in reverse order of the places of the event before.
#pragma once
#include "race/game_state.h"

struct series;

// Fills lineup with the codes restart_race takes: robot_number_code + n for the series robot
// numbered n, 1 for the player, 0 elsewhere. 0 when every event has been run.
int series_event_lineup(const series* s, int lineup[rider_slot_count]);
