// Pure contact geometry of spheres and wheel tori against terrain triangles. A triangle is three
// vertices; its front normal is (V1 - V0) x (V2 - V0). A depth above 0 is a contact; callers read
// the point and normal only then. Inputs and outputs are single precision, the working is double.
#pragma once

// The point of the circle (centre c, axis a, radius) nearest to p.
void closest_point_on_circle(
    const float c[3], const float a[3], float radius, const float p[3], float out[3]);
// Length of the component of p - o along a.
float axial_distance(const float o[3], const float a[3], const float p[3]);
// Where the line through p along d meets the plane through q with normal n; 0 and p when parallel.
int intersect_line_plane(
    const float p[3], const float d[3], const float q[3], const float n[3], float out[3]);

float sphere_triangle_contact(
    const float c[3], float radius, const float triangle[3][3], float point[3], float normal[3]);
// A wheel is a torus: ring of ring_radius about c in the plane perpendicular to the axis a,
// swept by a tube of tube_radius.
float torus_triangle_contact(const float c[3], const float a[3], float ring_radius,
    float tube_radius, const float triangle[3][3], float point[3], float normal[3]);
// As torus_triangle_contact, but where that finds nothing, tube radius less the distance from the
// ring to the nearest edge or vertex; 0 without that search where the ring is plainly further
// than the tube radius from the whole triangle.
float torus_triangle_contact_fallback(const float c[3], const float a[3], float ring_radius,
    float tube_radius, const float triangle[3][3], float point[3], float normal[3]);
// Distance from the ring to the triangle's nearest edge or vertex, with a point and a normal.
float torus_edge_vertex_distance(const float c[3], const float a[3], float ring_radius,
    float tube_radius, const float triangle[3][3], const float n[3], float point[3],
    float normal[3]);
