// The HUD over the riding and orbit views: the watched rider's tachometer with its gear, the pit
// board, the strip of riders about to lap it, a remote rider's name, the lean indicator, the
// track map with every rider, and the track and race length at the start.
#pragma once

struct rider_state;

// Without a rider in the slot only the map and the start text.
void draw_race_hud(int slot);
// The side of the track map square in the top-right corner, in units of the view's half
// height; 0 when the track has no map to show.
float track_map_side();
// A remote rider's name near the bottom: only for a history-driven slot with a name.
void draw_name_label(int slot);
// The lean against the ground's slope as a ring sector, red beyond pi/5.
void draw_direction_arc(const rider_state* rider);
// A ring sector from angle a0 to a1, measured from +y towards +x, as one quad strip.
void draw_arc_band(float a0, float a1, float r_inner, float r_outer, const float colour_inner[4],
    const float colour_outer[4]);
