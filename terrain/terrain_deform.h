// Smooth raising and lowering of the ground around a point, used for wheel ruts.
#pragma once

#include "terrain/terrain_data.h"

// Adds amount x falloff to every sample within radius of world (x, z); amount may be negative.
// Does nothing while the terrain's edit_lock is set.
void deform_terrain(terrain_data* terrain, float x, float z, float radius, float amount);
