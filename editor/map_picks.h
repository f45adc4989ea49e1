// What a press of the select key picks or places at the cursor point in the gate, billboard and
// gradient placement modes, and the delete key's billboard pick.
#pragma once
#include "editor/editor_view.h"

struct gate;

// Track billboards only: the wheel-particle pool and the flaggers' billboards come before them.
bool is_track_billboard(int index);
// A track billboard near c becomes the selected one; elsewhere the selected one is copied to c.
void press_billboards(world_point c);
// Deletes the track billboard nearest c within the pick radius; nothing under the edit lock.
void delete_billboard(world_point c);
// Grabs a gate's centre (drag 1) or direction handle (drag 2), else selects the gate c stands
// behind.
void press_gates(world_point c);
// Grabs the current gradient's first (drag 1) or second (drag 2) end, else picks an end at c.
void press_gradient_placement(world_point c);

// The end of a gate's direction handle: its position moved by its radius along its horizontal
// direction, or the position itself when that direction has no length.
void gate_handle(const gate* g, float* x, float* z);
