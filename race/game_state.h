// Race control's rider slots, what drives each, the watched slot and the camera view's free
// camera. The records the lower folders read in place (clocks, the physics world, the display and
// sound, the track) live in those folders.
#pragma once
#include "bike/rider_slots.h"

struct rider_state;
struct track_camera;

// What drives the rider of a slot.
enum { slot_local_human = 0, slot_history_driven = 1, slot_robot = 2 };

extern int watched_slot;
extern track_camera free_camera; // the camera view's own camera, flown by the player
extern rider_state* rider_slots[rider_slot_count]; // null when empty
extern int slot_kind[rider_slot_count];

// The rider of watched_slot; null when the slot is empty or no slot.
rider_state* watched_rider();
// The rider the player rides: the watched slot's when it holds a local human, else null (also
// after a failed track load, when no slot has a rider).
rider_state* local_rider();
// 1 when the watched slot holds a local human, with a rider or without.
int watching_local_rider();
