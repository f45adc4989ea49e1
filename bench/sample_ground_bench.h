// The sample track's ground made in memory (tools/sample_track_ground.h), once for a benchmark
// program, in a record that lasts as long as the program; each bench adds the set-up it measures.
#pragma once

#include <memory>

#include "terrain/terrain_data.h"
#include "tools/sample_track_ground.h"

inline terrain_data* sample_ground()
{
    static std::unique_ptr<terrain_data> record;
    if (!record) {
        record = std::make_unique<terrain_data>();
        reset_terrain(record.get());
        make_sample_ground(record.get());
    }
    return record.get();
}
