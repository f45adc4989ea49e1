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
#include "platform/worker_pool.h"
#include "resources/angles.h"
#include "terrain/clamp.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"

namespace {

// Arcade physics takes up to this share of the wheels' grip as the bike leans to 45 degrees.
const float arcade_grip_loss = 0.375f;

// Squared speed (ft/s) above which a touch of the ground with the rider shape bails.
const float ground_bail_speed_squared = 25;

// Ramming: counters and the speeds (ft/s) that earn them.
const float head_on_counter = 192;
const float ramming_counter = 256;
const float ramming_speed = 10;
const float rammed_speed = 5;

// The tether's spring and damping.
const float tether_kp = 5000;
const float tether_kd = 500;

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

// A rider's seven parts in the order the pair tests take them: front wheel, rear wheel, frame,
// fork upper, fork lower, swingarm, rider; shape null when the rider has no such part.
struct rider_part {
    collision_shape* shape;
    dBodyID body;
};
const int rider_part_count = 7;

void list_rider_parts(const rider_state* rider, rider_part parts[rider_part_count])
{
    parts[0] = {rider->front_wheel_shape, rider->front_wheel};
    parts[1] = {rider->rear_wheel_shape, rider->rear_wheel};
    parts[2] = {rider->frame_shape, rider->frame};
    parts[3] = {rider->fork_upper_shape, rider->fork_upper};
    parts[4] = {rider->fork_lower_shape, rider->fork_lower};
    parts[5] = {rider->swingarm_shape, rider->swingarm};
    parts[6] = {rider->rider_shape, rider->rider};
}

// A rider's parts as the pair tests take them (shape null when the rider has no such part). Each
// shape is placed once a tick at its body's pose, into a copy of the pass's own: the rider's
// shapes stay as the terrain and object contacts placed them. As the first rider of a pair it
// offers all seven shapes; as the second its wheels take part as rings and the other five as
// shapes.
struct rider_parts {
    placed_shape shapes[rider_part_count];
    collision_shape copies[rider_part_count];
    std::vector<shape_sphere> spheres[rider_part_count];
};

const int part_bits[rider_part_count] = {part_front_wheel, part_rear_wheel, part_frame,
    part_fork_upper, part_fork_lower, part_swingarm, part_rider};

void place_rider_parts(const rider_state* rider, rider_parts* out)
{
    rider_part parts[rider_part_count];
    list_rider_parts(rider, parts);
    for (int k = 0; k < rider_part_count; k++) {
        const collision_shape* shape = parts[k].shape;
        if (!shape) {
            out->shapes[k].shape = nullptr;
            continue;
        }
        out->spheres[k].assign(shape->spheres, shape->spheres + shape->count);
        out->copies[k] = *shape;
        out->copies[k].spheres = out->spheres[k].data();
        body_pose pose = get_body_pose(parts[k].body);
        out->shapes[k] =
            place_for_contacts(&out->copies[k], parts[k].body, pose.position, pose.rotation);
    }
}

// contact_rider_pair_parts for a rider whose parts are placed, against a placed shape. With
// touch_only it only finds the mask, changing nothing, so that any thread may ask.
int placed_pair_parts(rider_state* rider, const rider_parts& parts, const placed_shape& other,
    int mode, int front_test_only, bool touch_only)
{
    int front_mode = front_test_only ? contact_test_only : mode;
    const int modes[rider_part_count] = {
        front_mode, mode, mode, front_mode, front_mode, mode, mode};
    wheel_contact* wheels[2] = {&rider->front_contact, &rider->rear_contact};
    int mask = 0;
    for (int k = 0; k < 2; k++) {
        if (!wheels[k]->body)
            continue;
        if (touch_only ? placed_shape_touches_wheel(other, wheels[k])
                       : collide_placed_shape_wheel(other, wheels[k], modes[k]))
            mask |= part_bits[k];
    }
    for (int k = 2; k < rider_part_count; k++) {
        const placed_shape& part = parts.shapes[k];
        if (!part.shape)
            continue;
        if (touch_only ? placed_shapes_touch(part, other)
                       : collide_placed_shapes(part, other, modes[k]))
            mask |= part_bits[k];
    }
    return mask;
}

// Which parts of each rider of a pair touched the other.
struct pair_masks {
    int a, b;
};

// Every part of a against b's parts, in collide_riders' order. Online, b's front only tests
// against a's rear parts and body.
pair_masks touch_placed_riders(const rider_parts& parts_a, rider_state* b,
    const rider_parts& parts_b, int online, int mode, bool touch_only = false)
{
    const int front_test_only[rider_part_count] = {0, online, online, 0, 0, online, online};
    pair_masks masks = {0, 0};
    for (int k = 0; k < rider_part_count; k++) {
        if (!parts_a.shapes[k].shape)
            continue;
        int r =
            placed_pair_parts(b, parts_b, parts_a.shapes[k], mode, front_test_only[k], touch_only);
        masks.b |= r;
        if (r)
            masks.a |= part_bits[k];
    }
    return masks;
}

// A rider that already touched another rider in this tick is pushed by forces, not joints.
int pair_mode(const rider_state* a, const rider_state* b)
{
    return (race_tick == a->last_contact_tick || race_tick == b->last_contact_tick)
        ? contact_force_mode
        : contact_joint_mode;
}

// The ramming marks and contact ticks of a pair that touched; b's mask.
int mark_touching_pair(rider_state* a, rider_state* b, pair_masks masks)
{
    if (!masks.b)
        return 0;
    if (masks.a & masks.b & part_bike_front) {
        rider_state* both[2] = {a, b};
        for (rider_state* r : both)
            if (frame_speed(r) >= ramming_speed && r->contact_counter < head_on_counter)
                r->contact_counter = head_on_counter;
    } else if (masks.a & part_bike_front) {
        mark_ramming(a, b);
    } else if (masks.b & part_bike_front) {
        mark_ramming(b, a);
    }
    note_rider_contact(a);
    note_rider_contact(b);
    return masks.b;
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
    rider_part parts[rider_part_count];
    list_rider_parts(rider, parts);
    for (const rider_part& part : parts)
        if (part.shape)
            add_to_bound(&bound, part.body, part.shape->radius);
    return bound;
}

// True only when no reach test of collide_riders can pass for the two riders: then the pair
// would touch nothing and change nothing. The margin is far above the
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
    part_reach first[rider_part_count], second[rider_part_count];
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
    rider_part parts[rider_part_count];
    list_rider_parts(rider, parts);
    for (int k = 0; k < rider_part_count; k++) {
        if (!parts[k].shape)
            continue;
        part_reach reach = reach_of(parts[k].body, parts[k].shape->radius);
        out->first[out->first_count++] = reach;
        if (k >= 2) // as the second rider its wheels take part as rings (below)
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

// A later rider of the list that a rider may touch; on the pool, what touched and the mode.
struct pair_candidate {
    int j;
    pair_masks masks;
    int mode;
};

// The pair pass's records, kept from tick to tick: each rider's reach and placed parts, per
// rider of the list the later riders that it may touch and, on the pool, the changes that its
// touching pairs make.
std::vector<rider_reach> pair_reach;
std::vector<rider_parts> pair_parts;
std::vector<std::vector<pair_candidate>> near_riders;
std::vector<deferred_changes> pair_changes;
std::vector<char> pair_placed;

// Below this many candidate pairs the pool's hand-offs cost more than finding the touches
// shares, and below this many touching pairs more than their contacts share. The last tick's
// candidates choose the way of this one: both give the same results.
const int min_pool_candidates = 48;
const int min_pool_pairs = 32;
int last_candidate_count = 0;

// The later riders of the list that rider i may touch; count is the list's length.
void find_pair_candidates(int i, int count)
{
    std::vector<pair_candidate>& near = near_riders[(size_t)i];
    near.clear();
    if (i >= count - 1)
        return;
    for (int j = i + 1; j < count; j++)
        if (parts_may_touch(&pair_reach[(size_t)i], &pair_reach[(size_t)j]))
            near.push_back({j, {0, 0}, 0});
}

struct pair_list {
    rider_state* const* riders;
    int count;
};

// Rider i made ready for the pairs: the later riders it may touch, its parts placed.
void prepare_pair_rider(int i, void* context)
{
    const pair_list* list = static_cast<const pair_list*>(context);
    find_pair_candidates(i, list->count);
    place_rider_parts(list->riders[i], &pair_parts[(size_t)i]);
}

void find_pair_touches(int i, void* context)
{
    const pair_list* list = static_cast<const pair_list*>(context);
    for (pair_candidate& c : near_riders[(size_t)i])
        c.masks = touch_placed_riders(
            pair_parts[(size_t)i], list->riders[c.j], pair_parts[(size_t)c.j], 0, 0, true);
}

// Rider i's touching pairs make their contacts, in order.
void make_pair_contacts(int i, void* context)
{
    const pair_list* list = static_cast<const pair_list*>(context);
    for (const pair_candidate& c : near_riders[(size_t)i])
        if (c.masks.b)
            touch_placed_riders(
                pair_parts[(size_t)i], list->riders[c.j], pair_parts[(size_t)c.j], 0, c.mode);
}

void make_pair_contacts_deferred(int i, void* context)
{
    defer_changes_into(&pair_changes[(size_t)i]);
    make_pair_contacts(i, context);
    defer_changes_into(nullptr);
}

// The pairs on the worker pool, as on one thread: the riders are made ready and their touches
// found on every thread, the touching pairs' modes and marks taken here in list order, their
// contacts found on every thread into each first rider's list, and the lists made here in list
// order.
void collide_pairs_on_pool(rider_state* const* riders, int count)
{
    pair_list list = {riders, count};
    run_in_parallel(count, prepare_pair_rider, &list);
    run_in_parallel(count - 1, find_pair_touches, &list);
    int touching = 0;
    last_candidate_count = 0;
    for (int i = 0; i < count - 1; i++)
        for (pair_candidate& c : near_riders[(size_t)i]) {
            last_candidate_count++;
            if (c.masks.b) {
                c.mode = pair_mode(riders[i], riders[c.j]);
                mark_touching_pair(riders[i], riders[c.j], c.masks);
                touching++;
            }
        }
    if (touching < min_pool_pairs) {
        for (int i = 0; i < count - 1; i++)
            make_pair_contacts(i, &list);
        return;
    }
    run_in_parallel(count - 1, make_pair_contacts_deferred, &list);
    for (int i = 0; i < count - 1; i++)
        make_deferred_changes(&pair_changes[(size_t)i]);
}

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
        factor = 1.0f - arcade_grip_loss * clamp_keeping_nan(4.0f * fabsf(t), 0.0f, 1.0f);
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
    // Riders that cannot touch are not placed; the parts of the two riders of this call are
    // placed into the game thread's own copies.
    static rider_reach reaches[2];
    static rider_parts parts[2];
    get_rider_reach(a, &reaches[0]);
    get_rider_reach(b, &reaches[1]);
    if (!parts_may_touch(&reaches[0], &reaches[1]))
        return 0;
    int mode = pair_mode(a, b);
    place_rider_parts(a, &parts[0]);
    place_rider_parts(b, &parts[1]);
    return mark_touching_pair(a, b, touch_placed_riders(parts[0], b, parts[1], online, mode));
}

void collide_rider_pairs(rider_state* const* riders, int count)
{
    if (count < 2)
        return;
    // The pairs change forces, joints and counters but move no body, so the reaches and shapes
    // measured and placed first serve the whole pass. Which pairs may touch is cheap to find
    // beside the pairs' own tests, which stay in list order: an earlier touch turns a later
    // one's joints into forces.
    if (pair_reach.size() < (size_t)count) {
        pair_reach.resize((size_t)count);
        pair_parts.resize((size_t)count);
        near_riders.resize((size_t)count);
        pair_changes.resize((size_t)count);
        pair_placed.resize((size_t)count);
    }
    for (int i = 0; i < count; i++)
        get_rider_reach(riders[i], &pair_reach[(size_t)i]);
    if (pool_threads() > 1 && last_candidate_count >= min_pool_candidates) {
        collide_pairs_on_pool(riders, count);
        return;
    }
    // On one thread only the riders of pairs that may touch are placed.
    for (int i = 0; i < count; i++)
        pair_placed[(size_t)i] = 0;
    last_candidate_count = 0;
    for (int i = 0; i < count - 1; i++) {
        find_pair_candidates(i, count);
        last_candidate_count += (int)near_riders[(size_t)i].size();
        for (const pair_candidate& c : near_riders[(size_t)i])
            for (int k : {i, c.j})
                if (!pair_placed[(size_t)k]) {
                    place_rider_parts(riders[k], &pair_parts[(size_t)k]);
                    pair_placed[(size_t)k] = 1;
                }
    }
    for (int i = 0; i < count - 1; i++)
        for (const pair_candidate& c : near_riders[(size_t)i]) {
            rider_state *a = riders[i], *b = riders[c.j];
            int mode = pair_mode(a, b);
            mark_touching_pair(a, b,
                touch_placed_riders(pair_parts[(size_t)i], b, pair_parts[(size_t)c.j], 0, mode));
        }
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
