// The height field files of a track folder: terrain.hf (a text header, then raw 16-bit samples
// or none) and terrain.png (16-bit grey samples when the header has none).
#pragma once

#include "terrain/terrain_data.h"

// Height field files hold N from this to this; below, there are no whole ground texture
// blocks, above, the arrays reach gigabytes.
enum { min_terrain_levels = 6, max_terrain_levels = 12 };

// Reads the header and samples of folder's terrain.hf (or terrain.png) into the record:
// geometry fields, heights and the height range. 0 with a message when the file is missing or
// its header is refused; the caller releases the record.
int read_height_field(terrain_data* terrain, const char* folder);

// Scans the heights for their range, stores it in the record and writes the header to hf_name
// and the samples, quantised to 16 bits over that range, to png_name. 0 with a message when
// either fails.
int write_height_field(terrain_data* terrain, const char* hf_name, const char* png_name);
