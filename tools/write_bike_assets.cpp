// Walks the bike table for the asset base names of its rows: "@" base "_frame.qm" gives the
// base, and each base gets its six part models and its texture once.
#include "tools/write_bike_assets.h"

#include "bike/bike_info.h"
#include "tools/write_models.h"
#include "tools/write_textures.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

int write_bike_assets(const char* folder)
{
    const char* const frame_suffix = "_frame.qm";
    std::set<std::string> bases;
    for (const bike_info* const* row = bike_info_table; *row; row++) {
        const char* frame = (*row)->frame_model;
        size_t length = frame ? strlen(frame) : 0;
        size_t suffix = strlen(frame_suffix);
        if (length <= suffix + 1 || frame[0] != '@' ||
            strcmp(frame + length - suffix, frame_suffix) != 0) {
            fprintf(stderr, "Unexpected frame model name for %s\n", (*row)->name);
            return 0;
        }
        bases.insert(std::string(frame + 1, length - suffix - 1));
    }
    int ok = 1;
    for (const std::string& base : bases)
        ok &=
            write_bike_part_models(folder, base.c_str()) & write_bike_texture(folder, base.c_str());
    return ok;
}
