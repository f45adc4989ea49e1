// The readback sound driver: no device, the mixer renders one stereo 8-bit block whenever the
// game asks, so recorded audio keeps step with the simulation ticks.
#pragma once

#include "platform/sound.h"

extern const sound_driver readback_sound_driver;
