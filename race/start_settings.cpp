// Defaults of the start-up working values (those of the default settings).
#include "race/start_settings.h"

int debug_level = 0;
int texture_skip_levels = 0;
int texture_compress = 0;
float model_lod_scale = 1.0f;
float model_lod_bias = 0.0f;
int no_vertex_arrays = 0;
float terrain_detail = 0.125f / 50.0f;
int ground_ring_level = 1;
int ground_texture_pixels = 128;
int ground_mipmaps = 1;
int terrain_shaders = 0;
int roost_frequency = 1000;
float erode_strength = 0.0f;
int active_reflections = 1;
int editor_enabled = 0;
int render_texture_method = 0;
int model_detail_level = 50;
