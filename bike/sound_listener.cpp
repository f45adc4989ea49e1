// The listener's records.
#include "bike/sound_listener.h"

float camera_position[3];
float camera_rotation[9];
float camera_velocity[3];
