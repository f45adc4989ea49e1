// The figures of a race that the HUD, the camera view's ticker and lap box, the results board and
// the results file show, each by one rule: the laps of the first listed rider, the gap between two
// race-order entries and race times split into minutes, seconds and milliseconds.
#pragma once
#include "race/race_order.h"

struct race_clock {
    int minutes;
    int seconds;      // 0-59
    int milliseconds; // 0-999; tenths are milliseconds / 100
};

// Cut to whole milliseconds; 0 for a time that is not finite.
race_clock split_race_time(double seconds);
// Laps the first listed entry has completed; 0 with nothing listed or on a course without laps.
int leader_laps_completed(const race_order_entry* list, int count);
// Ticks by which r trails e (negative when e trails r): their entries' ticks when both passed the
// same gates, else both riders' times at the last gate both passed; 0 when a time is missing.
// The one with fewer gates never shows a lead: when it has passed no gate, or went through that
// gate first and was passed since, the gap is the time since the other passed the next gate.
int gap_ticks(const race_order_entry& e, const race_order_entry& r);
// Entry i against the one before it, the leader against the second; 0 with fewer than 2 listed.
int listed_gap_ticks(const race_order_entry* list, int count, int i);
