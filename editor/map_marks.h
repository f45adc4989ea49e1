// The marks the editor draws over its map: rings and heading arrows on the ground plane, the
// gradients with the profile graph, the gates, billboards, statues and decals, the brush and the
// Snap block. Immediate-mode GL in the map's world transform; each sets the state it needs.
#pragma once

#include "editor/editor_view.h"

struct billboard;

// The mark scheme's colours by state: selected, in the decal selection, other.
struct mark_colours {
    float first[3];  // outline pass
    float second[3]; // inner pass
};
extern const mark_colours selected_marks;
extern const mark_colours chosen_marks;
extern const mark_colours other_marks;

// A ring on the ground plane about (cx, cz), as a strip of 64 segments.
void draw_ground_ring(float cx, float cz, float radius, float width);
// Two rings of radius a and width c, at the origin and b ahead (along -z), and an arrow from
// the first to the second, in the caller's local frame.
void draw_heading_marker(float a, float b, float c);

void draw_gradient_overlay(int index);
// Gradient Edit's graph of the current gradient's profile over the map at its first end point.
void draw_profile_graph();
void draw_gate_marks();
void draw_billboard_marker(const billboard* b, const float first[3], const float second[3]);
void draw_billboard_marks();
void draw_statue_marks();
// The wireframes of the statues' models, drawn before the objects themselves.
void draw_statue_overlay();
void draw_decal_overlay(world_point c);
void draw_brush_area(world_point c);
void draw_snap_cell(world_point c);
