// Gradient records and their profile arithmetic: the slope rule, the Hermite segments, the
// profile height and the linear and radial height fields, all in single precision.
#include "editor/gradients.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Stores a gradient's profile and turns ground points into heights. The profile is two parallel
// arrays, points and segment types, which must keep equal counts, so the editing functions change
// both together. For a height, the linear or radial form reduces a ground point to a distance,
// gradient_height_at finds the segment holding it, and a Curve segment is evaluated as a cubic
// whose end slopes come from gradient_slope_at. Init must come before the other calls, and
// free_gradient releases both arrays.
void init_gradient(gradient* g, float x0, float z0, float x1, float z1)
{
    g->x0 = x0;
    g->z0 = z0;
    g->x1 = x1;
    g->z1 = z1;
    init_growable_array(&g->points, sizeof(profile_point));
    init_growable_array(&g->segment_types, 1);
}

// Leaves both arrays empty with null items, so a second call has nothing left to free.
void free_gradient(gradient* g)
{
    for (growable_array* a : {&g->points, &g->segment_types}) {
        free(a->items);
        a->items = nullptr;
        a->count = 0;
        a->capacity = 0;
    }
}

int append_profile_point(gradient* g, float distance, float height, int type)
{
    if (g->points.count >= max_profile_points)
        return 0;
    profile_point p = {distance, height};
    unsigned char t = (unsigned char)type;
    if (!array_append(&g->points, &p))
        return 0;
    if (!array_append(&g->segment_types, &t)) {
        // The point went in but its type did not, so the point count is cut back to match the
        // types.
        g->points.count = g->segment_types.count;
        return 0;
    }
    return 1;
}

int insert_profile_point(gradient* g, int k, float distance, float height, int type)
{
    // Appending first grows both arrays by one entry, and the shift below then overwrites that
    // entry unless k is the old count. Inserting at 1 among 3 points gives a count of 4, and the
    // old points 1 and 2 move to 2 and 3.
    if (k < 0 || k > g->points.count || !append_profile_point(g, distance, height, type))
        return 0;
    int moved = g->points.count - 1 - k;
    profile_point* p = profile_points(g);
    unsigned char* t = segment_types(g);
    memmove(p + k + 1, p + k, sizeof(profile_point) * (size_t)moved);
    memmove(t + k + 1, t + k, (size_t)moved);
    p[k] = {distance, height};
    t[k] = (unsigned char)type;
    return 1;
}

// The point's own segment type goes with it, so the segment before it now reaches the next point
// with its type unchanged.
void remove_profile_point(gradient* g, int k)
{
    if (k < 0 || k >= g->points.count)
        return;
    int moved = g->points.count - 1 - k;
    memmove(profile_points(g) + k, profile_points(g) + k + 1, sizeof(profile_point) * moved);
    memmove(segment_types(g) + k, segment_types(g) + k + 1, (size_t)moved);
    g->points.count--;
    g->segment_types.count--;
}

// The storage is kept for the next points.
void clear_profile(gradient* g)
{
    g->points.count = 0;
    g->segment_types.count = 0;
}

float gradient_length(const gradient* g)
{
    float dx = g->x1 - g->x0, dz = g->z1 - g->z0;
    return sqrtf(dx * dx + dz * dz);
}

namespace {

// The chord slope from point a to point b; a segment without width has none.
float chord(const profile_point* p, int a, int b)
{
    float width = p[b].distance - p[a].distance;
    return width != 0.0f ? (p[b].height - p[a].height) / width : 0.0f;
}

} // namespace

float gradient_slope_at(const gradient* g, int k)
{
    int n = profile_point_count(g);
    if (n < 2)
        return 0.0f;
    const profile_point* p = profile_points(g);
    const unsigned char* t = segment_types(g);
    if (k <= 0)
        return chord(p, 0, 1);
    if (k >= n - 1)
        return chord(p, n - 2, n - 1);
    // Beside a Line segment the curve takes that line's slope, so the two join without a kink, and
    // the preceding segment is tested first. Between two Curve segments the chords are averaged: 1
    // and 3 give 2.
    float backward = chord(p, k - 1, k), forward = chord(p, k, k + 1);
    if (t[k - 1] != segment_curve)
        return backward;
    if (t[k] != segment_curve)
        return forward;
    return (backward + forward) * 0.5f;
}

float hermite_profile_height(const gradient* g, int k, float u)
{
    int n = profile_point_count(g);
    const profile_point* p = profile_points(g);
    if (k < 0 || k >= n)
        return 0.0f;
    // The last point starts no segment, so its own height is the answer.
    if (k >= n - 1)
        return p[k].height;
    float width = p[k + 1].distance - p[k].distance;
    // The slopes are per unit of distance while u runs from 0 to 1, hence the factor width.
    float m0 = gradient_slope_at(g, k) * width;
    float m1 = gradient_slope_at(g, k + 1) * width;
    float delta = p[k + 1].height - p[k].height;
    // These coefficients make the cubic meet both end heights and both end slopes. With flat ends
    // and a rise of 4 they are 12 and -8, which gives 3 - 1 = 2 at u = 0.5.
    float c2 = 3.0f * delta - 2.0f * m0 - m1;
    float c3 = m0 + m1 - 2.0f * delta;
    return p[k].height + m0 * u + c2 * (u * u) + c3 * (u * u * u);
}

float gradient_height_at(const gradient* g, float d)
{
    int n = profile_point_count(g);
    if (n == 0)
        return 0.0f;
    const profile_point* p = profile_points(g);
    const unsigned char* t = segment_types(g);
    if (d < p[0].distance)
        return p[0].height;
    for (int k = 0; k + 1 < n; k++) {
        // A distance exactly on a point belongs to the segment that starts there. The test also
        // implies a positive width, so the divisions below are defined.
        if (!(p[k].distance <= d && d < p[k + 1].distance))
            continue;
        float width = p[k + 1].distance - p[k].distance;
        if (t[k] == segment_curve)
            return hermite_profile_height(g, k, (d - p[k].distance) / width);
        return p[k].height + (d - p[k].distance) * (p[k + 1].height - p[k].height) * (1.0f / width);
    }
    // Beyond the last point the profile continues at its last height, as it does at the first
    // height before the start.
    return p[n - 1].height;
}

float linear_gradient_height(const gradient* g, float x, float z)
{
    if (!g || profile_point_count(g) == 0)
        return 0.0f;
    float ax = g->x1 - g->x0, az = g->z1 - g->z0;
    float length = sqrtf(ax * ax + az * az);
    if (length == 0.0f)
        return profile_points(g)[0].height;
    float factor = 1.0f / length;
    float ex = ax * factor, ez = az * factor;
    // The distance is the projection onto the unit axis, so the height is constant across the
    // axis. Points behind the first end point give a negative distance and get the first height
    // when the profile starts at 0.
    return gradient_height_at(g, (x - g->x0) * ex + (z - g->z0) * ez);
}

float radial_gradient_height(const gradient* g, float x, float z)
{
    if (!g || profile_point_count(g) == 0)
        return 0.0f;
    float ax = g->x1 - g->x0, az = g->z1 - g->z0;
    float vx = x - g->x0, vz = z - g->z0;
    float length = sqrtf(ax * ax + az * az);
    float r;
    // Ahead of the first end point, lines of equal height are arcs around it. A zero-length axis
    // takes this branch everywhere, which avoids dividing by the length.
    if (vx * ax + vz * az >= 0.0f || length == 0.0f) {
        r = sqrtf(vx * vx + vz * vz);
    } else {
        // Behind the first end point: the distance from the axis line.
        float ex = ax / length, ez = az / length;
        float along = vx * ex + vz * ez;
        // What is left after removing the part along the axis is the sideways offset. For an axis
        // along +x, an offset of (-30, 4) gives r = 4. Straight beside the end point both branches
        // agree, so the surface has no seam there.
        float sx = vx - along * ex, sz = vz - along * ez;
        r = sqrtf(sx * sx + sz * sz);
    }
    return gradient_height_at(g, r);
}

// An empty profile counts as flat too.
bool is_flat_profile(const gradient* g)
{
    if (profile_point_count(g) > 2)
        return false;
    for (int k = 0; k < profile_point_count(g); k++)
        if (profile_points(g)[k].height != 0.0f)
            return false;
    return true;
}
