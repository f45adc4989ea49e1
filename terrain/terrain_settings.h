// Working values that start-up derives from the settings and the command line, read in place by
// the terrain, its ground textures, the track objects' drawing and the track loader.
#pragma once

extern float terrain_detail;      // 0.125 / ground detail
extern int ground_ring_level;     // finest ground-texture ring level; 6 or more: no rings
extern int ground_texture_pixels; // 32 << ground texture size choice
extern int ground_mipmaps;
extern int terrain_shaders;       // 1 while shader programs render the terrain
extern int editor_enabled;        // 1 with --editor: the track loader sets up the editor
extern int render_texture_method; // Terrain Rendering Method: 0 Software, 1 Hardware/Copy,
                                  // 2 Hardware/Direct, 3 Shaders/Copy, 4 Shaders/Direct
extern int model_detail_level;    // Model Geometric Detail, 0-100
