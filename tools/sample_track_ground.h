// The ground of the sample motocross track: a closed loop with straights, berms, jumps and
// whoops in a grass run-off area ringed by a sheer bank, its tile materials, shading, shadows
// and decals.
#pragma once

#include "terrain/terrain_data.h"

// Tile types in the order the track's tileinfo gives them: pure materials, variants, then the
// fourteen dirt-to-grass transitions by corner mask (a set bit is a grass corner).
enum {
    sample_dirt,
    sample_grass,
    sample_mud,
    sample_sand,
    sample_dirt_alt,
    sample_grass_alt,
    sample_first_transition,
    sample_tile_type_count = sample_first_transition + 14,
};

const int sample_track_levels = 8;
const float sample_track_spacing = 1.5f;

// The bank around the run-off area (feet): everywhere nearer the terrain's edge than its foot the
// ground stands at its top, the height field's highest, to which it rises in one step. Distances
// from the edge are measured as sample_edge_distance does: straight in along the sides, and on
// quarter circles round the corners, which begin this far in from both edges, so that no corner
// of the bank can wedge a bike.
constexpr double sample_bank_top = 40.0;
constexpr double sample_bank_foot = 40.0;
constexpr double sample_bank_corner = 100.0;
double sample_edge_distance(double x, double z, double world_size);
// The line round the run-off area at distance feet from the edge (at most the corners' start):
// its length, and the world x, z of the point arc feet along it from the start of the straight
// run along z = distance, with the heading of travel there (radians from +x toward +z). It runs
// toward +x first, the run-off area on its left.
double sample_edge_line_length(double world_size, double distance);
void sample_edge_line_point(
    double world_size, double distance, double arc, float* x, float* z, float* heading);

// The light that the shading was made with, for the track's lighting description.
extern const float sample_sun_vector[3];
extern const float sample_sun_colour[3];
extern const float sample_ambient[3];

// The loop starts on the start straight, travelling along +x, and comes back to it; arc lengths
// along its centreline are in feet from there. The start rows stand on the straight behind the
// start line.
constexpr double sample_start_line_arc = 50.0;
const double sample_track_width = 24.0;
double sample_track_length();
// World x, z of the centreline at an arc length (feet, wrapping around the loop) and the
// heading of travel there, in radians from +x toward +z.
void sample_track_centre(double arc, float* x, float* z, float* heading);
// Over the tabletop's top and the double jump's gap a bike at speed is in the air.
bool sample_jump_gap(double arc);

// Fills a reset record with the track's heights, tile map, shading, shadows and decal list.
void make_sample_ground(terrain_data* terrain);

// Tile type of a transition with the given corner mask (1..14).
inline int sample_transition(int mask) { return sample_first_transition + mask - 1; }
