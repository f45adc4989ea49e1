// The game's textures: part textures of bikes, wheels and riders, plain colours, and the LINK
// and ANIM1 files of the flag animations.
#pragma once

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_textures(const char* folder);
// "<base>.png", the colour scheme picked from the make in the name.
int write_bike_texture(const char* folder, const char* base);
