// Sphere and torus against one triangle, for the terrain contacts of wheels and shapes.
#include "bike/contact_geometry.h"

#include "terrain/clamp.h"

#include <cmath>

namespace {

struct vec {
    double x, y, z;
};

vec load(const float v[3]) { return {v[0], v[1], v[2]}; }
void store(const vec& v, float out[3])
{
    out[0] = float(v.x);
    out[1] = float(v.y);
    out[2] = float(v.z);
}
vec operator+(const vec& a, const vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator-(const vec& a, const vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator-(const vec& a) { return {-a.x, -a.y, -a.z}; }
vec operator*(const vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const vec& a, const vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec cross(const vec& a, const vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const vec& a) { return std::sqrt(dot(a, a)); }

// 2^-20 and 2^-30: the tolerances of the edge cases below.
const double tiny = 1.0 / 1048576.0;
const double newton_floor = 1.0 / 1073741824.0;

// The part of v perpendicular to the axis a.
vec across_axis(const vec& v, const vec& a)
{
    double aa = dot(a, a);
    return aa > 0 ? v - a * (dot(v, a) / aa) : v;
}

vec closest_on_circle(const vec& c, const vec& a, double radius, const vec& p)
{
    vec q = across_axis(p - c, a);
    double limit = radius * 1e-6;
    // On the axis every ring point is nearest: take a fixed one, trying the corner directions.
    for (int k = 1; dot(q, q) < limit && k < 8; k++) {
        vec candidate = {k & 1 ? radius : 0, k & 2 ? radius : 0, k & 4 ? radius : 0};
        q = across_axis(candidate, a);
    }
    double q_length = length(q);
    if (q_length == 0)
        return c;
    return c + q * (radius / q_length);
}

int intersect(const vec& p, const vec& d, const vec& q, const vec& n, vec* out)
{
    double s = dot(d, n);
    if (s == 0) {
        *out = p;
        return 0;
    }
    *out = p + d * (dot(q - p, n) / s);
    return 1;
}

struct triangle_frame {
    vec v[3];
    vec edge[3];
    vec n; // front normal, not unit length
    vec unit_n;
};

// False for a triangle without area.
bool make_frame(const float triangle[3][3], triangle_frame* t)
{
    for (int j = 0; j < 3; j++)
        t->v[j] = load(triangle[j]);
    for (int j = 0; j < 3; j++)
        t->edge[j] = t->v[(j + 1) % 3] - t->v[j];
    t->n = cross(t->edge[0], t->v[2] - t->v[0]);
    double n_length = length(t->n);
    if (n_length == 0)
        return false;
    t->unit_n = t->n * (1 / n_length);
    return true;
}

bool outside_edge(const triangle_frame& t, int j, const vec& p)
{
    return dot(p - t.v[j], cross(t.edge[j], t.n)) > 0;
}

bool inside_prism(const triangle_frame& t, const vec& p)
{
    return !outside_edge(t, 0, p) && !outside_edge(t, 1, p) && !outside_edge(t, 2, p);
}

bool inside_vertical_prism(const triangle_frame& t, const vec& p)
{
    const vec up = {0, 1, 0};
    for (int j = 0; j < 3; j++)
        if (dot(p - t.v[j], cross(t.edge[j], up)) > 0)
            return false;
    return true;
}

struct contact {
    double depth;
    vec point;
    vec normal;
    bool found = true;
};

// The ring-against-plane cases; not found when none applies.
contact torus_primary(const vec& c, const vec& a, double ring, double tube, const triangle_frame& t)
{
    contact none = {0, c, t.unit_n, false};
    vec w = cross(cross(t.n, a), a);
    if (dot(w, t.n) > 0)
        w = -w;
    double w_length = length(w);
    // An axis along the normal leaves no lowest ring point: only edges and vertices can touch.
    if (w_length == 0)
        return none;
    vec unit_w = w * (1 / w_length);
    vec low = c + unit_w * ring;
    vec high = c - unit_w * ring;
    double low_height = dot(low - t.v[0], t.n);
    double high_height = dot(high - t.v[0], t.n);
    if (low_height <= 0 && high_height > 0) {
        // The ring crosses the plane.
        vec x;
        intersect(c, w, t.v[0], t.n, &x);
        if (inside_prism(t, x)) {
            double behind = std::fabs(low_height) / length(t.n);
            return {behind + tube, closest_on_circle(c, a, ring, low) - t.unit_n * tube, t.unit_n};
        }
        bool side[3];
        for (int k = 0; k < 3; k++)
            side[k] = dot(t.v[k] - c, a) <= 0;
        for (int j = 0; j < 3; j++) {
            if (!outside_edge(t, j, x) || side[j] == side[(j + 1) % 3])
                continue;
            vec y;
            intersect(t.v[j], t.edge[j], c, a, &y);
            vec dy = y - c;
            if (!(dot(dy, dy) < ring * ring))
                continue;
            vec tangent = cross(dy, a);
            if (dot(tangent, t.n) < 0)
                tangent = -tangent;
            vec m = cross(t.edge[j], tangent);
            double m_length = length(m);
            if (m_length == 0)
                continue;
            vec normal = m * (1 / m_length);
            return {tube - tiny, closest_on_circle(c, a, ring, y) - normal * tube, normal};
        }
        return none;
    }
    if (low_height <= 0) {
        // The whole ring is behind the plane.
        if (!inside_vertical_prism(t, c))
            return none;
        return {2 * ring, low, {0, 1, 0}};
    }
    if (!inside_prism(t, low))
        return none;
    vec foot = low - t.n * (low_height / dot(t.n, t.n));
    return {
        tube - length(foot - low), closest_on_circle(c, a, ring, foot) - t.unit_n * tube, t.unit_n};
}

// Stationary points of the distance from an edge's line to the ring are roots of this quartic.
struct quartic {
    double g[5]; // g[i] multiplies t^i
    double value(double t) const { return (((g[4] * t + g[3]) * t + g[2]) * t + g[1]) * t + g[0]; }
    double slope(double t) const { return ((4 * g[4] * t + 3 * g[3]) * t + 2 * g[2]) * t + g[1]; }
};

quartic edge_quartic(const vec& e, const vec& d, const vec& a, double ring)
{
    double ee = dot(e, e), ed = dot(e, d), ea = dot(e, a), da = dot(d, a), aa = dot(a, a);
    double dd = dot(d, d);
    // K(t) = k1 t + k0, h(t) = h1 t + h0, L = K - h ea / aa, M = |tE - D|^2 - h^2 / aa.
    double k1 = ee, k0 = -ed, h1 = ea, h0 = -da;
    double l1 = k1 - h1 * ea / aa, l0 = k0 - h0 * ea / aa;
    double m2 = ee - h1 * h1 / aa, m1 = -2 * ed - 2 * h1 * h0 / aa, m0 = dd - h0 * h0 / aa;
    double q2 = k1 * k1, q1 = 2 * k1 * k0, q0 = k0 * k0;
    double r2 = ring * ring;
    quartic g;
    g.g[4] = -q2 * m2;
    g.g[3] = -(q2 * m1 + q1 * m2);
    g.g[2] = r2 * l1 * l1 - (q2 * m0 + q1 * m1 + q0 * m2);
    g.g[1] = 2 * r2 * l1 * l0 - (q1 * m0 + q0 * m1);
    g.g[0] = r2 * l0 * l0 - q0 * m0;
    return g;
}

double newton_steps(const quartic& g, double t)
{
    for (int steps = 0; steps < 4; steps++) {
        double slope = g.slope(t);
        if (!(std::fabs(slope) >= newton_floor))
            break;
        double next = t - g.value(t) / slope;
        if (std::fabs(g.value(next)) > std::fabs(g.value(t)))
            break;
        t = next;
    }
    return t;
}

// Nearest point of edge j to the ring and its distance.
double edge_distance(
    const vec& c, const vec& a, double ring, const triangle_frame& t, int j, vec* edge_point)
{
    const vec& p = t.v[j];
    const vec& e = t.edge[j];
    vec d = c - p;
    double ee = dot(e, e);
    double params[2] = {0, 0};
    if (ee > 0 && dot(a, a) > 0) {
        quartic g = edge_quartic(e, d, a, ring);
        double start = dot(e, d) / ee;
        vec u = cross(cross(e, a), a);
        double spread = 0.001 * ring;
        if (dot(u, u) >= ring * 1e-6)
            spread = std::fabs(dot(u * (ring / length(u)), e)) / ee;
        params[0] = clamp_unit_keeping_nan(newton_steps(g, start - spread));
        params[1] = clamp_unit_keeping_nan(newton_steps(g, start + spread));
    }
    double best = -1;
    for (double param : params) {
        vec x = p + e * param;
        double distance = length(x - closest_on_circle(c, a, ring, x));
        if (best < 0 || distance < best) {
            best = distance;
            *edge_point = x;
        }
    }
    return best;
}

contact edge_vertex_contact(
    const vec& c, const vec& a, double ring, double tube, const triangle_frame& t, const vec& n)
{
    double best = 0;
    int winner = -1;
    vec edge_points[3];
    for (int j = 0; j < 3; j++) {
        double distance = edge_distance(c, a, ring, t, j, &edge_points[j]);
        if (winner < 0 || distance < best) {
            best = distance;
            winner = j;
        }
    }
    for (int k = 0; k < 3; k++) {
        // Nearest point of the ring's filled disc.
        vec y = across_axis(t.v[k] - c, a);
        double y_length = length(y);
        if (y_length > ring)
            y = y * (ring / y_length);
        double distance = length(c + y - t.v[k]);
        if (distance < best) {
            best = distance;
            winner = 3 + k;
        }
    }
    if (winner >= 3) {
        const vec& v = t.v[winner - 3];
        return {best, v, dot(v - c, a) > 0 ? -a : a};
    }
    vec x = edge_points[winner];
    vec q = closest_on_circle(c, a, ring, x);
    if (best > tiny)
        return {best, x, q - x};
    // The edge touches the ring itself: push along the edge's side of the tube.
    vec tangent = cross(q - c, a);
    if (dot(tangent, n) < 0)
        tangent = -tangent;
    vec m = cross(t.edge[winner], tangent);
    if (dot(m, m) < tiny)
        m = n;
    vec normal = m * (1 / length(m));
    return {best, q - normal * tube, normal};
}

// True only when the ring and its disc are further than the tube radius from every point of the
// triangle, so that the edge and vertex search cannot give a depth above 0. Two lower bounds of
// that distance: the disc lies within ring x sin(angle between the axis and the normal) of its
// centre's height over the triangle's plane, and the triangle lies wholly on one side of the
// wheel's plane, as far from it as its nearest vertex. The margin is far above the rounding of
// the search.
bool edges_out_of_reach(
    const vec& c, const vec& a, double ring, double tube, const triangle_frame& t)
{
    double axis_length = length(a);
    if (!(axis_length > 0) || !std::isfinite(axis_length))
        return false;
    vec unit_a = a * (1 / axis_length);
    double radius = std::fabs(ring);
    double limit = tube + 1.0 / 1024 + (radius + std::fabs(tube)) * 1e-4;
    double along_normal = dot(unit_a, t.unit_n);
    double sine = std::sqrt(std::fmax(0.0, 1 - along_normal * along_normal));
    if (std::fabs(dot(c - t.v[0], t.unit_n)) - radius * sine > limit)
        return true;
    double side[3];
    for (int k = 0; k < 3; k++)
        side[k] = dot(t.v[k] - c, unit_a);
    double nearest =
        std::fmin(std::fabs(side[0]), std::fmin(std::fabs(side[1]), std::fabs(side[2])));
    bool one_side =
        (side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0);
    return one_side && nearest > limit;
}

float report(const contact& result, float point[3], float normal[3])
{
    store(result.point, point);
    store(result.normal, normal);
    return float(result.depth);
}

} // namespace

void closest_point_on_circle(
    const float c[3], const float a[3], float radius, const float p[3], float out[3])
{
    store(closest_on_circle(load(c), load(a), radius, load(p)), out);
}

float axial_distance(const float o[3], const float a[3], const float p[3])
{
    vec axis = load(a);
    double aa = dot(axis, axis);
    if (aa == 0)
        return 0;
    double t = dot(load(p) - load(o), axis) / aa;
    return float(length(axis * t));
}

int intersect_line_plane(
    const float p[3], const float d[3], const float q[3], const float n[3], float out[3])
{
    vec result;
    int hit = intersect(load(p), load(d), load(q), load(n), &result);
    store(result, out);
    return hit;
}

float sphere_triangle_contact(
    const float c[3], float radius, const float triangle[3][3], float point[3], float normal[3])
{
    triangle_frame t;
    if (!make_frame(triangle, &t))
        return 0;
    vec centre = load(c);
    if (!inside_prism(t, centre)) {
        // Beyond an edge: the nearest point of the triangle's border, taken over all three edges
        // so that a centre past one edge is never measured against another edge's line.
        double best = -1;
        vec offset = {0, 0, 0};
        for (int l = 0; l < 3; l++) {
            double ee = dot(t.edge[l], t.edge[l]);
            double along =
                ee > 0 ? clamp_unit_keeping_nan(dot(centre - t.v[l], t.edge[l]) / ee) : 0;
            vec d = (centre - t.v[l]) - t.edge[l] * along;
            double d2 = dot(d, d);
            if (best < 0 || d2 < best) {
                best = d2;
                offset = d;
            }
        }
        double distance = std::sqrt(best);
        vec direction = distance > 0 ? offset * (1 / distance) : t.unit_n;
        return report({radius - distance, centre - direction * radius, direction}, point, normal);
    }
    double height = dot(centre - t.v[0], t.unit_n);
    double depth = radius - height;
    if (depth > 2 * radius && !inside_vertical_prism(t, centre))
        return 0;
    return report({depth, centre - t.unit_n * radius, t.unit_n}, point, normal);
}

float torus_triangle_contact(const float c[3], const float a[3], float ring_radius,
    float tube_radius, const float triangle[3][3], float point[3], float normal[3])
{
    triangle_frame t;
    if (!make_frame(triangle, &t))
        return 0;
    contact result = torus_primary(load(c), load(a), ring_radius, tube_radius, t);
    if (!result.found)
        return 0;
    return report(result, point, normal);
}

float torus_triangle_contact_fallback(const float c[3], const float a[3], float ring_radius,
    float tube_radius, const float triangle[3][3], float point[3], float normal[3])
{
    triangle_frame t;
    if (!make_frame(triangle, &t))
        return 0;
    vec centre = load(c), axis = load(a);
    contact result = torus_primary(centre, axis, ring_radius, tube_radius, t);
    if (result.found)
        return report(result, point, normal);
    if (edges_out_of_reach(centre, axis, ring_radius, tube_radius, t))
        return 0;
    result = edge_vertex_contact(centre, axis, ring_radius, tube_radius, t, t.n);
    result.depth = tube_radius - result.depth;
    return report(result, point, normal);
}

float torus_edge_vertex_distance(const float c[3], const float a[3], float ring_radius,
    float tube_radius, const float triangle[3][3], const float n[3], float point[3],
    float normal[3])
{
    triangle_frame t;
    make_frame(triangle, &t);
    return report(
        edge_vertex_contact(load(c), load(a), ring_radius, tube_radius, t, load(n)), point, normal);
}
