// Far cells and far rider pairs are left out of the contact tests: every result must be the
// one of testing them all, bit for bit, and in the same order. The world step on several
// threads must likewise ride exactly as on one.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <ode/ode.h>

#include "bike/contact_geometry.h"
#include "bike/packed_rider_state.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_placement.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/terrain_contact.h"
#include "bike/wheel_settings.h"
#include "platform/worker_pool.h"
#include "race/game_state.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "resources/heap_sort.h"
#include "support/physics_fixture.h"
#include "support/sample_race.h"
#include "support/terrain_fixture.h"
#include "terrain/collision_shape.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_objects.h"
#include "tools/sample_track_ground.h"

namespace {

uint32_t next_random(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

float random_between(uint32_t* state, float lo, float hi)
{
    return lo + (hi - lo) * (float)next_random(state) / 16777216.0f;
}

// Every cell under the body, both triangles, as the ground is described: the reference walk.
struct reference_ground {
    const terrain_data* terrain;

    void corner(int i, int j, float out[3]) const
    {
        int dim = terrain->dim;
        int ci = i < 0 ? 0 : (i > dim - 1 ? dim - 1 : i);
        int cj = j < 0 ? 0 : (j > dim - 1 ? dim - 1 : j);
        out[0] = (float)i * terrain->sample_spacing;
        out[1] = terrain->heights[ci + (size_t)dim * cj];
        out[2] = (float)j * terrain->sample_spacing;
    }
    void triangles(int x, int z, float t[2][3][3]) const
    {
        int f = ((x ^ z) & 1) == 0 ? 1 : 0;
        corner(x, z, t[0][0]);
        corner(x, z + 1, t[0][1]);
        corner(x + 1, z + f, t[0][2]);
        corner(x + 1, z + 1, t[1][0]);
        corner(x + 1, z, t[1][1]);
        corner(x, z + 1 - f, t[1][2]);
    }
    static void finish(float n[3])
    {
        if (n[1] < 0.0f) {
            if (n[0] * n[0] + n[2] * n[2] >= 1.0f / 1024.0f) {
                n[1] = 0.0f;
            } else {
                n[0] = 0.0f;
                n[1] = 1.0f;
                n[2] = 0.0f;
            }
        }
        float k = 1.0f / sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; i++)
            n[i] *= k;
    }
    // kind 0 sphere, 1 deepest wheel contact, 2 first wheel contact from the middle out.
    int contact(
        int kind, const float c[3], const float a[3], float ring, float tube, float out[7]) const
    {
        float rho = kind == 0 ? tube : ring + tube;
        float s = terrain->sample_spacing;
        int x0 = (int)floorf((c[0] - rho) / s), x1 = (int)ceilf((c[0] + rho) / s);
        int z0 = (int)floorf((c[2] - rho) / s), z1 = (int)ceilf((c[2] + rho) / s);
        float best = 0.0f, p[3], n[3], bp[3] = {0, 0, 0}, bn[3] = {0, 0, 0};
        int rows = z1 - z0, columns = x1 - x0;
        for (int kz = 0; kz < rows; kz++) {
            for (int kx = 0; kx < columns; kx++) {
                int x = x0 + kx, z = z0 + kz;
                if (kind == 2) {
                    z = z0 + ((rows - 1) >> 1) + ((kz & 1) ? 1 + (kz >> 1) : -(kz >> 1));
                    x = x0 + ((columns - 1) >> 1) + ((kx & 1) ? 1 + (kx >> 1) : -(kx >> 1));
                }
                float t[2][3][3];
                triangles(x, z, t);
                for (auto& triangle : t) {
                    float d = kind == 0 ? sphere_triangle_contact(c, tube, triangle, p, n)
                        : kind == 1
                        ? torus_triangle_contact_fallback(c, a, ring, tube, triangle, p, n)
                        : torus_triangle_contact(c, a, ring, tube, triangle, p, n);
                    if (d > best) {
                        best = d;
                        memcpy(bp, p, sizeof p);
                        memcpy(bn, n, sizeof n);
                        if (kind == 2)
                            goto found;
                    }
                }
            }
        }
        if (!(best > 0.0f))
            return 0;
    found:
        finish(bn);
        memcpy(out, bp, sizeof bp);
        memcpy(out + 3, bn, sizeof bn);
        out[6] = best;
        return 1;
    }
};

class contact_pruning_test : public physics_test {};

TEST_F(contact_pruning_test, ground_contacts_match_testing_every_cell)
{
    // Steep, rough ground: spheres and wheels above it, beside slopes and buried in it.
    test_terrain ground(4, 2.0f);
    uint32_t seed = 7;
    ground.set_heights([&](int, int) { return random_between(&seed, -6.0f, 6.0f); });
    reference_ground reference = {ground.get()};
    dBodyID body = dBodyCreate(physics_world);
    int contacts[3] = {0, 0, 0}, cases = 4000;
    for (int k = 0; k < cases; k++) {
        float c[3] = {random_between(&seed, -4, 36), random_between(&seed, -9, 11),
            random_between(&seed, -4, 36)};
        float ring = random_between(&seed, 0.2f, 1.2f), tube = random_between(&seed, 0.05f, 0.4f);
        dMatrix3 r;
        dRFromEulerAngles(r, random_between(&seed, 0, 6.3f), random_between(&seed, 0, 6.3f),
            random_between(&seed, 0, 6.3f));
        dBodySetPosition(body, c[0], c[1], c[2]);
        dBodySetRotation(body, r);
        wheel_contact wheel = {};
        wheel.body = body;
        wheel.axle[0] = 1;
        wheel.torus_radius = ring;
        wheel.tube_radius = tube;
        dVector3 axle_point;
        dBodyGetRelPointPos(body, 1, 0, 0, axle_point);
        const dReal* p = dBodyGetPosition(body);
        float centre[3] = {(float)p[0], (float)p[1], (float)p[2]};
        float a[3] = {(float)axle_point[0] - centre[0], (float)axle_point[1] - centre[1],
            (float)axle_point[2] - centre[2]};
        for (int kind = 0; kind < 3; kind++) {
            float expected[7] = {}, got[7] = {};
            int hit = reference.contact(kind, centre, a, ring, kind == 0 ? ring : tube, expected);
            int made = kind == 0
                ? sphere_terrain_contact(ground.get(), centre, ring, got, got + 3, got + 6)
                : kind == 1
                ? deepest_wheel_terrain_contact(ground.get(), &wheel, got, got + 3, got + 6)
                : wheel_terrain_contact(ground.get(), &wheel, got, got + 3, got + 6);
            ASSERT_EQ(made, hit) << "case " << k << " kind " << kind;
            ASSERT_EQ(memcmp(got, expected, sizeof got), 0) << "case " << k << " kind " << kind;
            contacts[kind] += hit;
        }
    }
    // Both outcomes are well represented.
    for (int count : contacts) {
        EXPECT_GT(count, cases / 10);
        EXPECT_LT(count, cases * 9 / 10);
    }
    dBodyDestroy(body);
}

void record_floats(std::vector<uint32_t>* out, const float* v, int count)
{
    for (int i = 0; i < count; i++) {
        uint32_t bits;
        memcpy(&bits, &v[i], sizeof bits);
        out->push_back(bits);
    }
}

void record_reals(std::vector<uint32_t>* out, const dReal* v, int count)
{
    for (int i = 0; i < count; i++) {
        uint64_t bits;
        memcpy(&bits, &v[i], sizeof bits);
        out->push_back((uint32_t)bits);
        out->push_back((uint32_t)(bits >> 32));
    }
}

std::vector<dBodyID> bodies_of(const rider_state* r)
{
    return {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower, r->swingarm,
        r->rider};
}

// Everything the pair contacts can touch before the world step: forces, each body's contact
// joints in creation order (by the other body's index), placed shapes, wheel contact fields
// and the riders' marks.
void record_contacts(const std::vector<rider_state*>& riders, std::vector<uint32_t>* out)
{
    std::vector<dBodyID> all;
    for (rider_state* r : riders)
        for (dBodyID b : bodies_of(r))
            all.push_back(b);
    for (dBodyID b : all) {
        record_reals(out, dBodyGetForce(b), 3);
        record_reals(out, dBodyGetTorque(b), 3);
        for (int j = 0; j < dBodyGetNumJoints(b); j++) {
            dJointID joint = dBodyGetJoint(b, j);
            if (dJointGetType(joint) != dJointTypeContact)
                continue;
            dBodyID other =
                dJointGetBody(joint, 0) == b ? dJointGetBody(joint, 1) : dJointGetBody(joint, 0);
            uint32_t index = 0xffffffffu;
            for (size_t k = 0; k < all.size(); k++)
                if (all[k] == other)
                    index = (uint32_t)k;
            out->push_back(index);
        }
    }
    for (rider_state* r : riders) {
        collision_shape* shapes[] = {r->frame_shape, r->front_wheel_shape, r->rear_wheel_shape,
            r->fork_upper_shape, r->fork_lower_shape, r->swingarm_shape, r->rider_shape};
        for (collision_shape* shape : shapes)
            if (shape)
                for (int k = 0; k < shape->count; k++)
                    record_floats(out, &shape->spheres[k].x, 3);
        const wheel_contact* wheels[] = {&r->front_contact, &r->rear_contact};
        for (const wheel_contact* w : wheels) {
            record_floats(out, w->contact_point, 3);
            record_floats(out, w->contact_velocity, 3);
            record_floats(out, w->normal, 3);
            record_floats(out, &w->depth, 1);
        }
        record_floats(out, &r->contact_counter, 1);
        out->push_back((uint32_t)r->last_contact_tick);
        out->push_back((uint32_t)r->first_contact_tick);
        out->push_back((uint32_t)r->bail_timer);
        out->push_back((uint32_t)r->mishap);
        for (int line : r->recent_lines)
            out->push_back((uint32_t)line);
    }
}

// A pile-up of touching riders on the ground, in rows of four, and two far from it, ridden for
// a while with every pair tested (reference) or through the pair pass; returns the record of
// every tick.
std::vector<uint32_t> ride_pile_up(bool every_pair, int* touching_pairs, int rows = 3)
{
    test_terrain ground(6, 2.0f);
    ground.set_heights([](int i, int j) { return 0.05f * (float)((i * 7 + j * 3) % 5); });
    for (int m = 0; m < 2; m++)
        ground->friction_values[m][0] = 1.0f;
    active_terrain = ground.get();
    race_tick = 0;
    std::vector<rider_state*> riders;
    int tangled = 4 * rows;
    for (int i = 0; i < tangled + 2; i++) {
        rider_state* r =
            create_rider_state("crf450(2013)", i, "1", nullptr, nullptr, nullptr, nullptr);
        float x, z;
        if (i < tangled) { // bars tangled and wheels against the row ahead
            x = 100.0f + 1.6f * (float)(i % 4);
            z = 100.0f + 4.5f * (float)(i / 4);
        } else {
            x = 30.0f + 60.0f * (float)(i - tangled);
            z = 40.0f;
        }
        rotate_rider(r, 0, 1, 0, 0.15f * (float)(i % 3) - 0.15f);
        move_rider(r, x, 1.2f + 0.1f * (float)(i % 2), z);
        riders.push_back(r);
    }
    std::vector<uint32_t> record;
    *touching_pairs = 0;
    for (int tick = 0; tick < 160; tick++) {
        for (size_t i = 0; i < riders.size(); i++) {
            set_throttle(riders[i], i % 2 ? 0.8f : 0.3f);
            set_clutch(riders[i], 1);
            set_steering(riders[i], 0.3f * (float)((int)(i % 3) - 1));
        }
        std::vector<rider_state*> order = riders;
        for (rider_state* r : order)
            collide_rider_terrain(r);
        heap_sort(order.data(), (int)order.size(), sizeof(rider_state*), compare_rider_speed);
        if (every_pair) {
            for (size_t i = 0; i < order.size(); i++)
                for (size_t j = i + 1; j < order.size(); j++)
                    *touching_pairs += collide_riders(order[i], order[j], 0) != 0;
        } else {
            collide_rider_pairs(order.data(), (int)order.size());
        }
        record_contacts(riders, &record);
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
        for (rider_state* r : riders)
            step_rider(r);
        for (rider_state* r : riders)
            for (dBodyID b : bodies_of(r)) {
                record_reals(&record, dBodyGetPosition(b), 3);
                record_reals(&record, dBodyGetLinearVel(b), 3);
                record_reals(&record, dBodyGetAngularVel(b), 3);
            }
        race_tick += 1;
    }
    for (rider_state* r : riders)
        free_rider_state(r);
    active_terrain = nullptr;
    return record;
}

void expect_same_records(const std::vector<uint32_t>& got, const std::vector<uint32_t>& reference)
{
    ASSERT_EQ(got.size(), reference.size());
    size_t first_difference = 0;
    while (
        first_difference < reference.size() && got[first_difference] == reference[first_difference])
        first_difference++;
    EXPECT_EQ(first_difference, reference.size()) << "records differ at word " << first_difference;
}

TEST_F(contact_pruning_test, pair_pass_matches_testing_every_pair)
{
    int touching = 0, unused = 0;
    std::vector<uint32_t> reference = ride_pile_up(true, &touching);
    // The pile-up keeps many riders touching, several in one tick (forces as well as joints).
    EXPECT_GT(touching, 160 * 8);
    expect_same_records(ride_pile_up(false, &unused), reference);
}

TEST_F(contact_pruning_test, pair_pass_on_the_pool_matches_testing_every_pair)
{
    // Enough riders and touching pairs for the pass to share its work with the pool.
    int touching = 0, unused = 0;
    std::vector<uint32_t> reference = ride_pile_up(true, &touching, 16);
    EXPECT_GT(touching, 160 * 40);
    ASSERT_EQ(start_worker_pool(4), 4);
    std::vector<uint32_t> pooled = ride_pile_up(false, &unused, 16);
    stop_worker_pool();
    expect_same_records(pooled, reference);
}

uint64_t fold_bytes(uint64_t hash, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Every rider's packed state and the poses of its bodies, the objects' hit stamps and the start
// gates' lifts, as bytes.
std::vector<unsigned char> field_bytes()
{
    std::vector<unsigned char> out;
    auto append = [&](const void* data, size_t size) {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        out.insert(out.end(), b, b + size);
    };
    for (int i = 0; i < track_object_list.count; i++)
        append(&get_track_object(i)->last_hit_tick, sizeof(int));
    append(start_gate_lift, sizeof start_gate_lift);
    for (int s = 0; s < rider_slot_count; s++) {
        const rider_state* r = rider_slots[s];
        if (!r)
            continue;
        packed_rider_state state;
        pack_rider_state(r, &state);
        append(state.bytes, sizeof state.bytes);
        for (dBodyID b : bodies_of(r)) {
            append(dBodyGetPosition(b), 3 * sizeof(dReal));
            append(dBodyGetRotation(b), 12 * sizeof(dReal));
            append(dBodyGetLinearVel(b), 3 * sizeof(dReal));
            append(dBodyGetAngularVel(b), 3 * sizeof(dReal));
        }
    }
    return out;
}

struct field_run {
    std::vector<uint64_t> ticks; // one digest of field_bytes per tick
    std::vector<unsigned char> last;
    int bails = 0, touching_riders = 0, objects_hit = 0;
};

// A rider in its rest pose at (x, z) facing heading, lifted clear of the ground by lift feet
// and rolled about its own forward axis by roll radians.
rider_state* place_field_rider(int slot, float x, float z, float heading, float lift, float roll)
{
    rider_state* r =
        create_rider_state("crf450(2013)", slot, "1", nullptr, nullptr, nullptr, nullptr);
    rotate_rider(r, 0, 0, 1, roll);
    rotate_rider(r, 0, 1, 0, -(heading + 1.5707963f));
    const dReal* f = dBodyGetPosition(r->frame);
    float highest = -1e30f;
    for (float dz = -4; dz <= 4; dz += 1)
        for (float dx = -4; dx <= 4; dx += 1)
            highest = fmaxf(highest, terrain_height_at(active_terrain, x + dx, z + dz));
    move_rider(r, x - (float)f[0], highest + 0.3f + lift, z - (float)f[2]);
    return r;
}

// 160 riders on the sample track: a human and 47 robots on the start grid behind the raised
// gates, the rest spread around the loop, every tenth of those dropped upside down from high
// up; each rides on controls of its own, the robots too (their auto pilot would hold them still
// at the gate), stepped by step_world on a pool of the given size.
field_run ride_field(int threads, int ticks)
{
    EXPECT_EQ(start_worker_pool(threads), threads);
    race_tick = 0;
    int codes[rider_slot_count] = {};
    codes[0] = lineup_human;
    for (int i = 1; i < 48; i++)
        codes[i] = lineup_robot;
    restart_race(codes, 0, 0, 0, 5, 0);
    std::vector<int> free_slots;
    for (int i = 0; i < rider_slot_count; i++)
        if (!rider_slots[i])
            free_slots.push_back(i);
        else
            slot_kind[i] = slot_kind[0];
    EXPECT_GT(free_slots.size(), 0u);
    EXPECT_LT(free_slots.size(), 150u);
    double length = sample_track_length();
    for (size_t k = 0; k < free_slots.size(); k++) {
        float x, z, heading, lift = 0, roll = 0;
        sample_track_centre(
            sample_start_line_arc + 160 + (length - 200) * k / free_slots.size(), &x, &z, &heading);
        if (k % 10 == 0) {
            lift = 12;
            roll = 3.1f;
        }
        int slot = free_slots[k];
        rider_slots[slot] = place_field_rider(slot, x, z, heading, lift, roll);
        slot_kind[slot] = slot_kind[0];
    }
    field_run run;
    for (int t = 0; t < ticks; t++) {
        for (int i = 0; i < rider_slot_count; i++) {
            rider_state* r = rider_slots[i];
            set_clutch(r, 1);
            set_throttle(r, 0.3f + 0.7f * (float)((i * 7 + t / 64) % 5) / 4);
            set_steering(r, 0.6f * sinf(0.013f * (float)t + 0.7f * (float)i));
            set_front_brake(r, (t / 128 + i) % 6 == 0 ? 1.0f : 0.0f);
        }
        step_world();
        std::vector<unsigned char> bytes = field_bytes();
        run.ticks.push_back(fold_bytes(14695981039346656037ull, bytes.data(), bytes.size()));
        if (t == ticks - 1)
            run.last = bytes;
    }
    for (int s = 0; s < rider_slot_count; s++) {
        run.bails += rider_slots[s]->bail_count;
        run.touching_riders += rider_slots[s]->first_contact_tick >= 0;
    }
    for (int i = 0; i < track_object_list.count; i++)
        run.objects_hit += get_track_object(i)->last_hit_tick >= 0;
    free_slot_riders();
    stop_worker_pool();
    return run;
}

using world_step_threads_test = sample_race_test;

TEST_F(world_step_threads_test, every_thread_count_rides_the_field_alike)
{
    restart({{0, lineup_human}});
    erode_strength = 20; // ruts change the ground the contacts read
    int ticks = 256;
    if (const char* text = getenv("TARNEL_FIELD_TICKS"))
        ticks = atoi(text) > 0 ? atoi(text) : ticks;
    // Each run starts on the ground as loaded.
    std::vector<float> ground(terrain_record.heights,
        terrain_record.heights + (size_t)terrain_record.dim * terrain_record.dim);
    auto ride = [&](int threads) {
        field_run run = ride_field(threads, ticks);
        std::copy(ground.begin(), ground.end(), terrain_record.heights);
        return run;
    };
    field_run reference = ride(1);
    // The field crashes, piles up and pushes on the gates, so bails, rider and object contacts
    // and forces are all in it.
    EXPECT_GT(reference.bails, 0);
    EXPECT_GT(reference.touching_riders, 40);
    EXPECT_GT(reference.objects_hit, 0);
    int counts[] = {2, default_pool_threads(), default_pool_threads()};
    for (int threads : counts) {
        field_run run = ride(threads);
        ASSERT_EQ(run.ticks.size(), reference.ticks.size());
        size_t tick = 0;
        while (tick < run.ticks.size() && run.ticks[tick] == reference.ticks[tick])
            tick++;
        EXPECT_EQ(tick, run.ticks.size()) << threads << " threads differ from one at tick " << tick;
        EXPECT_TRUE(run.last == reference.last) << threads << " threads";
    }
    erode_strength = 0;
}

} // namespace
