// The state history: per rider slot a ring of the newest 128 packed states with their ticks. Demo
// playback, the network client and demo recording put states in; the world step drives every
// history-driven rider from the two entries around the tick it wants.
#pragma once
#include "bike/packed_rider_state.h"
#include "race/game_state.h"

constexpr int history_length = 128;
constexpr int history_empty_tick = -1;
// The layout of states applied while no demo plays.
constexpr int history_default_version = 5;

// Entries stand in tick order along each ring, the newest at the head; the entry before position p
// is p - 1, wrapping from 0 to 127.
struct rider_state_history {
    int tick[rider_slot_count][history_length]; // history_empty_tick = empty
    packed_rider_state state[rider_slot_count][history_length];
    int head[rider_slot_count];    // ring position of the newest entry
    int unsaved[rider_slot_count]; // entries added since the demo recorder last wrote the slot
};

extern rider_state_history state_history;
// The state layout applied and blended: the played demo's version (4, 5 or 6) while one plays, else
// history_default_version. Demo playback sets it.
extern int history_state_version;

// Inserts the state at its place in tick order. A tick already held keeps its first state; slots
// outside 0..159 and ticks below 0 are refused with a console line.
void add_state_to_history(int slot, const packed_rider_state* state, int tick);
// The ring positions of the two entries the look-up blends for the wanted tick; 0 when the slot
// is empty or out of range.
int find_history_pair(int slot, int wanted_tick, int* older, int* newer);
// Puts the slot's rider at its state for the wanted tick, blended between the entries around it,
// carried at most 64 ticks past the newest. An empty slot leaves the rider untouched.
void apply_history_at_tick(int slot, int wanted_tick);
// Blends older towards newer by fraction, field by field. Only the frame position goes past newer
// (fraction above 1); a version-4 state or a fraction of 0 is older unchanged.
void interpolate_packed_state(packed_rider_state* result, const packed_rider_state* older,
    const packed_rider_state* newer, float fraction);
// Empties every slot: all ticks empty, all states 0, heads and unsaved counts 0.
void clear_state_history();
// Empties one slot the same way; a slot outside 0..159 is left alone.
void clear_slot_history(int slot);
