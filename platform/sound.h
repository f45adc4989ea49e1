// The game's sound output.
#pragma once

struct sound_output;

void close_sound(sound_output* output);
