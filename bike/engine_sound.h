// Engine sounds: every rider slot owns one, the synthesis state of its bike's engine and a
// looping platform voice that the synthesis streams into. A rider's sound starts from a class
// template (four-stroke, two-stroke, 50 cc) tuned by the bike's ".braap" profile.
#pragma once

#include <cstdint>

#include "bike/rider_slots.h"
#include "bike/sound_table.h"

struct rider_state;
struct sound_voice;
struct stream;

constexpr int pipe_bands = 16;
constexpr int max_profile_values = 100;
constexpr int engine_ring_samples = 32768; // a power of two: indices are masked
constexpr int engine_sound_rate = 44100;
constexpr float speed_of_sound = 1140.63f; // ft/s
constexpr int engine_oscillators = 4;

struct engine_profile {
    const sound_table* table;
    float firings_per_revolution; // 0.5 four-stroke, 1.0 two-stroke
    float low_torque;             // the torque range mapped to load 0..1
    float high_torque;
    float minimum_rpm;
    int tap_offsets[pipe_bands]; // 32768 minus the echo delay in samples
    float tap_gains[pipe_bands];
    float bias[max_profile_values];  // per-cycle rpm jitter, added
    float scale[max_profile_values]; // and then multiplied
    int bias_count;                  // 1..100
    int scale_count;
};

// One recorded cycle replayed: phase is the sample index x 1024.
struct engine_oscillator {
    const float* samples;
    int sample_length; // reads past the end take the last sample
    float weight;
    uint32_t phase;
    uint32_t step;
};

struct engine_sound {
    sound_voice* voice; // null when the game runs silent
    float volume_factor; // 1 once loaded; old demos' playback mutes a rider with 0
    engine_profile profile;
    float ring[engine_ring_samples]; // the synthesised signal
    float cycle_frequency;           // Hz
    float previous_rpm;
    int write_position;
    int cycle_accumulator; // 24-bit fraction of an engine cycle
    int cycle_count;
    engine_oscillator oscillators[engine_oscillators];
};

extern engine_sound engine_sounds[rider_slot_count];

// Makes the slot's sound for a rider; name is the bike graphics file that names the profile,
// or null for the rider's own.
void load_engine_sound(engine_sound* sound, rider_state* rider, const char* name);
// The class default profile ("@default450f.braap" ...), or null for another class.
stream* open_default_braap(rider_state* rider);
// Sets the echo taps of bands first..last (clamped to 0..15) for a pipe of length feet.
void set_pipe_filter(
    engine_profile* profile, float length, float spread, float gain, int first, int last);
