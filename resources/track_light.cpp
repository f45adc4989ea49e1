// The built-in light and the track's light, which starts as it.
#include "resources/track_light.h"

const track_lighting_state default_track_lighting = {
    {0.57735026f, 0.57735026f, 0.57735026f},
    {1.0f, 1.0f, 1.0f},
    {0.5f, 0.5f, 0.5f},
    {0.2f, 0.2f, 0.2f},
    0.25f,
    5000.0f,
    0,
};

track_lighting_state track_lighting = default_track_lighting;
