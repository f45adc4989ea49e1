// Where the engine sounds are heard from: the camera of the last drawn view, which the views
// publish. Position in feet, rotation as three rows of three (the first column is the left-right
// axis), and the velocity of what the camera follows (0 when still).
#pragma once

extern float camera_position[3];
extern float camera_rotation[9];
extern float camera_velocity[3];
