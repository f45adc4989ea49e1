// Start gates on the sample track under the real restart and world step: a raised gate holds a
// bike with the throttle open until the drop, and the dropped gates lie flat under the bikes
// of the rows behind.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "support/sample_race.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

// Feet along the start heading of place from its bike's first position, and the speed.
struct start_run {
    rider_state* rider;
    float origin[3];
    float forward[2];
};

start_run watch(int slot, int place)
{
    start_run run = {rider_slots[slot], {}, {}};
    const dReal* p = dBodyGetPosition(run.rider->frame);
    for (int k = 0; k < 3; k++)
        run.origin[k] = float(p[k]);
    float h = start_positions[place].heading;
    run.forward[0] = -std::sin(h);
    run.forward[1] = -std::cos(h);
    return run;
}

float travelled(const start_run& run)
{
    const dReal* p = dBodyGetPosition(run.rider->frame);
    return (float(p[0]) - run.origin[0]) * run.forward[0] +
        (float(p[2]) - run.origin[2]) * run.forward[1];
}

float speed(const start_run& run)
{
    const dReal* v = dBodyGetLinearVel(run.rider->frame);
    return float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// Feet of the front tyre's leading point ahead of the place's gate hinge, along the heading.
float front_tyre_past_hinge(const start_run& run, int place)
{
    const track_object* gate = get_track_object(start_positions[place].object_index);
    const dReal* c = dBodyGetPosition(run.rider->front_wheel);
    float tyre = run.rider->front_contact.torus_radius + run.rider->front_contact.tube_radius;
    return (float(c[0]) - gate->x) * run.forward[0] + (float(c[2]) - gate->z) * run.forward[1] +
        tyre;
}

void open_throttle(rider_state* rider)
{
    set_front_brake(rider, 0);
    set_rear_brake(rider, 0);
    set_clutch(rider, 1);
    set_throttle(rider, 1);
    set_steering(rider, 0);
}

class start_gates : public sample_race_test {};

TEST_F(start_gates, a_raised_gate_holds_a_bike_at_full_throttle_until_the_drop)
{
    // Each start row, the middle and the outside of the row.
    for (int place : {0, 3, 7, 8, 12, 16, 19, 23}) {
        race_tick = 0;
        restart({{place, lineup_human}});
        ASSERT_NE(rider_slots[place], nullptr) << place;
        start_run run = watch(place, place);
        float furthest = 0, nearest_hinge = -100;
        while (race_tick <= race_start_tick) {
            open_throttle(run.rider);
            step_world();
            furthest = std::fmax(furthest, travelled(run));
            nearest_hinge = std::fmax(nearest_hinge, front_tyre_past_hinge(run, place));
        }
        EXPECT_LT(furthest, 1.0f) << place;
        EXPECT_LT(nearest_hinge, -1.0f) << place; // well short of the gate's hinge
        EXPECT_EQ(run.rider->gates_passed, 0) << place;
        EXPECT_EQ(run.rider->bail_timer, 0) << place;
        // Once the gate is down the same throttle takes it away over it.
        int split = -1;
        while (split < 0 && race_tick < race_start_tick + 6 * ticks_per_second) {
            open_throttle(run.rider);
            step_world();
            if (run.rider->gates_passed > 0)
                split = gate_time(run.rider, 0);
        }
        EXPECT_GT(split, race_start_tick) << place;
        EXPECT_GT(travelled(run), 20.0f) << place;
    }
}

TEST_F(start_gates, bikes_of_rows_two_to_five_ride_over_the_fallen_gates_ahead_without_stopping)
{
    // Rows 2 and 3 stand at gates; rows 4 and 5 are the places 10 ft behind rows 1 and 2.
    const int columns = 8;
    for (int row = 1; row < 5; row++) {
        for (int column : {1, 4, 6}) {
            int place = row * columns + column;
            race_tick = 0;
            restart({{place, lineup_human}});
            ASSERT_NE(rider_slots[place], nullptr) << place;
            start_run run = watch(place, place % start_position_count);
            while (race_tick <= race_start_tick) {
                set_front_brake(run.rider, 1);
                set_rear_brake(run.rider, 1);
                step_world();
            }
            // Once under way, until it is 10 ft past the first row's gates.
            float past_first_row = 20.0f * float(row % 3) + 10.0f * float(row / 3) + 13.6f;
            float slowest = 1000;
            bool under_way = false;
            int t = 0;
            for (; t < 8 * ticks_per_second && travelled(run) < past_first_row; t++) {
                open_throttle(run.rider);
                step_world();
                under_way = under_way || speed(run) > 15;
                if (under_way)
                    slowest = std::fmin(slowest, speed(run));
            }
            EXPECT_GT(slowest, 12.0f) << "place " << place;
            EXPECT_LT(t, 4 * ticks_per_second) << "place " << place;
            EXPECT_EQ(run.rider->bail_timer, 0) << place;
        }
    }
}

TEST_F(start_gates, a_bike_stopped_on_a_fallen_gate_sets_off_again)
{
    // The rear or the front tyre standing on the grate of the first row's gate 3, hinge side
    // to free end, from where a back-row bike may have been halted on it.
    const int place = 3;
    const float rear_axle = 6.0f, front_axle = 1.11f; // feet behind the bike's origin
    for (float axle : {rear_axle, front_axle}) {
        for (float on_grate : {0.2f, 0.8f, 1.2f, 1.5f, 1.8f, 2.4f, 3.0f, 3.4f}) {
            race_tick = 0;
            restart({{place, lineup_human}});
            rider_state* rider = rider_slots[place];
            ASSERT_NE(rider, nullptr);
            race_tick = race_start_tick + ticks_per_second;
            for (int t = 0; t < 32; t++)
                step_world(); // the gates fall
            ASSERT_EQ(start_gate_lift[place], 0.0f);
            const track_object* gate = get_track_object(start_positions[place].object_index);
            float h = start_positions[place].heading;
            float back = on_grate - axle; // feet behind the hinge
            place_on_ground(rider, gate->x + back * std::sin(h), gate->z + back * std::cos(h), h);
            start_run run = watch(place, place);
            for (int t = 0; t < ticks_per_second / 2; t++) {
                set_front_brake(rider, 1);
                set_rear_brake(rider, 1);
                step_world();
            }
            int t = 0;
            for (; t < 3 * ticks_per_second && !(travelled(run) > 10 && speed(run) > 10); t++) {
                open_throttle(rider);
                step_world();
            }
            EXPECT_LT(t, 2 * ticks_per_second) << (axle == rear_axle ? "rear" : "front") << " tyre "
                                               << on_grate << " ft up the grate";
        }
    }
}

} // namespace
