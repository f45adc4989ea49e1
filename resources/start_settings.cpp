// Defaults of the start-up working values (those of the default settings).
#include "resources/start_settings.h"

int debug_level = 0;
int texture_skip_levels = 0;
int texture_compress = 0;
float model_lod_scale = 1.0f;
float model_lod_bias = 0.0f;
int no_vertex_arrays = 0;
int active_reflections = 1;
