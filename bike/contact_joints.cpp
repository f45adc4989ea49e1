// Contact softness, one-step contact joints and shape placement.
#include "bike/contact_joints.h"

#include <math.h>
#include <string.h>

#include "bike/physics_world.h"
#include "bike/rider_state.h"
#include "terrain/collision_shape.h"
#include "terrain/tick_length.h"

// Builds soft contacts and applies what they do to the world, either at once or later. Each change
// function looks at this thread's deferring pointer: null means the change is made immediately,
// otherwise its arguments are appended to the list. A worker sets a list, makes its contact calls
// and sets null again; make_deferred_changes then replays the list. The records hold raw pointers
// to bodies, joints, feedback, stamps and wheels, so all of these must outlive the replay.
body_pose get_body_pose(dBodyID body)
{
    body_pose pose;
    const dReal* p = dBodyGetPosition(body);
    const dReal* r = dBodyGetRotation(body); // three rows of four
    for (int i = 0; i < 3; i++) {
        pose.position[i] = (float)p[i];
        for (int j = 0; j < 3; j++)
            pose.rotation[i * 3 + j] = (float)r[i * 4 + j];
    }
    return pose;
}

void set_contact_softness(dContact* contact, float kp, float kd)
{
    float h = (float)tick_length;
    // If h were 0.01, kp 1000 and kd 10, hkp would be 10, giving an ERP of 10 / 20 = 0.5 and a CFM
    // of 1 / 20 = 0.05. With kp and kd both 0 the results are not finite, and add_contact_joint
    // drops such a contact.
    float hkp = h * kp;
    contact->surface.soft_erp = hkp / (hkp + kd);
    contact->surface.soft_cfm = 1.0f / (hkp + kd);
}

dContact soft_contact(
    const float point[3], const float normal[3], float depth, float mu, float kp, float kd)
{
    dContact contact;
    // Fields not set below must be zero, not stack garbage: add_contact_joint also tests fdir1,
    // which this contact never fills.
    memset(&contact, 0, sizeof contact);
    // Without the two soft flags ODE would ignore soft_erp and soft_cfm and use the world's
    // values. Approx1 makes mu a coefficient scaled by the normal force instead of a fixed force
    // limit.
    contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = mu;
    set_contact_softness(&contact, kp, kd);
    for (int i = 0; i < 3; i++) {
        contact.geom.pos[i] = point[i];
        contact.geom.normal[i] = normal[i];
    }
    contact.geom.depth = depth;
    return contact;
}

namespace {

// One pointer per thread, null at thread start, so a worker can defer while another thread changes
// the world directly.
thread_local deferred_changes* deferring = nullptr;

bool finite3(const dReal* v) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

void take_wheel_contact(wheel_contact* wheel, const float fields[10])
{
    // The first offer with a nonzero depth wins. For deferred offers this test runs at replay, so
    // list order decides, not the wheel's state when the offer was made.
    if (wheel->depth != 0.0f)
        return;
    memcpy(wheel->contact_point, fields, sizeof wheel->contact_point);
    memcpy(wheel->contact_velocity, fields + 3, sizeof wheel->contact_velocity);
    memcpy(wheel->normal, fields + 6, sizeof wheel->normal);
    wheel->depth = fields[9];
    memset(&wheel->feedback, 0, sizeof wheel->feedback);
}

deferred_change* new_change(deferred_change::kind_t kind)
{
    // The returned pointer holds only until the next append, which may move the vector's storage,
    // so callers fill the record at once.
    deferring->emplace_back();
    deferred_change* change = &deferring->back();
    change->kind = kind;
    return change;
}

void make_change(const deferred_change& c)
{
    switch (c.kind) {
    case deferred_change::contact_joint: {
        // ODE copies the contact into the joint, so the record may be cleared afterwards. The
        // feedback struct is kept by address and must last through the world step.
        dJointID joint = dJointCreateContact(physics_world, contact_joint_group, &c.contact);
        dJointAttach(joint, c.body_1, c.body_2);
        if (c.feedback)
            dJointSetFeedback(joint, c.feedback);
        break;
    }
    case deferred_change::body_force:
        dBodyAddForce(c.body_1, c.force[0], c.force[1], c.force[2]);
        break;
    case deferred_change::body_force_at:
        dBodyAddForceAtPos(
            c.body_1, c.force[0], c.force[1], c.force[2], c.point[0], c.point[1], c.point[2]);
        break;
    case deferred_change::joint_attach:
        dJointAttach(c.joint, c.body_1, c.body_2);
        break;
    case deferred_change::hit_tick:
        *c.stamp = c.tick;
        break;
    case deferred_change::wheel_offer:
        take_wheel_contact(c.wheel, c.wheel_fields);
        break;
    }
}

} // namespace

void add_contact_joint(
    const dContact* contact, dBodyID body_1, dBodyID body_2, dJointFeedback* feedback)
{
    // A body that has gone non-finite must not carry its values into the world step.
    const dSurfaceParameters& s = contact->surface;
    // The test comes before the deferring branch, so a refused contact never enters a list. An
    // infinite mu is refused as well.
    if (!(isfinite(s.mu) && isfinite(s.soft_erp) && isfinite(s.soft_cfm) &&
            finite3(contact->geom.pos) && finite3(contact->geom.normal) &&
            isfinite(contact->geom.depth) && finite3(contact->fdir1)))
        return;
    if (!deferring) {
        dJointID joint = dJointCreateContact(physics_world, contact_joint_group, contact);
        dJointAttach(joint, body_1, body_2);
        if (feedback)
            dJointSetFeedback(joint, feedback);
        return;
    }
    deferred_change* c = new_change(deferred_change::contact_joint);
    // The contact is copied by value, so the caller's may be a local variable.
    c->contact = *contact;
    c->body_1 = body_1;
    c->body_2 = body_2;
    c->feedback = feedback;
}

void add_body_force(dBodyID body, dReal x, dReal y, dReal z)
{
    if (!deferring) {
        dBodyAddForce(body, x, y, z);
        return;
    }
    deferred_change* c = new_change(deferred_change::body_force);
    c->body_1 = body;
    c->force[0] = x;
    c->force[1] = y;
    c->force[2] = z;
}

void add_body_force_at(dBodyID body, const dReal force[3], const dReal point[3])
{
    if (!deferring) {
        dBodyAddForceAtPos(body, force[0], force[1], force[2], point[0], point[1], point[2]);
        return;
    }
    deferred_change* c = new_change(deferred_change::body_force_at);
    c->body_1 = body;
    for (int i = 0; i < 3; i++) {
        c->force[i] = force[i];
        c->point[i] = point[i];
    }
}

void attach_joint(dJointID joint, dBodyID body_1, dBodyID body_2)
{
    if (!deferring) {
        dJointAttach(joint, body_1, body_2);
        return;
    }
    deferred_change* c = new_change(deferred_change::joint_attach);
    c->joint = joint;
    c->body_1 = body_1;
    c->body_2 = body_2;
}

void store_hit_tick(int* stamp, int tick)
{
    if (!deferring) {
        *stamp = tick;
        return;
    }
    // Of several stamps for one object, the last in the list remains, unlike wheel offers, where
    // the first does.
    deferred_change* c = new_change(deferred_change::hit_tick);
    c->stamp = stamp;
    c->tick = tick;
}

void offer_wheel_contact(wheel_contact* wheel, const wheel_contact& contact)
{
    // Packing before the branch gives both paths the same ten values; the offered record's own
    // feedback is not passed on.
    float fields[10];
    memcpy(fields, contact.contact_point, 3 * sizeof(float));
    memcpy(fields + 3, contact.contact_velocity, 3 * sizeof(float));
    memcpy(fields + 6, contact.normal, 3 * sizeof(float));
    fields[9] = contact.depth;
    if (!deferring) {
        take_wheel_contact(wheel, fields);
        return;
    }
    deferred_change* c = new_change(deferred_change::wheel_offer);
    c->wheel = wheel;
    memcpy(c->wheel_fields, fields, sizeof fields);
}

// The list is borrowed, not owned, and must exist until another pointer or null is set.
void defer_changes_into(deferred_changes* changes) { deferring = changes; }

void make_deferred_changes(deferred_changes* changes)
{
    // make_change calls ODE directly and never the deferring functions, so the loop cannot append
    // to the list it is walking.
    for (const deferred_change& change : *changes)
        make_change(change);
    changes->clear();
}

void place_shape(collision_shape* shape, const float position[3], const float rotation[9])
{
    const collision_shape* master = shape->master;
    if (!master)
        return;
    // The smaller count keeps both arrays in bounds; any further spheres of the copy stay where
    // they were.
    int count = shape->count < master->count ? shape->count : master->count;
    const float* r = rotation;
    for (int k = 0; k < count; k++) {
        const shape_sphere& m = master->spheres[k];
        shape_sphere& s = shape->spheres[k];
        // Starting from the master's centre each time keeps rounding from building up over ticks.
        // With rows (0,-1,0), (1,0,0), (0,0,1) and position (10,0,0), a master centre (1,0,0)
        // lands at (10,1,0).
        s.x = r[0] * m.x + r[1] * m.y + r[2] * m.z + position[0];
        s.y = r[3] * m.x + r[4] * m.y + r[5] * m.z + position[1];
        s.z = r[6] * m.x + r[7] * m.y + r[8] * m.z + position[2];
    }
}
