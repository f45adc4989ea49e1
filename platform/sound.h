// The game's sound output: one interface of sixteen operations that each sound driver fills in
// (OpenAL, SDL audio, readback). The front end picks a driver when the output opens and
// forwards every call to it. The engine sound is the only maker of sounds.
#pragma once

#include <cstdint>

struct zepl_display;
struct sound_output; // opaque: only the driver that made it reads it
struct sound_voice;  // one sound of 8-bit samples, 128 = silence

// The driver table, in slot order.
struct sound_driver {
    sound_output* (*open)(zepl_display* display);
    sound_output* (*open_readback)(zepl_display* display, int rate, int block_samples);
    void (*close)(sound_output* output);
    int (*update)(sound_output* output);
    const uint8_t* (*read_back)(sound_output* output);
    // rate 0: the mixer drivers take the samples to be at their output rate, OpenAL at 22050 Hz.
    sound_voice* (*create)(sound_output* output, int length, const uint8_t* samples, int rate);
    sound_voice* (*duplicate)(sound_voice* voice);
    void (*free)(sound_voice* voice);
    int (*play)(sound_voice* voice);
    int (*stop)(sound_voice* voice);
    int (*set_rate)(sound_voice* voice, int rate);
    int (*set_volume)(sound_voice* voice, int volume); // 0..0x7fff, linear
    int (*set_pan)(sound_voice* voice, int pan);       // -0x8000 left .. 0x7fff right
    int (*set_loop)(sound_voice* voice, int flag);
    int (*get_position)(sound_voice* voice); // sample index of the play position
    int (*write)(sound_voice* voice, int length, const uint8_t* samples, int offset);
};

// The driver that is open; null while none is.
extern const sound_driver* active_sound_driver;
// The game's open sound output, set by start-up; null while none is open.
extern sound_output* game_sound;

// Tries OpenAL (option dsnd), then SDL audio (option waveout); 0 when neither opens or one is open.
sound_output* open_sound(zepl_display* display);
sound_output* open_sound_readback(zepl_display* display, int rate, int block_samples);
// Only while a driver is active.
void close_sound(sound_output* output);

// These forward to the active driver unchanged.
int sound_update(sound_output* output);
const uint8_t* sound_read_back(sound_output* output);
sound_voice* sound_create(sound_output* output, int length, const uint8_t* samples, int rate);
sound_voice* sound_duplicate(sound_voice* voice);
void sound_free(sound_voice* voice);
int sound_play(sound_voice* voice);
int sound_stop(sound_voice* voice);
int sound_set_rate(sound_voice* voice, int rate);
int sound_set_volume(sound_voice* voice, int volume);
int sound_set_pan(sound_voice* voice, int pan);
int sound_set_loop(sound_voice* voice, int flag);
int sound_get_position(sound_voice* voice);
int sound_write(sound_voice* voice, int length, const uint8_t* samples, int offset);
