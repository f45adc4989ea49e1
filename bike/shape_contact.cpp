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
    to->feedback = from->feedback;
}

} // namespace

int collide_spheres(const shape_sphere* a, dBodyID body_a, const shape_sphere* b, dBodyID body_b,
    int mode, wheel_contact* record)
{
    float e[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
    float rs = a->radius + b->radius;
    float ee = dot3(e, e);
    if (!(ee < rs * rs))
        return 0; // touching spheres do not collide; NaN neither
    float d = sqrtf(ee);
    if (!(d > 0.0f))
        return 0; // one centre gives no direction to push along
    if (!body_a && !body_b)
        return 1;
    float depth = rs - d;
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
        dContact contact;
        memset(&contact, 0, sizeof contact);
        contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        contact.surface.mu = smaller(a->friction, b->friction);
        set_contact_softness(
            &contact, smaller(a->stiffness, b->stiffness), smaller(a->damping, b->damping));
        for (int i = 0; i < 3; i++) {
            contact.geom.pos[i] = point[i];
            contact.geom.normal[i] = n[i];
        }
        contact.geom.depth = depth;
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
    float e[3] = {position_b[0] - position_a[0], position_b[1] - position_a[1],
        position_b[2] - position_a[2]};
    float reach = shape_a->radius + shape_b->radius;
    if (!(dot3(e, e) < reach * reach))
        return 0;
    place_shape(shape_a, position_a, rotation_a);
    place_shape(shape_b, position_b, rotation_b);
    int result = 0;
    for (int i = 0; i < shape_a->count; i++)
        for (int j = 0; j < shape_b->count; j++)
            result |= collide_spheres(
                &shape_a->spheres[i], body_a, &shape_b->spheres[j], body_b, mode, nullptr);
    return result;
}

int collide_shape_wheel(collision_shape* shape, dBodyID body, const float position[3],
    const float rotation[9], wheel_contact* wheel, int mode)
{
    const dReal* p = dBodyGetPosition(wheel->body);
    float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
    float e[3] = {c[0] - position[0], c[1] - position[1], c[2] - position[2]};
    float reach = wheel->tube_radius + wheel->torus_radius + shape->radius;
    if (!(dot3(e, e) < reach * reach))
        return 0;
    dVector3 axle_point;
    dBodyGetRelPointPos(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], axle_point);
    float a[3] = {
        (float)axle_point[0] - c[0], (float)axle_point[1] - c[1], (float)axle_point[2] - c[2]};
    place_shape(shape, position, rotation);

    shape_sphere ring = {0, 0, 0, wheel->tube_radius, ring_sphere_friction, ring_sphere_stiffness,
        ring_sphere_damping};
    wheel_contact kept;
    kept.depth = 0.0f;
    int result = 0;
    for (int k = 0; k < shape->count; k++) {
        const shape_sphere& sphere = shape->spheres[k];
        float centre[3] = {sphere.x, sphere.y, sphere.z};
        float on_ring[3];
        closest_point_on_circle(c, a, wheel->torus_radius, centre, on_ring);
        ring.x = on_ring[0];
        ring.y = on_ring[1];
        ring.z = on_ring[2];
        wheel_contact record;
        record.depth = 0.0f;
        if (!collide_spheres(&ring, wheel->body, &sphere, body, mode, &record))
            continue;
        result = 1;
        if (record.depth > kept.depth)
            copy_contact_fields(&record, &kept);
    }
    if (kept.depth > 0.0f && wheel->depth == 0.0f)
        copy_contact_fields(&kept, wheel);
    return result;
}
