// Drawing a bike with its rider from the poses of the physics bodies: the rigid parts on their
// bodies, the rider as one skinned mesh posed toward the bars and pegs, the head aimed, the
// number plates; a lit pass, then the chrome pieces added on top. The simulation is only read.
#pragma once
#include <ode/ode.h>

struct rider_state;

enum {
    draw_outside = 0,             // seen from outside
    draw_first_person_hidden = 1, // the bike only
    draw_first_person_shown = 2,  // the first-person body, no head
};

// Opacity of the rider being drawn: 1 but in the scene's pass of faded riders.
extern float rider_draw_alpha;

// With the scene's camera on the modelview stack. On return: lighting off, blending on with
// (GL_ONE, GL_ONE), texturing on unit 0, slot 0 bound when the shader programs are in use.
void draw_rider(rider_state* rider, int mode, const float eye[3]);
// Pushes the modelview matrix and multiplies it by the body's transform; the body's position and
// rotation (rows first) as floats. The caller pops.
void body_gl_matrix(dBodyID body, float position[3], float rotation[9]);
// A part's colour texture on unit 0 and, with the shader programs, its maps on units 1 and 2 and
// the program that reads them.
void bind_part_textures(unsigned int colour, unsigned int normal_map, unsigned int specular_map);
// Only with the shader programs: the chrome program, with the normal map on unit 1 when there is
// one.
void bind_env_textures(unsigned int normal_map);
// Inside an open batch of quads: a black 3 x 3 square at the point, seen from above and below,
// and a 2 x 2 square in the colour h above (facing up) and h below (facing down).
void draw_ground_marker(const float point[3], const float colour[3], float h);
