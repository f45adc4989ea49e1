// Working values that start-up derives from the settings and the command line, read in place by
// the caches and the model drawing (and the debug level by the track's loaders too).
#pragma once

extern int debug_level;         // 1 with --debug, 2 with --super-debug
extern int texture_skip_levels; // top mip levels dropped from large textures, 0..4
extern int texture_compress;    // Compress Textures: 0 No, 1 Yes ("[compress]" images), 2 Always
extern float model_lod_scale;   // multiplies the eye distance of model drawing
extern float model_lod_bias;    // subtracted from each model variant's switch distance
extern int no_vertex_arrays;    // 1: immediate-mode drawing
extern int active_reflections;  // Enable Reflections: 0 No, 1 Yes (chrome model pieces)
