// Working values that start-up derives from the settings and the command line, read in place by
// the caches, the terrain, the model drawing and the wheel effects.
#pragma once

extern int debug_level;           // 1 with --debug, 2 with --super-debug
extern int texture_skip_levels;   // top mip levels dropped from large textures, 0..4
extern int texture_compress;      // Compress Textures: 0 No, 1 Yes ("[compress]" images), 2 Always
extern float model_lod_scale;     // multiplies the eye distance of model drawing
extern float model_lod_bias;      // subtracted from each model variant's switch distance
extern int no_vertex_arrays;      // 1: immediate-mode drawing
extern float terrain_detail;      // 0.125 / ground detail
extern int ground_ring_level;     // finest ground-texture ring level; 6 or more: no rings
extern int ground_texture_pixels; // 32 << ground texture size choice
extern int ground_mipmaps;
extern int terrain_shaders;       // 1 while shader programs render the terrain
extern int roost_frequency;       // wheel particles per wheel per tick, hundredths, 0..1000
extern float erode_strength;      // 0..100; wheel ruts are pressed only above 0
extern int active_reflections;    // Enable Reflections: 0 No, 1 Yes (chrome model pieces)
extern int editor_enabled;        // 1 with --editor: the track loader sets up the editor
extern int render_texture_method; // Terrain Rendering Method: 0 Software, 1 Hardware/Copy,
                                  // 2 Hardware/Direct, 3 Shaders/Copy, 4 Shaders/Direct
extern int model_detail_level;    // Model Geometric Detail, 0-100
