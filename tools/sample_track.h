// The sample motocross track folder of the game data.
#pragma once

// Folder of the track inside the data folder, as the game names it.
extern const char* const sample_track_folder;

// Writes the track's ground files and their textures under data_folder; 1 when all were written.
int write_sample_track(const char* data_folder);
