// The game-data program: writes the project's own data folder, given as its one argument.
// Each kind of game file has its writer in a file of its own here, called from main.
#include "platform/folder.h"
#include "tools/bike_variants.h"
#include "tools/collision_shapes.h"
#include "tools/engine_sounds.h"
#include "tools/marker_archive.h"
#include "tools/sample_track.h"
#include "tools/sample_track_edinfo.h"
#include "tools/sample_track_objects.h"
#include "tools/seed_lines.h"
#include "tools/track_object_assets.h"
#include "tools/write_bike_assets.h"
#include "tools/write_companion_maps.h"
#include "tools/write_fonts.h"
#include "tools/write_hud_pictures.h"
#include "tools/write_models.h"
#include "tools/write_point_series.h"
#include "tools/write_textures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tarnel_data <output folder>\n");
        return 1;
    }
    const char* folder = argv[1];
    if (!create_folders(folder)) {
        fprintf(stderr, "Can't create folder %s\n", folder);
        return 1;
    }
    if (!write_marker_archive(folder))
        return 1;
    if (!write_collision_shapes(folder))
        return 1;
    if (!write_sample_track(folder))
        return 1;
    if (!write_textures(folder) || !write_models(folder) || !write_bike_assets(folder))
        return 1;
    if (!write_track_object_assets(folder) || !write_sample_track_objects(folder) ||
        !write_bike_variants(folder) || !write_fonts(folder) || !write_companion_maps(folder))
        return 1;
    if (!write_engine_sounds(folder) || !write_sample_track_edinfo(folder) ||
        !write_point_series(folder) || !write_hud_pictures(folder) || !write_seed_lines(folder))
        return 1;
    return 0;
}
