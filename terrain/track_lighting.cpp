// The lighting record with the defaults a track without a lighting file gets.
#include "terrain/track_lighting.h"

track_lighting_state track_lighting = {
    {0.57735026f, 0.57735026f, 0.57735026f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f},
    {0.2f, 0.2f, 0.2f}, 0.25f, 5000.0f, 0,
};
