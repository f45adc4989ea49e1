// Loading a track folder into everything the race, the drawing and the editor work on: the
// terrain, lighting, gates, objects, object grid and cameras, and the track hash that names its
// race-relevant content to a race server. Freeing it again.
#pragma once

#include <string>

struct ripemd160_state;
struct terrain_data;
struct zepl_display;

constexpr int track_hash_size = 20;

// The track folders found at start-up (race control's track discovery fills it).
struct track_list_state {
    const char** folders;
    const char** display_names; // the first line of each folder's desc file
    int count;
};

extern track_list_state track_list;
extern const char* track_folder; // null when no track is loaded
extern const char* track_display_name; // null when no track is loaded
extern unsigned char track_hash[track_hash_size];
extern unsigned int map_texture; // the track's map.png; 0 when missing

// What a load calls up: the loading text shows each step of a track load or a race restart on
// the game's display, and with --editor the editor sets itself up on the loaded terrain and is
// released with the track. Start-up's set_up_hooks points them at the loading screen and the
// editor; by default nothing is shown and there is no editor.
extern void (*show_loading_step)(const char* step);
extern void (*set_up_track_editor)(zepl_display* display, terrain_data* terrain);
extern void (*free_track_editor)();

// Loads the folder named by track_folder. 0 when the terrain does not load: then no track is
// loaded and track_folder and track_display_name are null.
int load_track();
void free_track();
// "@" + track_folder + "/" + the file name: where the loaded track's files are read and saved.
std::string track_file_name(const char* file_name);
// Feeds each distinct collision-shape file of the track objects to the digest.
void hash_statue_shapes(ripemd160_state* digest);
