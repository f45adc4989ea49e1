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

class contact_pruning_test : public physics_test {};

// Ground 64 ft across with 2 ft cells: flat at 0, a wall rising 10 ft over the cell from x = 10
// to 12 and flat on top, and the row at x = 0 raised to 2 ft, which the clamped corners carry
// on past the edge. Each contact is worked out by hand from the one triangle it must come from,
// wherever the cell is that holds the body's centre.
TEST_F(contact_pruning_test, ground_contacts_come_from_the_cell_that_touches)
{
    test_terrain ground(4, 2.0f);
    ground.set_heights([](int i, int) { return i == 0 ? 2.0f : i >= 6 ? 10.0f : 0.0f; });
    // Wall plane: y = 5 (x - 10), upward normal (-5, 1, 0) / sqrt(26) = (-0.980581, 0.196116, 0).
    // From (9.8, 2) its distance is |5 * 9.8 - 2 - 50| / sqrt(26) = 3 / sqrt(26) = 0.588348.
    const float wall_n[3] = {-0.98058068f, 0.19611614f, 0};
    enum kind { sphere, deepest_wheel, first_wheel };
    struct Case {
        const char* name;
        kind what;
        float centre[3];
        float radius; // sphere radius, or the wheel's ring radius with a 0.25 ft tube
        int hit;
        float point[3], normal[3], depth;
    } cases[] = {
        // The lowest point of the sphere, 1 ft below its centre.
        {"a sphere sunk 0.75 ft in the flat", sphere, {5, 0.25f, 5}, 1, 1, {5, -0.75f, 5},
            {0, 1, 0}, 0.75f},
        {"a sphere 0.5 ft above the flat", sphere, {5, 1.5f, 5}, 1, 0, {}, {}, 0},
        // Its centre over the flat cell from 8 to 10, which it clears by 1 ft; the wall's cell
        // beside it is 0.588 ft away: depth 1 - 0.588348, point centre - normal.
        {"a sphere against the wall from the cell beside it", sphere, {9.8f, 2, 5}, 1, 1,
            {9.8f + 0.98058068f, 2 - 0.19611614f, 5}, {wall_n[0], wall_n[1], wall_n[2]},
            0.41165159f},
        // Off the ground the corners repeat the raised edge row: flat at 2 ft.
        {"a sphere past the edge on the edge row's height", sphere, {-3, 2.5f, 5}, 1, 1,
            {-3, 1.5f, 5}, {0, 1, 0}, 0.5f},
        // A wheel with its axle along x, centre 0.875 ft up: the ring's bottom is 0.125 ft under
        // the ground, the tube 0.25 ft further: depth 0.375 at (5, -0.375, 5).
        {"the deepest contact of a sunk wheel", deepest_wheel, {5, 0.875f, 5}, 1, 1,
            {5, -0.375f, 5}, {0, 1, 0}, 0.375f},
        {"the first contact of a sunk wheel", first_wheel, {5, 0.875f, 5}, 1, 1, {5, -0.375f, 5},
            {0, 1, 0}, 0.375f},
        {"a wheel 0.25 ft above the flat", deepest_wheel, {5, 1.5f, 5}, 1, 0, {}, {}, 0},
        {"a wheel 0.25 ft above the flat, first contact", first_wheel, {5, 1.5f, 5}, 1, 0, {}, {},
            0},
    };
    dBodyID body = dBodyCreate(physics_world);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dBodySetPosition(body, c.centre[0], c.centre[1], c.centre[2]);
        wheel_contact wheel = {};
        wheel.body = body;
        wheel.axle[0] = 1;
        wheel.torus_radius = c.radius;
        wheel.tube_radius = 0.25f;
        // Left alone when nothing touches.
        float point[3] = {99, 99, 99}, normal[3] = {99, 99, 99}, depth = 99;
        int made = c.what == sphere
            ? sphere_terrain_contact(ground.get(), c.centre, c.radius, point, normal, &depth)
            : c.what == deepest_wheel
            ? deepest_wheel_terrain_contact(ground.get(), &wheel, point, normal, &depth)
            : wheel_terrain_contact(ground.get(), &wheel, point, normal, &depth);
        ASSERT_EQ(made, c.hit);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(point[i], c.hit ? c.point[i] : 99, 1e-5) << i;
            EXPECT_NEAR(normal[i], c.hit ? c.normal[i] : 99, 1e-5) << i;
        }
        EXPECT_NEAR(depth, c.hit ? c.depth : 99, 1e-5);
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
