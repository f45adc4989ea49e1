// The ground of the sample motocross track: a closed loop with straights, berms, jumps and
// whoops in a grass run-off area ringed by a bank, its tile materials, shading, shadows
// and decals.
#pragma once

#include "terrain/terrain_data.h"

// Tile types in the order the track's tileinfo gives them: pure materials, variants, the
// fourteen dirt-to-grass transitions by corner mask (a set bit is a grass corner), then the
// bank's slick turf and the sticky clay along its foot.
enum {
    sample_dirt,
    sample_grass,
    sample_mud,
    sample_sand,
    sample_dirt_alt,
    sample_grass_alt,
    sample_first_transition,
    sample_bank_face = sample_first_transition + 14,
    sample_bank_clay,
    sample_tile_type_count,
};

const int sample_track_levels = 8;
const float sample_track_spacing = 1.5f;

// The bank around the run-off area (feet). From its foot a face of slick turf climbs about four
// feet for every five in, too steep and too slick for a wheel to climb or to hold across it, so
// that a bike pushed into it slides back down and is turned aside; at its crest a lip stands up to the
// top and throws back a bike that comes up the face at speed. Along the foot a band of sticky
// clay, from a little way out on the run-off to a little way up the face, grips a wheel too well
// to spin: a bike held at the throttle against the bank rears up the face and falls back off it
// instead of standing there with its back wheel spinning. Behind the lip the top of slick turf
// rises, steeply at first, then gently out to the world's edge, so that whatever lands on it
// slides back over the lip; the catch fence stands along the edge itself. Distances from the
// edge are measured as sample_edge_distance does: straight in along the sides, and on quarter
// circles round the corners, which begin this far in from both edges, wide enough that a bike
// sliding along the foot is carried round a corner as along a side. The bank shapes no ground
// more than 105 ft from the edges, where the course and its shoulders lie.
constexpr double sample_bank_top = 33.2; // just behind the lip
constexpr double sample_bank_foot = 60.0;
constexpr double sample_bank_crest = 40.0;
constexpr double sample_bank_corner = 200.0;
// The clay band's reach up the face and out onto the run-off, from the foot.
constexpr double sample_bank_clay_up = 3.0;
constexpr double sample_bank_clay_out = 6.0;
double sample_edge_distance(double x, double z, double world_size);
// The height of the ground edge feet from the edge where the run-off ground would stand at
// ground: ground from the foot out, the bank nearer the edge.
double sample_bank_height(double edge, double ground);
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
