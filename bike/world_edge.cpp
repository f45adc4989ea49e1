// The wall along the terrain's four sides: the spheres of a rider's body shapes and the rings of
// its wheels against four upright planes, x = 0, x = W, z = 0 and z = W.
#include "bike/world_edge.h"

#include <math.h>

#include "bike/contact_joints.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state.h"
#include "bike/shape_contact.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

namespace {

constexpr int side_count = 4;
// The way into the world from each side: x = 0, x = W, z = 0, z = W.
const float side_normals[side_count][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

// How far (x, z) lies inside the world from a side; below 0 beyond it.
float inside(int side, float x, float z, float world)
{
    switch (side) {
    case 0:
        return x;
    case 1:
        return world - x;
    case 2:
        return z;
    default:
        return world - z;
    }
}

float nearest_side(float x, float z, float world)
{
    return fminf(fminf(x, world - x), fminf(z, world - z));
}

// How far the side comes nearer a point moving at v within the coming tick.
float closing(int side, const float v[3])
{
    float along = v[0] * side_normals[side][0] + v[2] * side_normals[side][2];
    return along < 0.0f ? -along * float(tick_length) : 0.0f;
}

// The wall takes the surface of the part that meets it, as a track object's spheres do theirs.
void add_wall_joint(dBodyID body, const float point[3], int side, float depth, float friction,
    float stiffness, float damping)
{
    dContact contact = soft_contact(point, side_normals[side], depth, friction, stiffness, damping);
    add_contact_joint(&contact, body, nullptr);
}

// Whether any sphere of the shape reached the wall.
bool shape_at_edge(collision_shape* shape, dBodyID body, float world)
{
    if (!shape || !body)
        return false;
    body_pose pose = get_body_pose(body);
    // Further from every side than the shape reaches within the tick, nothing of it can touch
    // the wall.
    const dReal* v = dBodyGetLinearVel(body);
    const dReal* w = dBodyGetAngularVel(body);
    float radius = fabsf(shape->radius);
    float moving = float(
        sqrt(v[0] * v[0] + v[2] * v[2]) + sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) * radius);
    if (nearest_side(pose.position[0], pose.position[2], world) >
        radius + moving * float(tick_length))
        return false;
    place_shape(shape, pose.position, pose.rotation);
    bool touched = false;
    for (int k = 0; k < shape->count; k++) {
        const shape_sphere& sphere = shape->spheres[k];
        dVector3 velocity;
        dBodyGetPointVel(body, sphere.x, sphere.y, sphere.z, velocity);
        const float v[3] = {(float)velocity[0], (float)velocity[1], (float)velocity[2]};
        for (int side = 0; side < side_count; side++) {
            // A sphere that reaches the wall within the tick meets it now: as fast as a bike
            // goes, it would be past its own radius into the wall before the next tick's test.
            // Short of the wall the depth is 0 or below, and the joint only stops it closing.
            float depth = sphere.radius - inside(side, sphere.x, sphere.z, world);
            if (!(depth + closing(side, v) > 0.0f))
                continue;
            const float* n = side_normals[side];
            const float point[3] = {
                sphere.x - sphere.radius * n[0], sphere.y, sphere.z - sphere.radius * n[2]};
            add_wall_joint(
                body, point, side, depth, sphere.friction, sphere.stiffness, sphere.damping);
            touched = true;
        }
    }
    return touched;
}

// A wheel meets the wall as it meets a track object: with the sphere of its tube at the ring's
// point nearest the side.
void wheel_at_edge(const wheel_contact* wheel, float world)
{
    if (!wheel->body)
        return;
    const dReal* p = dBodyGetPosition(wheel->body);
    float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
    float ring = fabsf(wheel->torus_radius), tube = fabsf(wheel->tube_radius);
    const dReal* velocity = dBodyGetLinearVel(wheel->body);
    const float v[3] = {(float)velocity[0], (float)velocity[1], (float)velocity[2]};
    float reach = ring + tube + sqrtf(v[0] * v[0] + v[2] * v[2]) * float(tick_length);
    if (nearest_side(c[0], c[2], world) > reach)
        return;
    dVector3 axle;
    dBodyVectorToWorld(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], axle);
    float a[3] = {(float)axle[0], (float)axle[1], (float)axle[2]};
    float length = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(length > 0.0f))
        return;
    for (float& v : a)
        v /= length;
    for (int side = 0; side < side_count; side++) {
        const float* n = side_normals[side];
        // Out of the world within the wheel's plane: -n less its part along the axle. A ring
        // parallel to the side has every point as far from it as the centre.
        float along = a[0] * n[0] + a[2] * n[2];
        float out[3] = {-n[0] + a[0] * along, a[1] * along, -n[2] + a[2] * along};
        float out_length = sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        float low[3] = {c[0], c[1], c[2]};
        if (out_length > 1e-6f)
            for (int i = 0; i < 3; i++)
                low[i] += ring * out[i] / out_length;
        // Spinning or not, the ring's point nearest the side closes on it as the centre does.
        float depth = tube - inside(side, low[0], low[2], world);
        if (!(depth + closing(side, v) > 0.0f))
            continue;
        const float point[3] = {low[0] - tube * n[0], low[1], low[2] - tube * n[2]};
        add_wall_joint(wheel->body, point, side, depth, ring_sphere_friction, ring_sphere_stiffness,
            ring_sphere_damping);
    }
}

} // namespace

void collide_rider_world_edge(rider_state* rider)
{
    const terrain_data* terrain = active_terrain;
    if (!terrain || !(terrain->world_size > 0.0f))
        return;
    float world = terrain->world_size;
    wheel_at_edge(&rider->front_contact, world);
    wheel_at_edge(&rider->rear_contact, world);
    shape_at_edge(rider->frame_shape, rider->frame, world);
    shape_at_edge(rider->fork_upper_shape, rider->fork_upper, world);
    shape_at_edge(rider->fork_lower_shape, rider->fork_lower, world);
    shape_at_edge(rider->swingarm_shape, rider->swingarm, world);
    // A hard hit of the rider on the wall bails, as on a track object.
    const dReal* v = dBodyGetLinearVel(rider->rider);
    float speed_squared = float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (shape_at_edge(rider->rider_shape, rider->rider, world) && rider->bail_timer == 0 &&
        speed_squared > object_bail_speed_squared && rider->contact_counter >= 0.0f)
        start_bail(rider);
}
