// Per-tick rider contacts: terrain, track objects, rider pairs, bails and ramming marks.
#include "bike/rider_contacts.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bike/contact_joints.h"
#include "bike/limb_posing.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/shape_contact.h"
#include "bike/terrain_contact.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"

namespace {

const float pi = 3.14159265358979f;

// Arcade physics takes up to this share of the wheels' grip as the bike leans to 45 degrees.
const float arcade_grip_loss = 0.375f;

// Squared speeds (ft/s) above which a touch of the rider shape bails.
const float ground_bail_speed_squared = 25;
const float object_bail_speed_squared = 400;

// Ramming: counters and the speeds (ft/s) that earn them.
const float head_on_counter = 192;
const float ramming_counter = 256;
const float ramming_speed = 10;
const float rammed_speed = 5;

// The tether's spring and damping.
const float tether_kp = 5000;
const float tether_kd = 500;

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float squared_speed(dBodyID body)
{
    const dReal* v = dBodyGetLinearVel(body);
    float x = (float)v[0], y = (float)v[1], z = (float)v[2];
    return x * x + y * y + z * z;
}

float frame_speed(const rider_state* rider) { return sqrtf(squared_speed(rider->frame)); }

int shape_on_ground(collision_shape* shape, dBodyID body, const terrain_data* terrain)
{
    body_pose pose = get_body_pose(body);
    return collide_shape_terrain(shape, body, pose.position, pose.rotation, terrain);
}

int shape_against(collision_shape* shape, dBodyID body, collision_shape* other, dBodyID other_body,
    const float position[3], const float rotation[9], int mode)
{
    body_pose pose = get_body_pose(body);
    return collide_shapes(
        shape, body, pose.position, pose.rotation, other, other_body, position, rotation, mode);
}

// A rider that rides into another earns a counter, if the other was not already down or slow.
void mark_ramming(rider_state* rammer, const rider_state* rammed)
{
    if (rammed->bail_timer > 0 || frame_speed(rammed) < rammed_speed)
        return;
    if (frame_speed(rammer) >= ramming_speed && rammer->contact_counter < ramming_counter)
        rammer->contact_counter = ramming_counter;
}

void note_rider_contact(rider_state* rider)
{
    rider->last_contact_tick = race_tick;
    memset(rider->recent_lines, 0, sizeof rider->recent_lines);
    if (rider->first_contact_tick == -1)
        rider->first_contact_tick = race_tick;
}

// A sphere about a rider holding every bounding sphere that the pair tests' own reach tests
// use: each part shape about its body, each wheel's torus about the wheel body. Radii are taken
// as magnitudes, so the sphere covers whatever reach the tests compute from them.
struct rider_bound {
    double centre[3];
    double radius;
    bool usable; // false when any value is not finite: such a pair is always tested
};

void add_to_bound(rider_bound* bound, dBodyID body, float radius)
{
    // The same single-precision position the pair tests measure from.
    const dReal* p = dBodyGetPosition(body);
    double d[3];
    for (int i = 0; i < 3; i++)
        d[i] = (double)(float)p[i] - bound->centre[i];
    double reach = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + fabs((double)radius);
    if (!isfinite(reach))
        bound->usable = false;
    else if (reach > bound->radius)
        bound->radius = reach;
}

rider_bound get_rider_bound(const rider_state* rider)
{
    rider_bound bound;
    const dReal* p = dBodyGetPosition(rider->frame);
    for (int i = 0; i < 3; i++)
        bound.centre[i] = (double)(float)p[i];
    bound.radius = 0;
    bound.usable =
        isfinite(bound.centre[0]) && isfinite(bound.centre[1]) && isfinite(bound.centre[2]);
    const wheel_contact* wheels[] = {&rider->front_contact, &rider->rear_contact};
    for (const wheel_contact* wheel : wheels)
        if (wheel->body)
            add_to_bound(
                &bound, wheel->body, fabsf(wheel->tube_radius) + fabsf(wheel->torus_radius));
    struct {
        const collision_shape* shape;
        dBodyID body;
    } parts[] = {
        {rider->front_wheel_shape, rider->front_wheel},
        {rider->rear_wheel_shape, rider->rear_wheel},
        {rider->frame_shape, rider->frame},
        {rider->fork_upper_shape, rider->fork_upper},
        {rider->fork_lower_shape, rider->fork_lower},
        {rider->swingarm_shape, rider->swingarm},
        {rider->rider_shape, rider->rider},
    };
    for (auto& part : parts)
        if (part.shape)
            add_to_bound(&bound, part.body, part.shape->radius);
    return bound;
}

// True only when no reach test of collide_riders can pass for the two riders: then the pair
// would place no shape, touch nothing and change nothing. The margin is far above the
// single-precision rounding of those tests' squared distances and reaches.
bool spheres_apart(const double a[3], double radius_a, const double b[3], double radius_b)
{
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double reach = radius_a + radius_b;
    reach += 1.0 / 1024 + reach * 1e-4;
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > reach * reach;
}

bool riders_apart(const rider_bound* a, const rider_bound* b)
{
    if (!a->usable || !b->usable)
        return false;
    return spheres_apart(a->centre, a->radius, b->centre, b->radius);
}

// The reach of each part as collide_riders measures it: as the first rider, the part shapes
// about their bodies; as the second, the wheels' rings and the shapes but the wheels'.
struct part_reach {
    double centre[3];
    double radius;
};

struct rider_reach {
    rider_bound bound;
    int first_count, second_count;
    part_reach first[7], second[7];
};

part_reach reach_of(dBodyID body, float radius)
{
    const dReal* p = dBodyGetPosition(body);
    return {{(double)(float)p[0], (double)(float)p[1], (double)(float)p[2]}, fabs((double)radius)};
}

void get_rider_reach(const rider_state* rider, rider_reach* out)
{
    out->bound = get_rider_bound(rider);
    out->first_count = out->second_count = 0;
    struct {
        const collision_shape* shape;
        dBodyID body;
        bool as_second;
    } parts[] = {
        {rider->front_wheel_shape, rider->front_wheel, false},
        {rider->rear_wheel_shape, rider->rear_wheel, false},
        {rider->frame_shape, rider->frame, true},
        {rider->fork_upper_shape, rider->fork_upper, true},
        {rider->fork_lower_shape, rider->fork_lower, true},
        {rider->swingarm_shape, rider->swingarm, true},
        {rider->rider_shape, rider->rider, true},
    };
    for (auto& part : parts) {
        if (!part.shape)
            continue;
        part_reach reach = reach_of(part.body, part.shape->radius);
        out->first[out->first_count++] = reach;
        if (part.as_second)
            out->second[out->second_count++] = reach;
    }
    const wheel_contact* wheels[] = {&rider->front_contact, &rider->rear_contact};
    for (const wheel_contact* wheel : wheels)
        if (wheel->body)
            out->second[out->second_count++] =
                reach_of(wheel->body, fabsf(wheel->tube_radius) + fabsf(wheel->torus_radius));
}

// False only when collide_riders(a, b) cannot touch: no part of a reaches a part of b.
bool parts_may_touch(const rider_reach* a, const rider_reach* b)
{
    if (!a->bound.usable || !b->bound.usable)
        return true;
    if (riders_apart(&a->bound, &b->bound))
        return false;
    for (int i = 0; i < a->first_count; i++)
        for (int j = 0; j < b->second_count; j++)
            if (!spheres_apart(a->first[i].centre, a->first[i].radius, b->second[j].centre,
                    b->second[j].radius))
                return true;
    return false;
}

// The pair pass's records, kept from tick to tick: each rider's reach and, per rider of the
// list, the later riders that it may touch.
std::vector<rider_reach> pair_reach;
std::vector<std::vector<int>> near_riders;

} // namespace

void start_bail(rider_state* rider)
{
    attach_joint(rider->rider_joint, nullptr, nullptr);
    compute_limb_targets(
        rider, rider->crash_points[0].position, nullptr, rider->crash_points[1].position, nullptr);
    for (crash_point& point : rider->crash_points) {
        dVector3 v;
        dBodyGetPointVel(rider->rider, point.position[0], point.position[1], point.position[2], v);
        for (int i = 0; i < 3; i++)
            point.velocity[i] = (float)v[i];
    }
    int index = rider->bail_count < 0
        ? 0
        : (rider->bail_count > knockout_table_size - 1 ? knockout_table_size - 1
                                                       : rider->bail_count);
    // The server's extra ticks can neither shorten a bail nor overflow its timer.
    int extra = knockout_ticks[index] > 0 ? knockout_ticks[index] : 0;
    rider->bail_timer = extra > INT_MAX - bail_ticks ? INT_MAX : bail_ticks + extra;
    if (rider->bail_count < INT_MAX)
        rider->bail_count += 1;
}

int collide_rider_terrain(rider_state* rider)
{
    const terrain_data* terrain = active_terrain;
    float factor = 1.0f;
    if (rider->options2 & option2_arcade_physics) {
        float t = body_tilt_angle(rider->frame) / pi;
        factor = 1.0f - arcade_grip_loss * clamp(4.0f * fabsf(t), 0.0f, 1.0f);
    }
    int wheels = add_wheel_terrain_contact(terrain, &rider->front_contact, factor);
    wheels |= add_wheel_terrain_contact(terrain, &rider->rear_contact, factor);
    if (rider->frame_shape)
        wheels |= shape_on_ground(rider->frame_shape, rider->frame, terrain);

    int body = 0;
    if (rider->fork_upper_shape)
        body |= shape_on_ground(rider->fork_upper_shape, rider->fork_upper, terrain);
    if (rider->fork_lower_shape)
        body |= shape_on_ground(rider->fork_lower_shape, rider->fork_lower, terrain);
    if (rider->swingarm_shape)
        body |= shape_on_ground(rider->swingarm_shape, rider->swingarm, terrain);
    if (rider->rider_shape && shape_on_ground(rider->rider_shape, rider->rider, terrain)) {
        body |= 1;
        // World y of the rider's own y axis: below 0 the rider is upside down.
        float up_y = (float)dBodyGetRotation(rider->rider)[5];
        if (up_y < 0.0f && squared_speed(rider->rider) > ground_bail_speed_squared &&
            rider->bail_timer <= 0 && rider->contact_counter >= 0.0f)
            start_bail(rider);
    }
    if (body && rider->mishap == 0)
        rider->mishap = 1;
    return wheels | body;
}

int skip_rider_contacts(rider_state* rider)
{
    (void)rider;
    return 0;
}

int contact_rider_pair_parts(rider_state* rider, collision_shape* other, dBodyID other_body,
    const float position[3], const float rotation[9], int mode, int front_test_only)
{
    int front_mode = front_test_only ? contact_test_only : mode;
    int mask = 0;
    if (rider->front_contact.body &&
        collide_shape_wheel(
            other, other_body, position, rotation, &rider->front_contact, front_mode))
        mask |= part_front_wheel;
    if (rider->rear_contact.body &&
        collide_shape_wheel(other, other_body, position, rotation, &rider->rear_contact, mode))
        mask |= part_rear_wheel;
    struct {
        collision_shape* shape;
        dBodyID body;
        int mode;
        int bit;
    } parts[] = {
        {rider->frame_shape, rider->frame, mode, part_frame},
        {rider->fork_upper_shape, rider->fork_upper, front_mode, part_fork_upper},
        {rider->fork_lower_shape, rider->fork_lower, front_mode, part_fork_lower},
        {rider->swingarm_shape, rider->swingarm, mode, part_swingarm},
        {rider->rider_shape, rider->rider, mode, part_rider},
    };
    for (auto& part : parts)
        if (part.shape &&
            shape_against(part.shape, part.body, other, other_body, position, rotation, part.mode))
            mask |= part.bit;
    return mask;
}

int check_object_bail(rider_state* rider, collision_shape* object, dBodyID object_body,
    const float position[3], const float rotation[9])
{
    int mask = contact_rider_pair_parts(
        rider, object, object_body, position, rotation, contact_joint_mode, 0);
    const dReal* rv = dBodyGetLinearVel(rider->rider);
    float v[3] = {(float)rv[0], (float)rv[1], (float)rv[2]};
    if (object_body) {
        const dReal* ov = dBodyGetLinearVel(object_body);
        for (int i = 0; i < 3; i++)
            v[i] -= (float)ov[i];
    }
    if ((mask & part_rider) && rider->bail_timer == 0 &&
        v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > object_bail_speed_squared &&
        rider->contact_counter >= 0.0f)
        start_bail(rider);
    return mask;
}

int collide_riders(rider_state* a, rider_state* b, int online)
{
    // A rider that already touched another rider in this tick is pushed by forces, not joints.
    int mode = (race_tick == a->last_contact_tick || race_tick == b->last_contact_tick)
        ? contact_force_mode
        : contact_joint_mode;
    struct {
        collision_shape* shape;
        dBodyID body;
        int front_test_only;
        int bit;
    } parts[] = {
        {a->front_wheel_shape, a->front_wheel, 0, part_front_wheel},
        {a->rear_wheel_shape, a->rear_wheel, online, part_rear_wheel},
        {a->frame_shape, a->frame, online, part_frame},
        {a->fork_upper_shape, a->fork_upper, 0, part_fork_upper},
        {a->fork_lower_shape, a->fork_lower, 0, part_fork_lower},
        {a->swingarm_shape, a->swingarm, online, part_swingarm},
        {a->rider_shape, a->rider, online, part_rider},
    };
    int a_mask = 0, b_mask = 0;
    for (auto& part : parts) {
        if (!part.shape)
            continue;
        body_pose pose = get_body_pose(part.body);
        int r = contact_rider_pair_parts(
            b, part.shape, part.body, pose.position, pose.rotation, mode, part.front_test_only);
        b_mask |= r;
        if (r)
            a_mask |= part.bit;
    }
    if (!b_mask)
        return 0;
    if (a_mask & b_mask & part_bike_front) {
        rider_state* both[2] = {a, b};
        for (rider_state* r : both)
            if (frame_speed(r) >= ramming_speed && r->contact_counter < head_on_counter)
                r->contact_counter = head_on_counter;
    } else if (a_mask & part_bike_front) {
        mark_ramming(a, b);
    } else if (b_mask & part_bike_front) {
        mark_ramming(b, a);
    }
    note_rider_contact(a);
    note_rider_contact(b);
    return b_mask;
}

void collide_rider_pairs(rider_state* const* riders, int count)
{
    if (count < 2)
        return;
    // The pairs change forces, joints and counters but move no body, so the reaches measured
    // first serve the whole pass. Which pairs may touch is cheap to find beside the pairs'
    // own tests, which stay in list order: an earlier touch turns a later one's joints into
    // forces.
    if (pair_reach.size() < (size_t)count) {
        pair_reach.resize((size_t)count);
        near_riders.resize((size_t)count);
    }
    for (int i = 0; i < count; i++)
        get_rider_reach(riders[i], &pair_reach[(size_t)i]);
    for (int i = 0; i < count - 1; i++) {
        std::vector<int>& near = near_riders[(size_t)i];
        near.clear();
        for (int j = i + 1; j < count; j++)
            if (parts_may_touch(&pair_reach[(size_t)i], &pair_reach[(size_t)j]))
                near.push_back(j);
    }
    for (int i = 0; i < count - 1; i++)
        for (int j : near_riders[(size_t)i])
            collide_riders(riders[i], riders[j], 0);
}

void tether_body_points(
    dBodyID a, const float point_a[3], dBodyID b, const float point_b[3], float max_length)
{
    dVector3 pa, pb;
    dBodyGetRelPointPos(a, point_a[0], point_a[1], point_a[2], pa);
    dBodyGetRelPointPos(b, point_b[0], point_b[1], point_b[2], pb);
    float wa[3] = {(float)pa[0], (float)pa[1], (float)pa[2]};
    float d[3] = {(float)pb[0] - wa[0], (float)pb[1] - wa[1], (float)pb[2] - wa[2]};
    float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (dd <= max_length * max_length)
        return;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = 0;
    set_contact_softness(&contact, tether_kp, tether_kd);
    for (int i = 0; i < 3; i++) {
        contact.geom.pos[i] = wa[i];
        contact.geom.normal[i] = d[i]; // the separation itself, not unit length
    }
    contact.geom.depth = sqrtf(dd) - max_length;
    add_contact_joint(&contact, a, b);
}
