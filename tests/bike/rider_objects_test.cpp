// A rider ridden into a statue: the object grid hands the statue to the rider's contacts, which
// stop the rider and start a bail above 20 ft/s.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bike/object_contacts.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "support/data_folders_fixture.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/track_fixture.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_objects.h"

namespace {

class rider_objects_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        terrain = std::make_unique<test_terrain>(6, 2.0f);
        previous_terrain = active_terrain;
        active_terrain = terrain->get();
        reset_track_lists();
        create_object_grid();
        race_tick = 1; // an object's last hit tick is 0 until it is hit
        // A bar of spheres at head height, above the bike's own parts.
        std::string shape = "26\n";
        for (int row = 0; row < 2; row++)
            for (int i = 0; i < 13; i++)
                shape += std::to_string(-3 + 0.5 * i) + " " + std::to_string(5.5 + row) +
                    " 0\n0.5 0.5 20000 2000\n";
        write_test_file(std::string(get_data_folder(0)) + "bar.shp", shape);
        reset_file_index();
    }
    void TearDown() override
    {
        reset_track_lists();
        free_object_grid();
        active_terrain = previous_terrain;
        terrain.reset();
        race_tick = 0;
        physics_test::TearDown();
    }
    // Rides at speed toward a bar 20 feet ahead, the bike aimed along -z, in the world step's
    // order: contacts with the terrain and the objects, the ODE step, the bike's own step.
    rider_state* ride_into_bar(float speed, int ticks, bool bar = true)
    {
        if (bar)
            add_statue(64, 0, 44, 0, nullptr, nullptr, "@bar.shp");
        rebuild_object_grid();
        rider_state* rider =
            create_rider_state("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        move_rider(rider, 64, 0, 64 - rider->bike.frame_centre[2]);
        dBodyID bodies[] = {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
            rider->fork_lower, rider->swingarm, rider->rider};
        for (dBodyID body : bodies)
            dBodySetLinearVel(body, 0, 0, -speed);
        first_hit_tick = -1;
        bailing_at_first_hit = false;
        for (int t = 0; t < ticks; t++) {
            collide_rider_objects(rider);
            if (bar && first_hit_tick < 0 && get_track_object(0)->last_hit_tick == race_tick) {
                first_hit_tick = race_tick;
                bailing_at_first_hit = rider->bail_timer > 0;
            }
            dWorldStep(physics_world, tick_length);
            dJointGroupEmpty(contact_joint_group);
            step_rider(rider);
            race_tick++;
        }
        return rider;
    }
    std::unique_ptr<test_terrain> terrain;
    terrain_data* previous_terrain = nullptr;
    int first_hit_tick = -1;
    bool bailing_at_first_hit = false;
};

TEST_F(rider_objects_test, RiderBailsAtTheBarAboveTwentyFeetASecond)
{
    struct Case {
        float speed;
        int bails;
    };
    const Case cases[] = {{30, 1}, {22, 1}, {15, 0}, {8, 0}};
    // The bar sits at head height, so only the rider's own shape meets it.
    for (const Case& c : cases) {
        int ticks = int(40 / c.speed * 128);
        rider_state* free_rider = ride_into_bar(c.speed, ticks, false);
        double free_z = dBodyGetPosition(free_rider->rider)[2];
        free_rider_state(free_rider);
        rider_state* rider = ride_into_bar(c.speed, ticks);
        EXPECT_GT(first_hit_tick, 0) << c.speed;
        // The hit itself bails only a fast rider; the bar holds either back.
        EXPECT_EQ(bailing_at_first_hit, c.bails > 0) << c.speed;
        EXPECT_GT(dBodyGetPosition(rider->rider)[2], free_z + 1) << c.speed;
        free_rider_state(rider);
        reset_track_lists();
    }
}

TEST_F(rider_objects_test, RiderAwayFromTheObjectsTouchesNone)
{
    add_statue(10, 0, 10, 0, nullptr, nullptr, "@bar.shp");
    rebuild_object_grid();
    rider_state* rider = ride_into_bar(0, 16); // the bar of this ride is object 1
    EXPECT_EQ(get_track_object(0)->last_hit_tick, 0);
    EXPECT_EQ(get_track_object(1)->last_hit_tick, 0);
    free_rider_state(rider);
}

} // namespace
