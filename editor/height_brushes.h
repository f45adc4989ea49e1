// The height tools: a smooth-edged brush swept along a stroke segment, whose effect on every
// sample is measured against the heights of the last commit (the height copy), and Snap, which
// flattens one block onto a coarser level of detail. Under the terrain's edit lock they change
// no height but still ask for an update and refresh the shading.
#pragma once

// One application of a brush mode (Raise .. Gradient Radial Add) along the segment from
// (ax, az) to (px, pz): outer radius full, core radius at full weight. The gradient modes do
// nothing without a current gradient.
void apply_height_brush(int mode, float ax, float az, float px, float pz, float outer, float core);
// Snap at the cursor point.
void snap_height_block(float cx, float cz);
