// Reading a track folder's terrain files into the terrain record, and writing them back for
// the editor. A folder is an "@" name (or a real path) to which "/" and the file names are added.
#pragma once

#include "terrain/terrain_data.h"

struct stream;

// Opens folder + "/" + name; a required file that does not open posts "Can't open '...'".
stream* open_track_file(const char* folder, const char* name, const char* mode, int required);

// Releases what the record holds, then fills it from the folder's terrain files; back_end_wish
// is 1, 2 or 3. Returns 1, or 0 with the record released. Work that needs a GL context is not
// done here.
int load_terrain(terrain_data* terrain, const char* folder, int back_end_wish);

// Writes the loaded track's terrain files back into "@" + track_folder; 1 when all were written.
int save_terrain(terrain_data* terrain);

// The same into any folder, as one save: a failure leaves all the old files, never a mix of old
// and new, and nothing beside them.
int write_terrain_files(terrain_data* terrain, const char* folder);

// name without suffix followed by replacement, or null when name does not end with suffix.
// The caller frees the result.
char* replace_suffix(const char* name, const char* suffix, const char* replacement);
