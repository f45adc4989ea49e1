// Wheel and sphere contacts with the ground. A height cell (x, z) holds two triangles split
// along the same diagonal as terrain_height_at; cells beyond the grid see the border heights.
#include "bike/terrain_contact.h"

#include <math.h>

#include "bike/contact_geometry.h"
#include "bike/contact_joints.h"
#include "bike/rider_state.h"
#include "terrain/clamp.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"
#include "terrain/vector3.h"

namespace {

// Cell indices stay exact below 2^24; a body spanning more than this many cells per side is no
// part of a bike, and bounding the walk keeps a corrupted radius from stalling the tick.
const float far_cell = 16777216.0f;
const int max_cells_per_side = 1024;

// Normals pointing down with less horizontal part than this become straight up.
const float min_horizontal_squared = 1.0f / 1024.0f;
const float min_direction_squared = 1.0f / 1024.0f;

// Spring and damping of a shape's sphere against the ground.
const float shape_ground_kp = 2500;
const float shape_ground_kd = 250;

// Wheel ground softness runs from the touching values to the fully pressed-in ones.
const float wheel_kp_touching = 1000, wheel_kp_pressed = 25000;
const float wheel_kd_touching = 200, wheel_kd_pressed = 2500;

struct cell_range {
    int x0, x1, z0, z1; // x1 and z1 excluded
};

bool terrain_ready(const terrain_data* terrain)
{
    return terrain && terrain->heights && terrain->tile_map && terrain->dim > 0 &&
        terrain->sample_spacing > 0;
}

// The cells under a body of radius rho; false when there are none or the centre is not finite.
bool cells_under(const terrain_data* terrain, const float c[3], float rho, cell_range* r)
{
    float s = terrain->sample_spacing;
    float x0 = floorf((c[0] - rho) / s), x1 = ceilf((c[0] + rho) / s);
    float z0 = floorf((c[2] - rho) / s), z1 = ceilf((c[2] + rho) / s);
    if (!(fabsf(x0) < far_cell && fabsf(x1) < far_cell && fabsf(z0) < far_cell &&
            fabsf(z1) < far_cell))
        return false; // also NaN
    if (x1 - x0 > (float)max_cells_per_side || z1 - z0 > (float)max_cells_per_side)
        return false;
    r->x0 = (int)x0;
    r->x1 = (int)x1;
    r->z0 = (int)z0;
    r->z1 = (int)z1;
    return r->x0 < r->x1 && r->z0 < r->z1;
}

void corner(const terrain_data* terrain, int i, int j, float out[3])
{
    int dim = terrain->dim;
    out[0] = (float)i * terrain->sample_spacing;
    out[1] = terrain->heights[clamp_int(i, 0, dim - 1) + (size_t)dim * clamp_int(j, 0, dim - 1)];
    out[2] = (float)j * terrain->sample_spacing;
}

// Cells whose indices have equal parity are split from (x, z) to (x+1, z+1), the others from
// (x, z+1) to (x+1, z); the vertex order makes both front normals point up.
void cell_triangles(
    const terrain_data* terrain, int x, int z, float first[3][3], float second[3][3])
{
    int f = ((x ^ z) & 1) == 0 ? 1 : 0;
    corner(terrain, x, z, first[0]);
    corner(terrain, x, z + 1, first[1]);
    corner(terrain, x + 1, z + f, first[2]);
    corner(terrain, x + 1, z + 1, second[0]);
    corner(terrain, x + 1, z, second[1]);
    corner(terrain, x, z + 1 - f, second[2]);
}

// True only when no triangle of the cell can give a depth above 0 to a sphere of radius rho, or
// a wheel reaching rho, about c. Both triangles lie in the column over the cell's square below
// its highest corner, and c is further than rho from all of it; a centre beside the column is
// beside both triangles too, so a body under the ground there makes no contact either. The
// margin is far above the rounding of the triangle tests.
bool cell_out_of_reach(const terrain_data* terrain, int x, int z, const float c[3], float rho)
{
    float low[3], high[3]; // corners (x, z) and (x+1, z+1), as the triangles take them
    corner(terrain, x, z, low);
    corner(terrain, x + 1, z + 1, high);
    float side[2][3];
    corner(terrain, x + 1, z, side[0]);
    corner(terrain, x, z + 1, side[1]);
    float heights[4] = {low[1], high[1], side[0][1], side[1][1]};
    double top = heights[0];
    for (float h : heights) {
        if (!isfinite(h))
            return false;
        top = h > top ? h : top;
    }
    double dx = 0, dz = 0, dy = 0;
    if (c[0] < low[0])
        dx = (double)low[0] - c[0];
    else if (c[0] > high[0])
        dx = (double)c[0] - high[0];
    if (c[2] < low[2])
        dz = (double)low[2] - c[2];
    else if (c[2] > high[2])
        dz = (double)c[2] - high[2];
    if (c[1] > top)
        dy = (double)c[1] - top;
    double reach = fabs((double)rho);
    reach += 1.0 / 1024 + (fabs(c[0]) + fabs(c[1]) + fabs(c[2]) + reach) * 1e-6;
    return dx * dx + dz * dz + dy * dy > reach * reach;
}

// A ground normal never points down.
void finish_normal(float n[3])
{
    if (n[1] < 0.0f) {
        if (n[0] * n[0] + n[2] * n[2] >= min_horizontal_squared) {
            n[1] = 0.0f;
        } else {
            n[0] = 0.0f;
            n[1] = 1.0f;
            n[2] = 0.0f;
        }
    }
    float k = 1.0f / sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    n[0] *= k;
    n[1] *= k;
    n[2] *= k;
}

struct wheel_geometry {
    float centre[3];
    float axis[3];
    float ring_radius;
    float tube_radius;
    float reach; // no point of the torus is further from the centre
};

wheel_geometry get_wheel_geometry(const wheel_contact* wheel)
{
    wheel_geometry g;
    const dReal* p = dBodyGetPosition(wheel->body);
    dVector3 axle_point;
    dBodyGetRelPointPos(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], axle_point);
    for (int i = 0; i < 3; i++) {
        g.centre[i] = (float)p[i];
        g.axis[i] = (float)axle_point[i] - g.centre[i];
    }
    g.ring_radius = wheel->torus_radius;
    g.tube_radius = wheel->tube_radius;
    g.reach = fabsf(g.ring_radius) + fabsf(g.tube_radius);
    return g;
}

// The k-th of m indices from lo, visited from the middle outward.
int middle_out(int lo, int m, int k)
{
    int middle = lo + ((m - 1) >> 1);
    return (k & 1) ? middle + 1 + (k >> 1) : middle - (k >> 1);
}

// Friction of a material at sliding speed v, interpolated in squared speed.
float material_friction(const terrain_data* terrain, int material, float v)
{
    const float* value = terrain->friction_values[material];
    const float* speed = terrain->friction_speeds[material];
    float v2 = v * v;
    int i = 0;
    while (i < material_points && speed[i] != 0.0f && !(speed[i] * speed[i] > v2))
        i++;
    if (i == 0)
        return value[0];
    if (i == material_points || speed[i] == 0.0f)
        return value[i - 1];
    float a = speed[i - 1] * speed[i - 1];
    float t = clamp_unit((v2 - a) / (speed[i] * speed[i] - a));
    return value[i - 1] + t * (value[i] - value[i - 1]);
}

// Rolling resistance forces (just touching, pressed in) of a material at speed s.
void material_roll_resist(const terrain_data* terrain, int material, float s, float out[2])
{
    const float(*value)[2] = terrain->roll_values[material];
    const float* speed = terrain->roll_speeds[material];
    int i = 0;
    while (i < material_points && speed[i] != 0.0f && !(speed[i] > s))
        i++;
    if (i == 0 || i == material_points || speed[i] == 0.0f) {
        int k = i == 0 ? 0 : i - 1;
        out[0] = value[k][0];
        out[1] = value[k][1];
        return;
    }
    float w = clamp_unit((s - speed[i - 1]) / (speed[i] - speed[i - 1]));
    out[0] = value[i - 1][0] + w * (value[i][0] - value[i - 1][0]);
    out[1] = value[i - 1][1] + w * (value[i][1] - value[i - 1][1]);
}

void apply_rolling_resistance(
    const terrain_data* terrain, const wheel_contact* wheel, int material, float q)
{
    const dReal* v = dBodyGetLinearVel(wheel->body);
    const float* n = wheel->normal;
    float vf[3] = {(float)v[0], (float)v[1], (float)v[2]};
    float along = dot3(vf, n);
    float u[3] = {vf[0] - n[0] * along, vf[1] - n[1] * along, vf[2] - n[2] * along};
    float s = sqrtf(dot3(u, u));
    float pair[2];
    material_roll_resist(terrain, material, s, pair);
    float f = pair[0] + (pair[1] - pair[0]) * q;
    // Below 1 ft/s the force fades out with the speed.
    float k = s > 1.0f ? -f / s : -f;
    float force[3] = {u[0] * k, u[1] * k, u[2] * k};
    if (isfinite(force[0]) && isfinite(force[1]) && isfinite(force[2]))
        add_body_force(wheel->body, force[0], force[1], force[2]);
}

// The deepest contact that one triangle test finds over the cells of a range, cells out of
// reach skipped; 0 when nothing touches.
template <typename triangle_test>
int deepest_cell_contact(const terrain_data* terrain, const cell_range& r, const float centre[3],
    float reach, float point[3], float normal[3], float* depth, triangle_test test)
{
    float best = 0.0f;
    for (int z = r.z0; z < r.z1; z++) {
        for (int x = r.x0; x < r.x1; x++) {
            if (cell_out_of_reach(terrain, x, z, centre, reach))
                continue;
            float triangles[2][3][3];
            cell_triangles(terrain, x, z, triangles[0], triangles[1]);
            for (auto& triangle : triangles) {
                float p[3], n[3];
                float d = test(triangle, p, n);
                if (d > best) {
                    best = d;
                    copy3(p, point);
                    copy3(n, normal);
                }
            }
        }
    }
    if (!(best > 0.0f))
        return 0;
    finish_normal(normal);
    *depth = best;
    return 1;
}

} // namespace

int deepest_wheel_terrain_contact(const terrain_data* terrain, const wheel_contact* wheel,
    float point[3], float normal[3], float* depth)
{
    if (!terrain_ready(terrain) || !wheel->body)
        return 0;
    wheel_geometry g = get_wheel_geometry(wheel);
    cell_range r;
    if (!cells_under(terrain, g.centre, g.ring_radius + g.tube_radius, &r))
        return 0;
    return deepest_cell_contact(terrain, r, g.centre, g.reach, point, normal, depth,
        [&](const float triangle[3][3], float p[3], float n[3]) {
            return torus_triangle_contact_fallback(
                g.centre, g.axis, g.ring_radius, g.tube_radius, triangle, p, n);
        });
}

int wheel_terrain_contact(const terrain_data* terrain, const wheel_contact* wheel, float point[3],
    float normal[3], float* depth)
{
    if (!terrain_ready(terrain) || !wheel->body)
        return 0;
    wheel_geometry g = get_wheel_geometry(wheel);
    cell_range r;
    if (!cells_under(terrain, g.centre, g.ring_radius + g.tube_radius, &r))
        return 0;
    int rows = r.z1 - r.z0, columns = r.x1 - r.x0;
    for (int kz = 0; kz < rows; kz++) {
        int z = middle_out(r.z0, rows, kz);
        for (int kx = 0; kx < columns; kx++) {
            int x = middle_out(r.x0, columns, kx);
            if (cell_out_of_reach(terrain, x, z, g.centre, g.reach))
                continue;
            float triangles[2][3][3];
            cell_triangles(terrain, x, z, triangles[0], triangles[1]);
            for (auto& triangle : triangles) {
                float p[3], n[3];
                float d = torus_triangle_contact(
                    g.centre, g.axis, g.ring_radius, g.tube_radius, triangle, p, n);
                if (d > 0.0f) {
                    finish_normal(n);
                    copy3(p, point);
                    copy3(n, normal);
                    *depth = d;
                    return 1;
                }
            }
        }
    }
    return 0;
}

int add_wheel_terrain_contact(
    const terrain_data* terrain, wheel_contact* wheel, float friction_factor)
{
    float point[3], normal[3], depth;
    if (!deepest_wheel_terrain_contact(terrain, wheel, point, normal, &depth)) {
        wheel->depth = 0.0f;
        return 0;
    }
    dVector3 velocity;
    dBodyGetPointVel(wheel->body, point[0], point[1], point[2], velocity);
    for (int i = 0; i < 3; i++) {
        wheel->contact_point[i] = point[i];
        wheel->contact_velocity[i] = (float)velocity[i];
        wheel->normal[i] = normal[i];
    }
    wheel->depth = depth;

    int material = tile_type_at(terrain, point[0], point[2]);
    const float* sliding = wheel->contact_velocity;
    float mu =
        material_friction(terrain, material, sqrtf(dot3(sliding, sliding))) * friction_factor;

    float q = depth / wheel->tube_radius;
    q = q < 1.0f ? q : 1.0f;
    float k = q * q * q;
    float kp = (wheel_kp_pressed - wheel_kp_touching) * k + wheel_kp_touching;
    float kd = (wheel_kd_pressed - wheel_kd_touching) * k + wheel_kd_touching;

    dContact contact = soft_contact(point, normal, depth, mu, kp, kd);

    // Friction acts across the sliding; a wheel that only sinks takes it across its axle.
    float d[3];
    cross3(normal, sliding, d);
    if (dot3(d, d) < min_direction_squared) {
        dVector3 axle;
        dBodyVectorToWorld(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], axle);
        float a[3] = {(float)axle[0], (float)axle[1], (float)axle[2]};
        cross3(normal, a, d);
    }
    float dd = dot3(d, d);
    if (dd > 0.0f) {
        float inverse = 1.0f / sqrtf(dd);
        for (int i = 0; i < 3; i++)
            contact.fdir1[i] = d[i] * inverse;
        contact.surface.mode |= dContactFDir1;
    }
    add_contact_joint(&contact, wheel->body, nullptr, &wheel->feedback);
    apply_rolling_resistance(terrain, wheel, material, q);
    return 1;
}

int sphere_terrain_contact(const terrain_data* terrain, const float centre[3], float radius,
    float point[3], float normal[3], float* depth)
{
    if (!terrain_ready(terrain))
        return 0;
    cell_range r;
    if (!cells_under(terrain, centre, radius, &r))
        return 0;
    return deepest_cell_contact(terrain, r, centre, radius, point, normal, depth,
        [&](const float triangle[3][3], float p[3], float n[3]) {
            return sphere_triangle_contact(centre, radius, triangle, p, n);
        });
}

int collide_shape_terrain(collision_shape* shape, dBodyID body, const float position[3],
    const float rotation[9], const terrain_data* terrain)
{
    place_shape(shape, position, rotation);
    int result = 0;
    for (int k = 0; k < shape->count; k++) {
        const shape_sphere& sphere = shape->spheres[k];
        float centre[3] = {sphere.x, sphere.y, sphere.z};
        float point[3], normal[3], depth;
        if (!sphere_terrain_contact(terrain, centre, sphere.radius, point, normal, &depth))
            continue;
        result = 1;
        if (!body)
            continue;
        dContact contact =
            soft_contact(point, normal, depth, sphere.friction, shape_ground_kp, shape_ground_kd);
        add_contact_joint(&contact, body, nullptr);
    }
    return result;
}
