// Reading a track folder's terrain files into the terrain record, and writing them back for
// the editor. A folder is an "@" name (or a real path) to which "/" and the file names are added.
#pragma once

#include "terrain/terrain_data.h"

struct stream;
struct whole_file;

// Opens folder + "/" + name; a required file that does not open posts "Can't open '...'".
stream* open_track_file(const char* folder, const char* name, const char* mode, int required);

// Releases what the record holds, then fills it from the folder's terrain files; back_end_wish
// is 1, 2 or 3. Returns 1, or 0 with the record released. Work that needs a GL context is not
// done here.
int load_terrain(terrain_data* terrain, const char* folder, int back_end_wish);

// Writes the loaded track's terrain files back into "@" + track_folder; 1 when all were written.
int save_terrain(terrain_data* terrain);

// The terrain files in the order write_terrain_file_set fills them; the last, decals, only
// for a track with a decal list.
constexpr int terrain_file_count = 6;
extern const char* const terrain_file_names[terrain_file_count];
// The writing step of a save: begins each terrain file beside its target in folder and writes
// it, to be committed with the other files of the save. The number of files begun or tried (a
// file that cannot be begun keeps an empty target); 0 when the record holds no terrain.
int write_terrain_file_set(terrain_data* terrain, const char* folder, whole_file* files);

// The same into any folder, as one save: a failure leaves all the old files, never a mix of old
// and new, and nothing beside them.
int write_terrain_files(terrain_data* terrain, const char* folder);

// name without suffix followed by replacement, or null when name does not end with suffix.
// The caller frees the result.
char* replace_suffix(const char* name, const char* suffix, const char* replacement);
