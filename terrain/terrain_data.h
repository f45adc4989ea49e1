// The one terrain record: height field, shading, tile map, ground materials, decals and the
// state of the ground textures and level of detail. Every subsystem reaches it through
// active_terrain and asks it for heights, normals and the material under a point.
#pragma once

#include "platform/growable_array.h"
#include "terrain/decal.h"
#include "terrain/roost_type.h"

enum {
    max_tile_types = 256,
    material_points = 8, // friction and rolling-resistance points per tile type
    roost_slots = 4,
    erode_param_count = 8,
    ring_levels = 6,
    ring_slots = 16,
    decal_grid_cells = 64, // 8 x 8 over the terrain
    terrain_pixel_buffer_size = 4 << 20,
};

// Order of the erosion parameters of a tile type.
enum {
    erode_depth,
    erode_lower,
    erode_upper,
    erode_displacement,
    erode_radius,
    erode_max_slope,
    erode_off_speed,
    erode_on_speed,
};

// Where the resumable level-of-detail pass stands.
struct lod_pass_state {
    int done_generation; // >= 0: generation of the last finished pass; < 0: minus the one under way
    int level;           // node in work
    int column;
    int row;
    int budget_left;
    float running_error; // largest error found so far in the node in work
    int phase;           // 0 while the node's first triangle is in work, 1 for its second
    int next_row;        // first row of the triangle not yet done
};

struct terrain_data {
    float* heights; // dim x dim samples, x fastest
    float* lod_values;
    float* lod_work;
    unsigned int* lightmap_textures;
    unsigned char* shading; // RGB per sample at half intensity
    unsigned char* normal_bytes;
    unsigned char* shadows;  // per sample, 0 lit .. 255 fully shadowed
    unsigned char* tile_map; // n x n tile type indices
    unsigned char* split_bits;
    unsigned char* lightmap_dirty_bits;
    int* block_stamps;
    growable_array decals; // of decal; items null when the track has no decals file
    growable_array decal_grid[decal_grid_cells];
    growable_array decal_scratch[2];
    unsigned int ring_textures[ring_levels][ring_slots];
    unsigned int ring_normal_textures[ring_levels][ring_slots];
    unsigned int ring_specular_textures[ring_levels][ring_slots];
    unsigned int* block_textures;
    unsigned int* block_normal_textures;
    unsigned int* block_specular_textures;
    int ring_ready[ring_levels][ring_slots];
    int ring_stamps[ring_levels][ring_slots];
    int ground_texture_size;
    int back_end; // 0 until a ground texture back end is set up
    unsigned int framebuffer;
    int normal_maps_on;
    float world_size;
    float sample_spacing;
    float tile_size;
    float eye_position[3];
    float view_direction[3];
    float detail;
    float max_height;
    float min_height;
    float friction_values[max_tile_types][material_points];
    float friction_speeds[max_tile_types][material_points];
    float roll_values[max_tile_types][material_points][2]; // touching, pressed in
    float roll_speeds[max_tile_types][material_points];
    roost_type roost_types[max_tile_types][roost_slots];
    float erode_params[max_tile_types][erode_param_count];
    float lightmap_texel;
    int levels; // N: 2^N tiles per side
    int dim;    // samples per side, 2^(N+1) + 1
    int eye_cell[2];
    unsigned int tile_textures[max_tile_types];
    unsigned char* tile_pixels[max_tile_types];
    int tile_widths[max_tile_types];
    int tile_heights[max_tile_types];
    const char* tile_texture_names[max_tile_types]; // interned, as given in the tile type file
    int material_codes[max_tile_types];
    int tile_type_count;
    int fan_vertex_count;
    int decal_quad_count;
    int view_signs;
    int lightmap_blocks_per_side;
    int heights_generation; // raised after every change of heights
    lod_pass_state lod_pass;
    unsigned char pixel_buffer[terrain_pixel_buffer_size];
    int lightmap_upload_cursor;
    int frame_counter;
    int modified;  // heights or objects changed since the track loaded
    int edit_lock; // while set, heights are not changed
};

// The program's one terrain record, and the pointer through which everything reaches it.
extern terrain_data terrain_record;
extern terrain_data* active_terrain;

// Height of the ground triangle under world (x, z); outside the grid the border continues.
float terrain_height_at(const terrain_data* terrain, float x, float z);

// Upward normal of the ground triangle under world (x, z), scaled so that its y is s^2
// (s the sample spacing); it is not unit length. Callers that need a unit normal normalise it.
void terrain_normal_at(const terrain_data* terrain, float x, float z, float out[3]);

// Unit smooth normal of sample (i, j); indices outside the grid see the border heights.
void sample_normal(const terrain_data* terrain, int i, int j, float out[3]);

// Tile type index of the tile under world (x, z), clamped to the border tiles.
int tile_type_at(const terrain_data* terrain, float x, float z);

// Releases everything the record holds and resets it to its empty state; safe to repeat.
void free_terrain(terrain_data* terrain);

// Puts a record into the empty state without releasing anything.
void reset_terrain(terrain_data* terrain);
