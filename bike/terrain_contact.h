// Contacts of wheels and sphere shapes with the terrain's height field, read as two triangles
// per height cell. The rider contact pass makes joints with them, the wheel effects and the
// attitude control only ask. Every joint lives in contact_joint_group for one world step.
#pragma once
#include <ode/ode.h>

struct terrain_data;
struct wheel_contact;
struct collision_shape;

// The first contact found from the middle cell outward. Outputs are left alone on no contact.
int wheel_terrain_contact(const terrain_data* terrain, const wheel_contact* wheel, float point[3],
    float normal[3], float* depth);
// The deepest contact under the wheel, edges and corners included.
int deepest_wheel_terrain_contact(const terrain_data* terrain, const wheel_contact* wheel,
    float point[3], float normal[3], float* depth);
// Fills the wheel's contact fields, makes its ground joint with friction scaled by
// friction_factor and applies the rolling resistance. 0 with the depth set to 0 when the wheel
// is off the ground.
int add_wheel_terrain_contact(
    const terrain_data* terrain, wheel_contact* wheel, float friction_factor);
// The deepest contact of one sphere.
int sphere_terrain_contact(const terrain_data* terrain, const float centre[3], float radius,
    float point[3], float normal[3], float* depth);
// Places the shape at the pose and makes a joint for each sphere that touches, on body unless
// it is null.
int collide_shape_terrain(collision_shape* shape, dBodyID body, const float position[3],
    const float rotation[9], const terrain_data* terrain);
