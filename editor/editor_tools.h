// The current mode's tool while the select key is held in the map, once per tick: the height
// brushes and Snap with their pacing, the drags of gradient end points, profile points, gates,
// statues and decals, and the billboard, tile and decal trails.
#pragma once

// Brushes, the gradient paint and add modes and Tilemap Edit act every 32nd tick of a press,
// Snap every 16th, the rest on every tick; the first tick of a press acts at once.
constexpr int brush_period = 32;
constexpr int snap_period = 16;

// One tick of the tool at the cursor point (cx, cz); world_per_pixel sizes the brush.
void run_editor_tool(float cx, float cz, float world_per_pixel);
// A copy of the selected track billboard at (x, z) with its colour, as a press on empty ground
// places it; its index, or -1 without a selected track billboard or room for one, or while the
// terrain's edit lock is set.
int copy_selected_billboard(float x, float z);
