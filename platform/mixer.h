// The 8-bit software mixer behind the SDL and readback sound drivers: voices with their own
// rate, volume, pan and loop flag, mixed one fragment at a time into 8- or 16-bit output.
// It has no lock of its own; the SDL driver calls it under its sound mutex.
#pragma once

#include <cstdint>

struct mixer_voice;

// One side (left or right) of a voice, linked into the level list of its level.
struct mixer_side {
    mixer_voice* owner;
    mixer_side* next;
    mixer_side* previous;
    const uint8_t* position; // next sample to read
    uint32_t fraction;       // fraction of a sample, 32 bits
    uint8_t level;           // 0-31
    uint8_t level_in_use;    // the level this side was last mixed at
};

// Samples shared between a voice and its duplicates; freed with the last of them.
struct mixer_samples {
    int references;
    int length;
    uint8_t* samples; // 8-bit unsigned, 128 = zero; stored right after this record
};

enum {
    voice_loop = 1,
    voice_playing = 2, // linked into the level lists
    voice_stereo = 4,
    voice_restart = 8,
    voice_ended = 16,
};

struct mixer_voice {
    mixer_side left;
    mixer_side right;
    int output_rate;
    int rate;   // Hz at which the voice's samples are consumed
    int volume; // 0..0x7fff
    int pan;    // -0x8000..0x7fff
    int flags;
    mixer_samples* block;
};

struct mixer_output {
    void* output; // one fragment, stereo interleaved left then right
    int* left_sums;
    int* right_sums; // stereo only
    int channel_budget;
    int stereo;
    int rate;
    int fragment_samples;
    int sixteen_bit;
};

constexpr int mixer_levels = 32;

// Level lists by level; a playing voice's left side sits in left_level_lists[its left level].
extern mixer_side* left_level_lists[mixer_levels];
extern mixer_side* right_level_lists[mixer_levels];

mixer_voice* mixer_create(mixer_output* mixer, int length, const uint8_t* samples, int rate);
mixer_voice* mixer_duplicate(mixer_voice* voice);
int mixer_free(mixer_voice* voice);
int mixer_play(mixer_voice* voice);
int mixer_stop(mixer_voice* voice);
int mixer_set_rate(mixer_voice* voice, int rate);
int mixer_set_volume(mixer_voice* voice, int volume);
int mixer_set_pan(mixer_voice* voice, int pan);
int mixer_set_loop(mixer_voice* voice, int flag);
int mixer_get_position(mixer_voice* voice);
int mixer_write(mixer_voice* voice, int length, const uint8_t* samples, int offset);
void mix_fragment(mixer_output* mixer);
