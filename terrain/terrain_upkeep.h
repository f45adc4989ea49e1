// The terrain's small upkeep of every frame and the catching up after the editor view.
#pragma once

#include "terrain/terrain_data.h"

// Called by the main loop at the end of every frame while a track is loaded.
void update_terrain_step(terrain_data* terrain);
// Called when the editor view is left: finishes the level of detail and places the rings anew.
void update_terrain_all(terrain_data* terrain);
