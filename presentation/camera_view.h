// The camera of the last drawn view, set by the scene drawing; the engine sound's listener.
#pragma once

extern float camera_position[3];  // feet
extern float camera_rotation[9];  // three rows of three; the first column is the left-right axis
extern float camera_velocity[3];  // ft/s of what the camera follows, 0 for still cameras
