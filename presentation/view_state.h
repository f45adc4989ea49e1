// The view being drawn, published by the scene drawing for model level of detail and for the
// engine sound's listener.
#pragma once

// The eye point of the view being drawn, world feet.
extern float scene_eye[3];
// The camera of the last drawn view: position in feet, rotation as three rows of three (the
// first column is the left-right axis), and the velocity of what it follows (0 when still).
extern float camera_position[3];
extern float camera_rotation[9];
extern float camera_velocity[3];
// Texture binds of the drawing since the statistics were last reset.
extern int texture_switches;
// Opacity of the rider being drawn: 1 but in the scene's pass of faded riders.
extern float rider_draw_alpha;
