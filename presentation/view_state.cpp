// The published view.
#include "presentation/view_state.h"

float scene_eye[3] = {0.0f, 0.0f, 0.0f};
float camera_position[3];
float camera_rotation[9];
float camera_velocity[3];
int texture_switches = 0;
float rider_draw_alpha = 1.0f;
