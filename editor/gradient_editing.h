// The editor's work on its gradients: making and flattening them, choosing one by its end
// points, picking and inserting profile points, and rebuilding a profile from the ground. Each
// works on the editor's current gradient and does nothing without one, but add_gradient and
// pick_gradient_end, which choose it. The cursor point (cx, cz) is the ground under the mouse.
#pragma once

// Appends a gradient with an empty profile and makes it current; 0 when the list cannot grow.
int add_gradient(float x0, float z0, float x1, float z1);
// A new current gradient from (x, z) 50 units along +x, with a flat profile.
void new_gradient(float x, float z);
// The profile becomes two Line points at height 0, at 0 and at the gradient's length (one
// point when the length is 0); no point is selected.
void flatten_gradient();
// The last gradient with an end point within the pick radius of the cursor becomes current.
void pick_gradient_end(float cx, float cz);
// Gradient Edit's press on the profile graph (distance along +x, height along -z from the
// first end point): selects the point under the cursor, else inserts one on the segment the
// cursor lies over; the Segment Type choice follows the point.
void edit_gradient_point(float cx, float cz);
// Samples the ground of the last commit along the axis once per sample spacing and simplifies
// the result into Line and Curve segments.
void set_gradient_from_terrain();
