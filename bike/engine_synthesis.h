// Engine sound synthesis, once per drawn frame for every rider: recorded engine cycles from the
// rider's sound table, blended by engine speed and load, plus the pipe's echo, streamed about
// 0.1 s ahead of the voice's play position; then Doppler shift, distance and pan follow the camera.
#pragma once

struct engine_sound;
struct rider_state;

// volume: this rider's loudness factor, 0 mutes (the sound still advances). The voice must exist.
void synthesize_engine_sound(rider_state* rider, engine_sound* sound, int slot, float volume);
