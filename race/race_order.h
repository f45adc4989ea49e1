// Race timing over the gates: every rider's gate times and the course arithmetic over them (laps,
// gate within the lap, lap times, scored gates), the race order with its tie-breaks, the
// time-limit rules that fix the race's length, each rider's finish, and the final results with
// their missed-gate penalties. The gate detector and the network client write the gate times.
#pragma once
#include "race/game_state.h"

struct race_order_entry {
    int slot;
    int progress;       // gates passed
    int last_gate_tick; // tick of the last gate passed, 0 with none
};

// Gate indices from files and peers stop below this, so a list cannot be grown without bound.
constexpr int max_gate_passes = 65536;
// race_laps and halfway_lap while a time limit has not fixed them yet.
constexpr int laps_not_fixed = 1000000;

extern race_order_entry race_order[rider_slot_count]; // the leader first
extern int race_order_count;
// The final order with the penalties applied; as many entries as the race order has.
extern race_order_entry results_list[rider_slot_count];
extern int results_written; // latched once the results are final
extern int race_laps;       // the finish is the last gate of this lap; 0: the first gate
extern int race_extra_laps; // laps, or laps after the one under way when the time runs out
extern int race_time_ticks; // the time limit; 0: none
extern int halfway_lap;

int gates_passed(const rider_state* rider);
// The tick at which the rider passed gate n of its course; -1 when not recorded.
int gate_time(const rider_state* rider, long long n);
// Grows the list with missing times up to n and stores tick at n; indices below 0 or of
// max_gate_passes or more are refused, and a list that cannot grow keeps its length.
void record_gate_time(rider_state* rider, int n, int tick);
// Cuts the rider back to n gates passed, clearing its finish when that takes gates away and
// always its fall flag. n outside 0..max_gate_passes is refused.
void truncate_gate_times(rider_state* rider, int n);

// The gate_sequence index of course position q (the first lap's entries, then every further
// lap's in turn); -1 when the track has no timing.
int course_sequence_index(long long q);
// Laps completed with p gates passed.
int laps_completed(int p);
// The course position of the last gate of lap n (n from 1).
long long last_gate_of_lap(long long n);
// The rider's laps completed; 0 without timing.
int lap_and_gate(const rider_state* rider);
// The rider's gate within the lap under way: 1 right after a lap is completed.
int gate_in_lap(const rider_state* rider);
// Seconds of lap n (below 0: the last completed lap), lap 1 from race_start_tick; 0 when the
// lap is not completed or a time is missing.
float lap_time(const rider_state* rider, int lap);
// The fastest of laps 2 to the laps completed (lap 1 has its own gates); 0 with fewer than 2.
int best_lap(const rider_state* rider);
// Course positions 0 to passed - 1 that end a line segment.
int count_scored_gates(int passed);

// 1 once the rider has completed a lap no earlier than the leader crossed the finish; latched.
int rider_finished(rider_state* rider);
// heap_sort comparator: more progress first, then the earlier tick, then the lower slot.
int compare_race_order(const void* a, const void* b);
// The riders' average ticks from gate s to gate e over clean passages; one minute with none.
int average_lap_ticks(int s, int e);
// Ticks the rider gained by missing gates: each run of missing times measured against the
// field's average for that stretch plus one second.
long long missed_gate_penalty(const rider_state* rider);
// Rebuilds the race order, fixes the race's length by the time limit, and once every rider is
// done computes the results. Changes nothing once the results are written.
void update_race_order();
