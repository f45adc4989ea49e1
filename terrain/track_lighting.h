// The track's lighting values from its lighting file, read in place by the scene and model
// drawing and the terrain shading.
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

extern track_lighting_state track_lighting;
