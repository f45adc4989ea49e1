// The published view.
#include "presentation/view_state.h"

float rider_draw_alpha = 1.0f;
