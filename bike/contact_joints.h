// What every contact of one world step shares: the soft surface made from a spring and a damping
// constant, the joints in contact_joint_group, and shapes placed at their body's pose. Used by
// the terrain, shape and rider contacts.
#pragma once
#include <ode/ode.h>

#include <vector>

struct collision_shape;
struct wheel_contact;

// A body's pose in single precision: position, and its rotation as three rows of three.
struct body_pose {
    float position[3];
    float rotation[9];
};

body_pose get_body_pose(dBodyID body);

// Soft ERP and CFM of the contact from spring constant kp and damping kd over one tick.
void set_contact_softness(dContact* contact, float kp, float kd);
// A contact at point, pushing along normal from depth deep, with friction mu in every direction
// across it and the soft surface of kp and kd.
dContact soft_contact(
    const float point[3], const float normal[3], float depth, float mu, float kp, float kd);

// A contact joint for the next world step only, body_1 pushed along the normal, its forces
// written into feedback when given; no joint when a value of the contact is not finite.
void add_contact_joint(
    const dContact* contact, dBodyID body_1, dBodyID body_2, dJointFeedback* feedback = nullptr);
// What the contacts change besides joints: a force on a body, at its centre or at a point, a
// joint attached to other bodies (null ones detach it), an object's hit stamp.
void add_body_force(dBodyID body, dReal x, dReal y, dReal z);
void add_body_force_at(dBodyID body, const dReal force[3], const dReal point[3]);
void attach_joint(dJointID joint, dBodyID body_1, dBodyID body_2);
void store_hit_tick(int* stamp, int tick);
// A wheel without ground contact this tick (depth 0) takes the contact fields of the given
// record, with zero feedback; a wheel on the ground keeps its own.
void offer_wheel_contact(wheel_contact* wheel, const wheel_contact& contact);

// One rider's contact changes as a worker thread made them, to be made on the game thread in
// the same order, so that joints, bodies' joint lists and force sums come out as from one thread.
struct deferred_change {
    enum kind_t {
        contact_joint,
        body_force,
        body_force_at,
        joint_attach,
        hit_tick,
        wheel_offer
    } kind;
    dContact contact;
    dBodyID body_1, body_2;
    dJointID joint;
    dJointFeedback* feedback;
    dReal force[3], point[3];
    int* stamp;
    int tick;
    wheel_contact* wheel;
    float wheel_fields[10]; // point, velocity, normal, depth
};
using deferred_changes = std::vector<deferred_change>;

// While a list is set on this thread, the calls above append to it instead of changing the world.
void defer_changes_into(deferred_changes* changes);
// Makes every change of the list in order on the calling thread, then empties it.
void make_deferred_changes(deferred_changes* changes);

// Every sphere centre of a private copy becomes rotation x (its master's centre) + position.
// A shape without a master is left where it is.
void place_shape(collision_shape* shape, const float position[3], const float rotation[9]);
