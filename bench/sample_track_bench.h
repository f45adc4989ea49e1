// The generated sample track loaded once for a benchmark program as the game loads it: the hooks
// set first (set_up_hooks), the game data as the data folder and no per-user folder, and its
// course's empty line library as a restart leaves it.
#pragma once

#include <cstdlib>

#include <ode/ode.h>

#include "race/game_main.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

inline bool load_sample_track()
{
    static int loaded = -1;
    if (loaded < 0) {
        set_up_hooks();
        setenv("ZR_HOME", TARNEL_DATA_DIR, 1);
        setenv("XDG_DATA_HOME", "/nonexistent-tarnel-bench", 1);
        reset_file_index();
        reset_data_folders();
        dInitODE2(0);
        active_terrain = &terrain_record;
        track_folder = "tracks/riverside";
        loaded = load_track();
        create_course_lines();
    }
    return loaded == 1;
}
