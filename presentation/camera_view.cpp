// The last drawn view's camera.
#include "presentation/camera_view.h"

float camera_position[3];
float camera_rotation[9];
float camera_velocity[3];
