// The SDL audio sound driver: the software mixer renders fragments of 1/64 s on an audio
// thread of its own and queues them to SDL's default output, a set amount ahead of playback.
#pragma once

#include "platform/sound.h"

extern const sound_driver sdl_sound_driver;

// The output format options, checked: sound-rate (about 8000-192000 Hz, else 22050) and
// sound-mixahead in ms (turned into 1-32 fragments of 1/64 s).
int sound_rate_option();
int sound_mix_ahead_option();
