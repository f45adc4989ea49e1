// The height field files of a track folder: terrain.hf (a text header, then raw 16-bit samples
// or none) and terrain.png (16-bit grey samples when the header has none).
#pragma once

#include "terrain/terrain_data.h"

struct whole_file;

// Height field files hold N from this to this; below, there are no whole ground texture
// blocks, above, the arrays reach gigabytes.
enum { min_terrain_levels = 6, max_terrain_levels = 12 };

// Reads the header and samples of folder's terrain.hf (or terrain.png) into the record:
// geometry fields, heights and the height range. 0 with a message when the file is missing or
// its header is refused; the caller releases the record.
int read_height_field(terrain_data* terrain, const char* folder);

// Scans the heights for their range, stores it in the record and writes the header into
// hf_file and the samples, quantised to 16 bits over that range, into png_file: two saves begun
// by the caller, whose ok a failed write clears.
void write_height_field(terrain_data* terrain, whole_file* hf_file, whole_file* png_file);
// The lowest and highest sample.
void find_height_range(const terrain_data* terrain, float* minimum, float* maximum);
// The samples as 16-bit grey, minimum at 0 and maximum at 65535, rows along z.
void write_height_png(
    const terrain_data* terrain, float minimum, float maximum, whole_file* png_file);
