// The OpenAL Soft sound driver, the preferred live output: every sound is a source, so mixing,
// resampling, volume and pan are left to OpenAL. Volume and pan arrive in the interface's
// linear ranges and become attenuations in hundredths of a decibel.
#pragma once

#include "platform/sound.h"

extern const sound_driver openal_sound_driver;

// Linear 0..0x7fff to hundredths of a decibel, -10000 (silence) .. 0.
int decibels(int linear);
// The attenuation of the whole voice, and of one side (positive lowers the left, negative the right).
int volume_decibels(int volume, int pan);
int pan_decibels(int pan);

// An output on OpenAL Soft's loopback device: nothing plays until the caller renders it, which
// makes the driver's output observable (audio capture and tests).
sound_output* open_openal_loopback(int rate);
// Renders frames of interleaved stereo float samples, feeding every voice as it goes.
void render_openal_loopback(sound_output* output, float* samples, int frames);
