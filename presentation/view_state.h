// The view being drawn, as the rider drawing reads it. The eye, the camera and the bind count it
// publishes are read lower down: scene_eye (resources/model_draw.h), the camera
// (bike/sound_listener.h) and texture_switches (terrain/track_object_drawing.h).
#pragma once

// Opacity of the rider being drawn: 1 but in the scene's pass of faded riders.
extern float rider_draw_alpha;
