// The perspective projection of the 3D views: the frustum from the field of view and the track's
// clipping distances, the half-tangents that the flares, the editor and the 2-D layout read, and
// the depth-buffer value turned back into a distance.
#pragma once

// The size of the frame the views are drawn into: the window's size as the last frame began
// (start-up's window size before the first).
extern int window_width;
extern int window_height;

// Tangents of the half field of view of the last projection: at distance 1 the view spans
// -view_half_width .. view_half_width across and -view_half_height .. view_half_height up.
extern float view_half_width;
extern float view_half_height;

// The half-tangents for a window of width x height and fov degrees across a 4:3 picture: wider
// pictures show more at the sides, narrower ones lose height.
void projection_half_tangents(int width, int height, float fov, float* tx, float* ty);
// Viewport over the whole window, the frustum from the lighting's near and far planes; leaves
// the modelview matrix selected and set to identity.
void set_projection(int width, int height, float fov);
// Replaces the projection matrix with the last projection's view and another depth range (the
// sky box lies beyond the far plane); the modelview matrix stays selected and unchanged.
void load_view_frustum(double near_plane, double far_plane);
// A depth-buffer value of 0..1 as 0 at the near plane and 1 at the far plane.
float linear_depth(float depth);
