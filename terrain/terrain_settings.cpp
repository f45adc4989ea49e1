// Defaults of the terrain's start-up working values (those of the default settings).
#include "terrain/terrain_settings.h"

float terrain_detail = 0.125f / 50.0f;
int ground_ring_level = 1;
int ground_texture_pixels = 128;
int ground_mipmaps = 1;
int terrain_shaders = 0;
int editor_enabled = 0;
int render_texture_method = 0;
int model_detail_level = 50;
