// Statues mode: picking a statue by its position or heading ring, moving and turning it, and
// deleting, copying and spacing statues at the cursor point (cx, cz). Every change but the pick
// is refused under the terrain's edit lock, marks the track modified and rebuilds the object
// grid. A start-gate object that moves or turns takes its start position along.
#pragma once

// The select press: the first statue whose position ring holds the cursor is moved
// (drag_state 1), else the first whose heading ring holds it is turned (2), else none.
void pick_statue(float cx, float cz);
// The held select key: the selected statue follows the cursor (drag_state 1) or turns to face
// away from it (2).
void drag_statue(float cx, float cz);
// Removes the first of the track's own statues near the cursor; start gates stay.
void delete_statue(float cx, float cz);
// Adds a statue like the selected one at the cursor.
void copy_statue(float cx, float cz);
// Spaces the statues between the selected one and the last evenly on the line between them;
// all must show the same model and texture ("Bad match for interpolate!" otherwise).
void interpolate_statues();
// After object index moved or turned: the start position whose gate it is follows it.
void follow_start_gate(int index);
// Heading wrapped to -pi..pi the way the editor's turns do it.
float wrap_editor_heading(float heading);
