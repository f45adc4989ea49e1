// The views' eye placement: the terrain height averaged over a disc that keeps an eye above the
// ground, and the loading screen shown while a race or a track is set up.
#pragma once
#include <ode/ode.h>

struct terrain_data;

// The riding view: the eye inside the rider's head, between its two eye points by the 1st
// Person Height, the view pitched down by the 1st Person Angle; draws the scene from there with
// the slot seen from inside.
void place_first_person_camera(dBodyID body, int slot);

// The weighted mean height over a disc of radius r at (x, z): grid points inside count fully,
// those within one sample spacing beyond the rim by how far inside they are.
float average_terrain_height(const terrain_data* terrain, float x, float z, float r);

// Called inside a display frame with the message of the step under way ("" for none).
void draw_loading_screen(const char* message);
