// Where the editor's map lies in the window: the ground point under a window point, and the
// sizes that turn the panel's pixel settings into world units. No GL.
#pragma once

struct world_point {
    float x, z;
};

// The ground point under window point (px, py); window y and world z both grow downwards.
world_point screen_to_world(float px, float py);
// The ground under the pointer.
world_point cursor_point();
// World units per window pixel at the Zoom slider's value.
float world_per_pixel();
// The Radius slider's brush in world units.
float brush_radius();
