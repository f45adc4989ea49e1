// Per-frame terrain upkeep: bounded level-of-detail work and at most one lightmap upload.
#include "terrain/terrain_upkeep.h"

#include <limits.h>

#include "terrain/ground_rings.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"

namespace {

const int lod_budget_per_frame = 8000;

} // namespace

void update_terrain_step(terrain_data* terrain)
{
    update_lod_values(terrain, lod_budget_per_frame);
    upload_dirty_lightmap_blocks(terrain, 1);
}

void update_terrain_all(terrain_data* terrain)
{
    update_lod_values(terrain, INT_MAX);
    upload_dirty_lightmap_blocks(terrain, 1);
    terrain->eye_cell[0] = far_eye_cell;
}
