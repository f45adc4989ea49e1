// The posed rider record: only what the gate detector and the line recorder read of a rider.
#include "tools/kinematic_rider.h"

#include "bike/line_sample.h"
#include "bike/rider_state.h"
#include "platform/growable_array.h"
#include "platform/memory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ode/ode.h>

namespace {

const float half_wheelbase = 2.4f; // feet from the frame's centre to the front axle

} // namespace

rider_state* create_kinematic_rider(int slot)
{
    dInitODE2(0);
    rider_state* rider = static_cast<rider_state*>(xmalloc(sizeof(rider_state)));
    memset(rider, 0, sizeof(*rider));
    dWorldID world = dWorldCreate();
    rider->frame = dBodyCreate(world);
    rider->front_wheel = dBodyCreate(world);
    rider->rear_wheel = dBodyCreate(world);
    init_growable_array(&rider->gate_times, sizeof(int));
    init_growable_array(&rider->segment_samples[0], sizeof(line_sample));
    init_growable_array(&rider->segment_samples[1], sizeof(line_sample));
    init_growable_array(&rider->path, sizeof(line_sample));
    rider->slot = slot;
    rider->traction_limit_tick = -1000000;
    rider->steer_tick = -1000000;
    return rider;
}

void free_kinematic_rider(rider_state* rider)
{
    dWorldID world = dBodyGetWorld(rider->frame);
    free(rider->gate_times.items);
    free(rider->segment_samples[0].items);
    free(rider->segment_samples[1].items);
    free(rider->path.items);
    free(rider);
    dWorldDestroy(world);
}

void pose_kinematic_rider(rider_state* rider, const float position[3], float heading, float lean,
    float speed, bool airborne)
{
    float dx = std::cos(heading), dz = std::sin(heading);
    // The bike faces its -z axis: turn that onto the heading, then lean about it.
    dQuaternion yaw, roll, q;
    dQFromAxisAndAngle(yaw, 0, 1, 0, std::atan2(-dx, -dz));
    dQFromAxisAndAngle(roll, 0, 0, 1, lean);
    dQMultiply0(q, yaw, roll);
    dBodySetPosition(rider->frame, position[0], position[1], position[2]);
    dBodySetQuaternion(rider->frame, q);
    dBodySetLinearVel(rider->frame, speed * dx, 0, speed * dz);
    dBodySetPosition(rider->front_wheel, position[0] + half_wheelbase * dx, position[1],
        position[2] + half_wheelbase * dz);
    dBodySetLinearVel(rider->front_wheel, speed * dx, 0, speed * dz);
    rider->front_contact.depth = rider->rear_contact.depth = airborne ? 0.0f : 0.1f;
}
