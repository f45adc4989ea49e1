// Contact softness, one-step contact joints and shape placement.
#include "bike/contact_joints.h"

#include <math.h>

#include "bike/collision_shape.h"
#include "race/game_state.h"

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
    float hkp = h * kp;
    contact->surface.soft_erp = hkp / (hkp + kd);
    contact->surface.soft_cfm = 1.0f / (hkp + kd);
}

namespace {

bool finite3(const dReal* v) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

} // namespace

dJointID add_contact_joint(const dContact* contact, dBodyID body_1, dBodyID body_2)
{
    // A body that has gone non-finite must not carry its values into the world step.
    const dSurfaceParameters& s = contact->surface;
    if (!(isfinite(s.mu) && isfinite(s.soft_erp) && isfinite(s.soft_cfm) &&
            finite3(contact->geom.pos) && finite3(contact->geom.normal) &&
            isfinite(contact->geom.depth) && finite3(contact->fdir1)))
        return nullptr;
    dJointID joint = dJointCreateContact(physics_world, contact_joint_group, contact);
    dJointAttach(joint, body_1, body_2);
    return joint;
}

void place_shape(collision_shape* shape, const float position[3], const float rotation[9])
{
    const collision_shape* master = shape->master;
    if (!master)
        return;
    int count = shape->count < master->count ? shape->count : master->count;
    const float* r = rotation;
    for (int k = 0; k < count; k++) {
        const shape_sphere& m = master->spheres[k];
        shape_sphere& s = shape->spheres[k];
        s.x = r[0] * m.x + r[1] * m.y + r[2] * m.z + position[0];
        s.y = r[3] * m.x + r[4] * m.y + r[5] * m.z + position[1];
        s.z = r[6] * m.x + r[7] * m.y + r[8] * m.z + position[2];
    }
}
