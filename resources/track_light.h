// The track's light: sun, ambient light, clipping distances and dynamic lighting. The track's
// lighting file (terrain/track_lighting.h) fills it; the model drawing puts its ambient back
// after a self-lit piece, and the terrain and scene drawing read it in place.
#pragma once

struct track_lighting_state {
    float sun_vector[3]; // unit length
    float sun_color[3];
    float ambient[3];
    float global_ambient[3];
    float near_plane;
    float far_plane;
    int dynamic_lighting;
};

// The built-in light, before and without a lighting file.
extern const track_lighting_state default_track_lighting;
extern track_lighting_state track_lighting;
