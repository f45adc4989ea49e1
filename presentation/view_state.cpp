// The published view.
#include "presentation/view_state.h"

float scene_eye[3] = {0.0f, 0.0f, 0.0f};
