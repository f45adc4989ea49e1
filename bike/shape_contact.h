// Contacts between sphere sets: two spheres, two shapes, and a shape against a wheel's ring.
// Used by the rider contacts against track objects and other riders and by the crash handling.
#pragma once
#include <ode/ode.h>

struct shape_sphere;
struct collision_shape;
struct wheel_contact;

// What a contact does.
constexpr int contact_test_only = -1;
constexpr int contact_joint_mode = 0;
// Any other mode value pushes the bodies apart with forces at once.
constexpr int contact_force_mode = 1;

// A wheel takes part as one sphere of its tube radius on the ring point nearest the other sphere.
constexpr float ring_sphere_friction = 1.0f;
constexpr float ring_sphere_stiffness = 25000;
constexpr float ring_sphere_damping = 2500;

// 1 when the spheres overlap; bodies may be null (static). A given record receives the contact
// (point, velocity of body_a there, normal from a toward b, depth, zero feedback) unless both
// bodies are null.
int collide_spheres(const shape_sphere* a, dBodyID body_a, const shape_sphere* b, dBodyID body_b,
    int mode, wheel_contact* record);
// 1 when any sphere pair of the two shapes overlaps; shapes apart by their bounding radii are not
// placed.
int collide_shapes(collision_shape* shape_a, dBodyID body_a, const float position_a[3],
    const float rotation_a[9], collision_shape* shape_b, dBodyID body_b, const float position_b[3],
    const float rotation_b[9], int mode);
// 1 when any sphere of the shape overlaps the wheel. A wheel off the ground this tick takes the
// deepest of these contacts into its contact fields, its normal pointing into the shape.
int collide_shape_wheel(collision_shape* shape, dBodyID body, const float position[3],
    const float rotation[9], wheel_contact* wheel, int mode);

// A shape placed at its body's pose for the contacts of one tick, with the reach of its placed
// spheres (their radii included) about its position.
struct placed_shape {
    collision_shape* shape;
    dBodyID body;
    float position[3];
    double reach;
};
// Places the shape; no body moves during a tick's contact passes, so one placement serves all
// of them.
placed_shape place_for_contacts(
    collision_shape* shape, dBodyID body, const float position[3], const float rotation[9]);
// collide_shapes and collide_shape_wheel for shapes placed at their current pose: the same
// results, nothing placed again.
int collide_placed_shapes(const placed_shape& a, const placed_shape& b, int mode);
int collide_placed_shape_wheel(const placed_shape& shape, wheel_contact* wheel, int mode);
// Whether those two would report a contact, found without computing or changing anything, so
// that any thread may ask.
bool placed_shapes_touch(const placed_shape& a, const placed_shape& b);
bool placed_shape_touches_wheel(const placed_shape& shape, const wheel_contact* wheel);
