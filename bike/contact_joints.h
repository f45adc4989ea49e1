// What every contact of one world step shares: the soft surface made from a spring and a damping
// constant, the joints in contact_joint_group, and shapes placed at their body's pose. Used by
// the terrain, shape and rider contacts.
#pragma once
#include <ode/ode.h>

struct collision_shape;

// A body's pose in single precision: position, and its rotation as three rows of three.
struct body_pose {
    float position[3];
    float rotation[9];
};

body_pose get_body_pose(dBodyID body);

// Soft ERP and CFM of the contact from spring constant kp and damping kd over one tick.
void set_contact_softness(dContact* contact, float kp, float kd);

// A contact joint for the next world step only, body_1 pushed along the normal; null, and no
// joint, when a value of the contact is not finite.
dJointID add_contact_joint(const dContact* contact, dBodyID body_1, dBodyID body_2);

// Every sphere centre of a private copy becomes rotation x (its master's centre) + position.
// A shape without a master is left where it is.
void place_shape(collision_shape* shape, const float position[3], const float rotation[9]);
