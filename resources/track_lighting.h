// The track's lighting file and what it sets: sun, ambient light, clipping distances, dynamic
// lighting, the sky box and environment textures, fog and the lens-flare sources. Read before the
// terrain, which reads dynamic_lighting; the scene, model and terrain drawing read it in place,
// and the model drawing puts the ambient light back after a self-lit piece.
#pragma once
#include "platform/growable_array.h"

struct track_lighting_state {
    float sun_vector[3]; // unit length
    float sun_color[3];
    float ambient[3];
    float global_ambient[3];
    float near_plane;
    float far_plane;
    int dynamic_lighting;
};

constexpr int max_flare_elements = 8;

struct flare_element {
    float factors[2]; // along the perpendicular of, and along, the line from the screen centre
    float colour[3];
    float size;
    unsigned int texture;
};

struct flare {
    float point[3]; // a world point, or a direction for a source at infinity
    float screen_x, screen_y;
    flare_element elements[max_flare_elements];
    int element_count;
    int kind; // flare_point_source or flare_direction
    float visibility;
};

enum { flare_point_source = 0, flare_direction = 1 };
enum { sky_north, sky_east, sky_south, sky_west, sky_up, sky_face_count };

// The built-in light, before and without a lighting file.
extern const track_lighting_state default_track_lighting;
extern track_lighting_state track_lighting;
extern unsigned int sky_textures[sky_face_count];
extern unsigned int sky_env;
extern float fog_colour[4];
extern float fog_density;
extern growable_array flare_list; // of flare

// Resets the lighting to its defaults and reads the file over them; loads the sky textures and
// sets the GL fog only when the file opens.
void read_lighting(const char* file_name);
// The built-in lighting: no sky textures, no fog, no flares.
void reset_track_lighting();
void free_flares();
