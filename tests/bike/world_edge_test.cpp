// The wall along the terrain's sides on a flat test terrain: a bike thrown at any side or corner
// as fast as a bike rides stays on the terrain, a rider clear of the sides meets nothing there,
// and the rider who hits the wall hard comes off as on a track object.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/object_contacts.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/world_edge.h"
#include "support/rider_fixture.h"
#include "support/track_fixture.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"

namespace {

class world_edge_test : public one_rider_test {
  protected:
    void SetUp() override
    {
        one_rider_test::SetUp();
        make_ground(6, 2.0f); // 128 ft a side
        reset_track_lists();
        create_object_grid();
        make_rider("1");
        race_tick = 1;
    }
    void TearDown() override
    {
        free_object_grid();
        reset_track_lists();
        race_tick = 0;
        one_rider_test::TearDown();
    }
    float world() { return active_terrain->world_size; }
    // The bike standing with its frame over (x, z), every body moving at (vx, vz).
    void set_going(float x, float z, float vx, float vz)
    {
        const dReal* p = dBodyGetPosition(rider->frame);
        move_rider(rider, x - float(p[0]), 0, z - float(p[2]));
        for (dBodyID body : bodies())
            dBodySetLinearVel(body, vx, 0, vz);
    }
    std::vector<dBodyID> bodies()
    {
        return {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
            rider->fork_lower, rider->swingarm, rider->rider};
    }
    // How far inside the nearest side the rider's bodies keep.
    double nearest_to_side()
    {
        double nearest = world();
        for (dBodyID body : bodies()) {
            const dReal* p = dBodyGetPosition(body);
            nearest = std::fmin(nearest,
                std::fmin(std::fmin(p[0], world() - p[0]), std::fmin(p[2], world() - p[2])));
        }
        return nearest;
    }
    // One tick in the world step's order: contacts, the ODE step, the bike's own step.
    void step()
    {
        collide_rider_objects(rider);
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
        step_rider(rider);
        race_tick++;
    }
    int joints_on_bodies()
    {
        int joints = 0;
        for (dBodyID body : bodies())
            joints += dBodyGetNumJoints(body);
        return joints;
    }
};

// Whichever way it goes, straight at a side or at a corner, at 150 ft/s (no stock bike rides
// faster) the bike is held on the terrain and sent back into it.
TEST_F(world_edge_test, a_bike_thrown_at_a_side_or_a_corner_stays_on_the_terrain)
{
    struct Case {
        const char* name;
        float vx, vz;
    };
    const float v = 150, d = v / std::sqrt(2.0f);
    const Case cases[] = {
        {"-x", -v, 0}, {"+x", v, 0}, {"-z", 0, -v}, {"+z", 0, v}, {"the corner at +x, +z", d, d}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_going(world() / 2, world() / 2, c.vx, c.vz);
        for (int t = 0; t < 2 * ticks_per_second; t++) {
            step();
            ASSERT_GT(nearest_to_side(), 0) << "off the terrain after " << t << " ticks";
        }
        const dReal* u = dBodyGetLinearVel(rider->frame);
        EXPECT_LT((u[0] * c.vx + u[2] * c.vz) / v, 1) << "still going out";
        free_rider_state(rider);
        make_rider("1");
    }
}

// A rider more than its parts' reach from every side gets no joint from the wall; one whose
// parts reach past a side gets them.
TEST_F(world_edge_test, only_parts_that_reach_past_a_side_meet_the_wall)
{
    struct Case {
        float x, z;
        bool meets;
    };
    float w = world();
    const Case cases[] = {{w / 2, w / 2, false}, {6, w / 2, false}, {w / 2, w - 6, false},
        {0.5f, w / 2, true}, {w - 0.5f, w / 2, true}, {w / 2, 1.5f, true}, {w / 2, w - 1.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        set_going(c.x, c.z, 0, 0);
        int before = joints_on_bodies();
        collide_rider_world_edge(rider);
        EXPECT_EQ(joints_on_bodies() > before, c.meets);
        dJointGroupEmpty(contact_joint_group);
    }
}

// Above 20 ft/s the rider who meets the wall comes off the bike, as at a track object.
TEST_F(world_edge_test, a_rider_hitting_the_wall_hard_comes_off)
{
    struct Case {
        float x, speed;
        bool bails;
    };
    // The bike faces -z, so at x = 0.5 the rider's side is against the wall at x = 0.
    const Case cases[] = {{0.5f, 40, true}, {0.5f, 10, false}, {8, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << " ft, " << c.speed << " ft/s");
        set_going(c.x, world() / 2, -c.speed, 0);
        collide_rider_world_edge(rider);
        dJointGroupEmpty(contact_joint_group);
        EXPECT_EQ(rider->bail_timer > 0, c.bails);
        free_rider_state(rider);
        make_rider("1");
    }
}

} // namespace
