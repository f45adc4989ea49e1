// Decals mode: stamping copies of the current decal one by one or as a trail, each new decal
// turned by the Orientation choice and placed in the list by the Level choice; a selection of
// decals that is copied, moved and turned with the current one; deleting at the cursor point
// (cx, cz). Every change keeps the decal grid in step with the list, keeps positions within the
// bounds the decals loader accepts, and is refused under the terrain's edit lock.
#pragma once

struct decal;

// Orientation choice entries.
enum { orient_copy, orient_random, orient_flow, orient_flow2, orient_uphill };
// Level choice entries.
enum { level_top, level_under_current, level_over_current, level_bottom };

// The select press: picks the decal whose position (drag_state 1) or heading ring (2) holds the
// cursor, emptying the selection when that is not the current decal; else stamps a copy.
void press_decal_tool(float cx, float cz);
// The held select key: moves (1) or turns (2) the current decal with the selection, or lays a
// trail (0) once the cursor is a spacing away.
void drag_decal(float cx, float cz);
// Inserts a copy of the current decal and of the selection: at the cursor, or with step set one
// spacing from the current decal towards it (nothing when the cursor is on its centre).
void place_decal(float cx, float cz, int step);
// The list position for a copy of decal i by the Level choice.
int decal_insert_index(int i);
// Selects the decals whose position or heading ring lies within max(pick radius, radius);
// with toggle set those already selected leave the selection.
void select_decals(float cx, float cz, int toggle, float radius);
// Deletes every decal centred within radius (the pick radius when 0) of the cursor.
void delete_decals(float cx, float cz, float radius);
// Carries every selected decal along the motion from old to new, its offset from old scaled by
// factor.
void transform_selected_decals(const decal& old, const decal& now, float factor);
// Decals a and b show the same image.
bool decals_alike(int a, int b);
