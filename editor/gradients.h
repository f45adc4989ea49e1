// The editor's ramps: a straight axis between two end points and a height profile along it of
// points joined by straight (Line) or smooth (Curve) segments, and the heights the profile gives
// the ground. The profile keeps its distances finite and strictly increasing.
#pragma once

#include "platform/growable_array.h"

enum { segment_line = 0, segment_curve = 1 };

// A track holds at most this many gradients, each at most this many profile points; Set From
// Terrain stops sampling at the limit.
constexpr int max_gradients = 1024;
constexpr int max_profile_points = 16384;

struct profile_point {
    float distance; // along the axis from the first end point
    float height;
};

struct gradient {
    float x0, z0; // first end point, distance 0 of the profile
    float x1, z1;
    growable_array points;        // of profile_point, in increasing distance
    growable_array segment_types; // one byte per point: the shape of the segment it starts
};

// A gradient between the two points with an empty profile (room for 16 points).
void init_gradient(gradient* g, float x0, float z0, float x1, float z1);
void free_gradient(gradient* g);

inline int profile_point_count(const gradient* g) { return g->points.count; }
inline profile_point* profile_points(const gradient* g)
{
    return static_cast<profile_point*>(g->points.items);
}
inline unsigned char* segment_types(const gradient* g)
{
    return static_cast<unsigned char*>(g->segment_types.items);
}

// Appends or inserts a point with its segment type, both or neither: 0 when either array
// cannot grow (the two are then cut back to the shorter count).
int append_profile_point(gradient* g, float distance, float height, int type);
int insert_profile_point(gradient* g, int k, float distance, float height, int type);
void remove_profile_point(gradient* g, int k);
void clear_profile(gradient* g);

// At most two points, all at height 0: the profile follows the gradient's length.
bool is_flat_profile(const gradient* g);
// |(x1 - x0, z1 - z0)| in single precision.
float gradient_length(const gradient* g);

// The slope dh/dd that the Hermite curve uses at point k; 0 without two points.
float gradient_slope_at(const gradient* g, int k);
// The Curve segment from point k to k + 1 at the fraction u of its length.
float hermite_profile_height(const gradient* g, int k, float u);
// The profile height at distance d; 0 for an empty profile.
float gradient_height_at(const gradient* g, float d);
// The two forms the paint and add modes give ground point (x, z); 0 for a null gradient or an
// empty profile. A gradient of zero length gives h[0] (linear) and the profile at the distance
// from the first end point (radial).
float linear_gradient_height(const gradient* g, float x, float z);
float radial_gradient_height(const gradient* g, float x, float z);
