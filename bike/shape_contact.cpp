// Sphere-pair contacts as joints or as spring-damper forces, for shapes and wheel rings.
#include "bike/shape_contact.h"

#include <math.h>
#include <string.h>

#include "bike/contact_geometry.h"
#include "bike/contact_joints.h"
#include "bike/rider_state.h"
#include "terrain/collision_shape.h"
#include "terrain/vector3.h"

namespace {

// The push of a force-mode contact is bounded so that a deep overlap cannot fling the bodies.
const float max_contact_force = 1000;

float smaller(float a, float b) { return a < b ? a : b; }

void point_velocity(dBodyID body, const float p[3], float out[3])
{
    if (!body) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    dVector3 v;
    dBodyGetPointVel(body, p[0], p[1], p[2], v);
    out[0] = (float)v[0];
    out[1] = (float)v[1];
    out[2] = (float)v[2];
}

void push_apart(const shape_sphere* a, dBodyID body_a, const shape_sphere* b, dBodyID body_b,
    const float point[3], const float n[3], float depth)
{
    float va[3], vb[3];
    point_velocity(body_a, point, va);
    point_velocity(body_b, point, vb);
    float kp = smaller(a->stiffness, b->stiffness);
    float kd = smaller(a->damping, b->damping);
    float x = depth * kp + (dot3(va, n) - dot3(vb, n)) * kd;
    if (!(x > -max_contact_force))
        x = isnan(x) ? 0.0f : -max_contact_force;
    if (x > max_contact_force)
        x = max_contact_force;
    const dReal at[3] = {point[0], point[1], point[2]};
    if (body_b && dBodyIsEnabled(body_b)) {
        const dReal push[3] = {n[0] * x, n[1] * x, n[2] * x};
        add_body_force_at(body_b, push, at);
    }
    if (body_a && dBodyIsEnabled(body_a)) {
        const dReal push[3] = {n[0] * -x, n[1] * -x, n[2] * -x};
        add_body_force_at(body_a, push, at);
    }
}

void copy_contact_fields(const wheel_contact* from, wheel_contact* to)
{
    memcpy(to->contact_point, from->contact_point, sizeof to->contact_point);
    memcpy(to->contact_velocity, from->contact_velocity, sizeof to->contact_velocity);
    memcpy(to->normal, from->normal, sizeof to->normal);
    to->depth = from->depth;
}

// The distance between the centres, e from a to b, when the spheres overlap; 0 when they do not,
// or share their centre (no direction to push along). Touching spheres do not overlap; NaN
// neither.
float overlap_distance(const shape_sphere* a, const shape_sphere* b, float e[3])
{
    e[0] = b->x - a->x;
    e[1] = b->y - a->y;
    e[2] = b->z - a->z;
    float rs = a->radius + b->radius;
    float ee = dot3(e, e);
    if (!(ee < rs * rs))
        return 0.0f;
    float d = sqrtf(ee);
    return d > 0.0f ? d : 0.0f;
}

// Whether two shapes' bounding spheres about their positions overlap; apart, no sphere pair is
// tested and nothing is placed.
bool bounds_overlap(const collision_shape* shape_a, const float position_a[3],
    const collision_shape* shape_b, const float position_b[3])
{
    float e[3] = {position_b[0] - position_a[0], position_b[1] - position_a[1],
        position_b[2] - position_a[2]};
    float reach = shape_a->radius + shape_b->radius;
    return dot3(e, e) < reach * reach;
}

// True only when the sphere is too far from centre to overlap any sphere within reach of it.
// The margin is far above the single-precision rounding of the sphere test; a value that is
// not finite leaves the sphere in.
bool sphere_beyond(const shape_sphere& sphere, const float centre[3], double reach)
{
    double d[3] = {
        (double)sphere.x - centre[0], (double)sphere.y - centre[1], (double)sphere.z - centre[2]};
    double limit = reach + fabs((double)sphere.radius);
    limit += 1.0 / 1024 + limit * 1e-4;
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > limit * limit;
}

// Spheres of b listed for the pair loop; a longer shape has every sphere tested.
const int listed_spheres = 64;

// Every sphere pair of two placed shapes, a's spheres outside, in order. A sphere of one shape
// beyond the other's reach meets none of its spheres, and a pair that does not overlap changes
// nothing, so leaving those out gives the same contacts in the same order. touch_only only
// finds whether any pair overlaps.
int collide_sphere_sets(const placed_shape& a, const placed_shape& b, int mode, bool touch_only)
{
    int near_b[listed_spheres];
    int near_count = 0;
    bool listed = b.shape->count <= listed_spheres;
    if (listed) {
        for (int j = 0; j < b.shape->count; j++)
            if (!sphere_beyond(b.shape->spheres[j], a.position, a.reach))
                near_b[near_count++] = j;
        if (near_count == 0)
            return 0;
    }
    int result = 0;
    for (int i = 0; i < a.shape->count; i++) {
        const shape_sphere* sphere_a = &a.shape->spheres[i];
        if (sphere_beyond(*sphere_a, b.position, b.reach))
            continue;
        int count = listed ? near_count : b.shape->count;
        for (int k = 0; k < count; k++) {
            const shape_sphere* sphere_b = &b.shape->spheres[listed ? near_b[k] : k];
            if (!touch_only) {
                result |= collide_spheres(sphere_a, a.body, sphere_b, b.body, mode, nullptr);
                continue;
            }
            float e[3];
            if (overlap_distance(sphere_a, sphere_b, e) > 0.0f)
                return 1;
        }
    }
    return result;
}

bool wheel_in_reach(
    const collision_shape* shape, const float position[3], const wheel_contact* wheel)
{
    const dReal* p = dBodyGetPosition(wheel->body);
    float e[3] = {(float)p[0] - position[0], (float)p[1] - position[1], (float)p[2] - position[2]};
    float reach = wheel->tube_radius + wheel->torus_radius + shape->radius;
    return dot3(e, e) < reach * reach;
}

// Each sphere of a placed shape against the wheel's ring sphere nearest it, keeping the deepest
// contact in kept; with kept null it only finds whether any sphere overlaps, changing nothing. A
// sphere further from the ring's circle than the tube and its own radius, by its distance from
// the wheel's centre or from the wheel's plane, cannot overlap the ring sphere and is left out.
// The margin also covers the ring point's rounding to single precision, which grows with the
// distance from the origin.
int ring_contacts(
    const placed_shape& placed, const wheel_contact* wheel, int mode, wheel_contact* kept)
{
    const collision_shape* shape = placed.shape;
    const dReal* p = dBodyGetPosition(wheel->body);
    float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
    dVector3 axle_point;
    dBodyGetRelPointPos(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], axle_point);
    float a[3] = {
        (float)axle_point[0] - c[0], (float)axle_point[1] - c[1], (float)axle_point[2] - c[2]};
    double axis_length = sqrt((double)a[0] * a[0] + (double)a[1] * a[1] + (double)a[2] * a[2]);
    bool use_plane = axis_length > 0 && isfinite(axis_length);
    double ring = fabs((double)wheel->torus_radius), tube = fabs((double)wheel->tube_radius);
    double rounding = 1.0 / 1024 + (fabs(c[0]) + fabs(c[1]) + fabs(c[2])) * 1e-6;

    shape_sphere ring_sphere = {0, 0, 0, wheel->tube_radius, ring_sphere_friction,
        ring_sphere_stiffness, ring_sphere_damping};
    int result = 0;
    for (int k = 0; k < shape->count; k++) {
        const shape_sphere& sphere = shape->spheres[k];
        double d[3] = {(double)sphere.x - c[0], (double)sphere.y - c[1], (double)sphere.z - c[2]};
        double across = tube + fabs((double)sphere.radius);
        double margin = rounding + (ring + across) * 1e-4;
        double limit = ring + across + margin;
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > limit * limit)
            continue;
        if (use_plane &&
            fabs(d[0] * a[0] + d[1] * a[1] + d[2] * a[2]) > (across + margin) * axis_length)
            continue;
        float centre[3] = {sphere.x, sphere.y, sphere.z};
        float on_ring[3];
        closest_point_on_circle(c, a, wheel->torus_radius, centre, on_ring);
        ring_sphere.x = on_ring[0];
        ring_sphere.y = on_ring[1];
        ring_sphere.z = on_ring[2];
        if (!kept) {
            float e[3];
            if (overlap_distance(&ring_sphere, &sphere, e) > 0.0f)
                return 1;
            continue;
        }
        wheel_contact record;
        record.depth = 0.0f;
        if (!collide_spheres(&ring_sphere, wheel->body, &sphere, placed.body, mode, &record))
            continue;
        result = 1;
        if (record.depth > kept->depth)
            copy_contact_fields(&record, kept);
    }
    return result;
}

// A wheel off the ground this tick takes the deepest contact with the shape.
int collide_with_ring(const placed_shape& placed, wheel_contact* wheel, int mode)
{
    wheel_contact kept;
    kept.depth = 0.0f;
    int result = ring_contacts(placed, wheel, mode, &kept);
    if (kept.depth > 0.0f)
        offer_wheel_contact(wheel, kept);
    return result;
}

} // namespace

int collide_spheres(const shape_sphere* a, dBodyID body_a, const shape_sphere* b, dBodyID body_b,
    int mode, wheel_contact* record)
{
    float e[3];
    float d = overlap_distance(a, b, e);
    if (!(d > 0.0f))
        return 0;
    if (!body_a && !body_b)
        return 1;
    float depth = (a->radius + b->radius) - d;
    float ca[3] = {a->x, a->y, a->z};
    float n[3], point[3];
    float inverse = 1.0f / d;
    float along = (a->radius - depth * 0.5f) * inverse;
    for (int i = 0; i < 3; i++) {
        n[i] = e[i] * inverse;
        point[i] = ca[i] + e[i] * along;
    }
    if (record) {
        memcpy(record->contact_point, point, sizeof point);
        point_velocity(body_a, point, record->contact_velocity);
        memcpy(record->normal, n, sizeof n);
        record->depth = depth;
        memset(&record->feedback, 0, sizeof record->feedback);
    }
    if (mode == contact_test_only)
        return 1;
    if (mode == contact_joint_mode) {
        dContact contact = soft_contact(point, n, depth, smaller(a->friction, b->friction),
            smaller(a->stiffness, b->stiffness), smaller(a->damping, b->damping));
        // Body b first: the normal is the way b leaves a.
        add_contact_joint(&contact, body_b, body_a);
        return 1;
    }
    push_apart(a, body_a, b, body_b, point, n, depth);
    return 1;
}

int collide_shapes(collision_shape* shape_a, dBodyID body_a, const float position_a[3],
    const float rotation_a[9], collision_shape* shape_b, dBodyID body_b, const float position_b[3],
    const float rotation_b[9], int mode)
{
    if (!bounds_overlap(shape_a, position_a, shape_b, position_b))
        return 0;
    placed_shape a = place_for_contacts(shape_a, body_a, position_a, rotation_a);
    placed_shape b = place_for_contacts(shape_b, body_b, position_b, rotation_b);
    return collide_sphere_sets(a, b, mode, false);
}

int collide_placed_shapes(const placed_shape& a, const placed_shape& b, int mode)
{
    if (!bounds_overlap(a.shape, a.position, b.shape, b.position))
        return 0;
    return collide_sphere_sets(a, b, mode, false);
}

bool placed_shapes_touch(const placed_shape& a, const placed_shape& b)
{
    return bounds_overlap(a.shape, a.position, b.shape, b.position) &&
        collide_sphere_sets(a, b, contact_test_only, true);
}

int collide_shape_wheel(collision_shape* shape, dBodyID body, const float position[3],
    const float rotation[9], wheel_contact* wheel, int mode)
{
    if (!wheel_in_reach(shape, position, wheel))
        return 0;
    return collide_with_ring(place_for_contacts(shape, body, position, rotation), wheel, mode);
}

int collide_placed_shape_wheel(const placed_shape& shape, wheel_contact* wheel, int mode)
{
    if (!wheel_in_reach(shape.shape, shape.position, wheel))
        return 0;
    return collide_with_ring(shape, wheel, mode);
}

bool placed_shape_touches_wheel(const placed_shape& shape, const wheel_contact* wheel)
{
    return wheel_in_reach(shape.shape, shape.position, wheel) &&
        ring_contacts(shape, wheel, contact_test_only, nullptr);
}

placed_shape place_for_contacts(
    collision_shape* shape, dBodyID body, const float position[3], const float rotation[9])
{
    place_shape(shape, position, rotation);
    placed_shape placed = {shape, body, {position[0], position[1], position[2]}, 0};
    for (int k = 0; k < shape->count; k++) {
        const shape_sphere& sphere = shape->spheres[k];
        double d[3] = {(double)sphere.x - position[0], (double)sphere.y - position[1],
            (double)sphere.z - position[2]};
        double reach = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + fabs((double)sphere.radius);
        if (!isfinite(reach)) {
            placed.reach = INFINITY; // then no sphere is left out
            break;
        }
        if (reach > placed.reach)
            placed.reach = reach;
    }
    return placed;
}
