// The sample track's bank and catch fence under the real restart and world step: a bike held at
// full throttle from anywhere on the course, pointed along it or 45 degrees off, never leaves the
// terrain nor gets behind the fence; a bike ridden at the bank is stopped by the bank alone and
// rides off again on throttle and steering alone; a bike thrown over the bank's top is caught by
// the fence; and the player held at full throttle from the default lineup, never steering, is
// never held in one place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/angles.h"
#include "support/sample_race.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_objects.h"
#include "tools/sample_track_ground.h"

namespace {

float world_size() { return active_terrain->world_size; }

// Feet from the bank's foot into the run-off area (negative beyond the foot).
double from_foot(const dReal* p)
{
    return sample_edge_distance(p[0], p[2], world_size()) - sample_bank_foot;
}

// The catch fence's panels stand along this line round the bank's top.
constexpr double fence_line = sample_bank_crest - 2;

bool fence_panel(const track_object* object)
{
    return object->model_name && std::strcmp(object->model_name, "@fence.qm") == 0;
}

void clear_fence_hits()
{
    for (int i = 0; i < track_object_list.count; i++)
        if (fence_panel(get_track_object(i)))
            get_track_object(i)->last_hit_tick = -1;
}

int fence_panels_hit()
{
    int hit = 0;
    for (int i = 0; i < track_object_list.count; i++)
        hit += fence_panel(get_track_object(i)) && get_track_object(i)->last_hit_tick >= 0;
    return hit;
}

class sample_track_bank : public sample_race_test {
  protected:
    void SetUp() override
    {
        sample_race_test::SetUp();
        restart({{0, lineup_human}}); // loads the track
    }
    // A fresh race with the human in the first place, its clock long past the start gates'
    // fall, and the bike standing at (x, z), pointed along travel (radians from +x toward +z),
    // shifting by itself.
    rider_state* set_off(float x, float z, double travel)
    {
        race_tick = 0;
        restart({{0, lineup_human}});
        rider_state* rider = rider_slots[0];
        race_tick = race_start_tick + 20 * ticks_per_second;
        place_on_ground(rider, x, z, float(std::atan2(-std::cos(travel), -std::sin(travel))));
        set_automatic_shifting(rider, 1);
        clear_fence_hits();
        return rider;
    }
};

double speed(const rider_state* rider)
{
    const dReal* v = dBodyGetLinearVel(rider->frame);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The held keys: as the frame loop gives them, every tick.
void hold(rider_state* rider, float throttle, float steering, float back_up)
{
    set_throttle(rider, throttle);
    set_clutch(rider, 1);
    set_front_brake(rider, 0);
    set_rear_brake(rider, 0);
    set_steering(rider, steering);
    set_back_up(rider, back_up);
}

// The 64 places along the course go in eight slices, each a test process of its own; under the
// sanitizers every slice rides one place in four.
constexpr int course_places = 64;
constexpr int slices = 8;

class full_throttle : public sample_track_bank, public testing::WithParamInterface<int> {};

TEST_P(full_throttle, from_the_course_stays_on_the_terrain_and_in_front_of_the_fence)
{
#if defined(__SANITIZE_ADDRESS__)
    const int place_step = 4 * slices;
#else
    const int place_step = slices;
#endif
    for (int place = GetParam(); place < course_places; place += place_step) {
        double arc = place * sample_track_length() / course_places;
        for (int turn : {0, -45, 45}) {
            float x, z, travel;
            sample_track_centre(arc, &x, &z, &travel);
            SCOPED_TRACE(testing::Message() << "arc " << arc << " turned " << turn);
            rider_state* rider = set_off(x, z, travel + turn * short_pi / 180);
            for (int t = 0; t < 30 * ticks_per_second; t++) {
                hold(rider, 1, 0, 0);
                step_world();
                const dReal* p = dBodyGetPosition(rider->frame);
                ASSERT_TRUE(p[0] >= 0 && p[2] >= 0 && p[0] <= world_size() && p[2] <= world_size())
                    << "off the terrain at " << p[0] << ", " << p[2] << " after "
                    << double(t) / ticks_per_second << " s";
                ASSERT_GT(sample_edge_distance(p[0], p[2], world_size()), fence_line)
                    << "behind the fence at " << p[0] << ", " << p[1] << ", " << p[2] << " after "
                    << double(t) / ticks_per_second << " s";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(course_slices, full_throttle, testing::Range(0, slices));

// How a rider gets off the foot of the bank on throttle and steering alone: full throttle, the
// bars turned toward open ground until the bike points away from the bank, then straight.
void ride_away_from_bank(rider_state* rider)
{
    const dReal* p = dBodyGetPosition(rider->frame);
    // Away from the bank: the way the distance from the edge grows.
    double away_x = sample_edge_distance(p[0] + 0.5, p[2], world_size()) -
        sample_edge_distance(p[0] - 0.5, p[2], world_size());
    double away_z = sample_edge_distance(p[0], p[2] + 0.5, world_size()) -
        sample_edge_distance(p[0], p[2] - 0.5, world_size());
    dVector3 forward, right;
    dBodyVectorToWorld(rider->frame, 0, 0, -1, forward);
    dBodyVectorToWorld(rider->frame, 1, 0, 0, right);
    double facing = (forward[0] * away_x + forward[2] * away_z) /
        (std::hypot(forward[0], forward[2]) * std::hypot(away_x, away_z));
    // Positive steering turns the bike right.
    float toward = right[0] * away_x + right[2] * away_z >= 0 ? 1.0f : -1.0f;
    hold(rider, 1, facing < 0.9 ? toward : 0.0f, 0);
}

// Ridden straight at the bank from 50 ft out at 40 ft/s and full throttle, at the joints where
// each straight meets a corner, the middle and the quarters of every straight and the middle of
// every corner, the bike is stopped by the bank short of the fence: it falls at the foot, stops
// against the bank, or is turned aside and rides on. Once it is at rest at the foot with the
// rider on, riding away takes it 20 ft from the foot within 20 s.
TEST_F(sample_track_bank, a_bike_fallen_at_the_foot_rides_off_again)
{
    int falls = 0;
    const double length = sample_edge_line_length(world_size(), sample_bank_foot);
    const double straight = world_size() - 2 * sample_bank_corner;
    const double corner = length / 4 - straight;
    for (int side = 0; side < 4; side++) {
        // Along the side: its straight from the joint with the corner before it to the joint
        // with the corner after it, then that corner's middle.
        for (double along : {0.0, 0.25 * straight, 0.5 * straight, 0.75 * straight, straight,
                 straight + corner / 2}) {
            double arc = side * length / 4 + along;
            float foot_x, foot_z, heading;
            sample_edge_line_point(world_size(), sample_bank_foot, arc, &foot_x, &foot_z, &heading);
            // The run-off area lies on the line's left.
            double in_x = -std::sin(heading), in_z = std::cos(heading);
            SCOPED_TRACE(testing::Message() << "foot at " << foot_x << ", " << foot_z);
            rider_state* rider = set_off(
                float(foot_x + 50 * in_x), float(foot_z + 50 * in_z), std::atan2(-in_z, -in_x));
            launch_rider(rider, 40);
            // Full throttle until it falls or stops against the bank, then hands off until the
            // rider is back on and a second after.
            int t = 0;
            for (; t < 15 * ticks_per_second && rider->bail_timer == 0; t++) {
                if (t > ticks_per_second && from_foot(dBodyGetPosition(rider->frame)) < 10 &&
                    speed(rider) < 1)
                    break;
                hold(rider, 1, 0, 0);
                step_world();
            }
            EXPECT_EQ(fence_panels_hit(), 0) << "the bank did not stop it before the fence";
            if (t == 15 * ticks_per_second) {
                // Turned aside by the face, it rides on along the bank.
                EXPECT_GT(speed(rider), 3) << "it is held against the bank";
                continue;
            }
            falls += rider->bail_timer > 0;
            for (int still = 0; t < 40 * ticks_per_second && still < ticks_per_second; t++) {
                still = rider->bail_timer > 0 ? 0 : still + 1;
                hold(rider, 0, 0, 0);
                step_world();
            }
            ASSERT_EQ(rider->bail_timer, 0) << "the rider is not back on";
            ASSERT_LT(from_foot(dBodyGetPosition(rider->frame)), 20)
                << "it came to rest away from the foot";
            int away = 0;
            for (; away < 20 * ticks_per_second && from_foot(dBodyGetPosition(rider->frame)) < 20;
                 away++) {
                ride_away_from_bank(rider);
                step_world();
            }
            EXPECT_GE(from_foot(dBodyGetPosition(rider->frame)), 20)
                << "still at the foot after 20 s";
        }
    }
    EXPECT_GE(falls, 8); // most hit the bank hard enough to throw the rider off
}

// Every body of the rider moved up by height feet.
void lift(rider_state* r, double height)
{
    for (dBodyID body : {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
             r->swingarm, r->rider}) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0], p[1] + height, p[2]);
    }
}

// Thrown over the bank's top at 40 ft/s, 3 ft above it, on the sides and round the corners, a
// bike meets the fence and drops back in front of it.
TEST_F(sample_track_bank, a_bike_thrown_over_the_top_is_caught_by_the_fence)
{
    const double length = sample_edge_line_length(world_size(), sample_bank_crest);
    const double straight = world_size() - 2 * sample_bank_corner;
    for (int side = 0; side < 4; side++) {
        for (double along : {0.5 * straight, (straight + length / 4) / 2}) {
            float crest_x, crest_z, heading;
            sample_edge_line_point(world_size(), sample_bank_crest, side * length / 4 + along,
                &crest_x, &crest_z, &heading);
            double in_x = -std::sin(heading), in_z = std::cos(heading);
            SCOPED_TRACE(testing::Message() << "crest at " << crest_x << ", " << crest_z);
            rider_state* rider = set_off(
                float(crest_x + 6 * in_x), float(crest_z + 6 * in_z), std::atan2(-in_z, -in_x));
            lift(rider, sample_bank_top + 3 - dBodyGetPosition(rider->frame)[1]);
            launch_rider(rider, 40);
            for (int t = 0; t < 5 * ticks_per_second; t++) {
                hold(rider, 1, 0, 0);
                step_world();
                const dReal* p = dBodyGetPosition(rider->frame);
                ASSERT_GT(sample_edge_distance(p[0], p[2], world_size()), fence_line - 3)
                    << "past the fence at " << p[0] << ", " << p[1] << ", " << p[2] << " after "
                    << double(t) / ticks_per_second << " s";
            }
            EXPECT_GT(fence_panels_hit(), 0);
        }
    }
}

// The player in the default lineup holds the throttle from the start and never steers nor
// backs up: wherever the bike goes, nothing holds it within 3 ft of one place for more than 20 s
// of the first 190 s after the drop.
TEST_F(sample_track_bank, the_player_held_at_full_throttle_is_never_held_in_one_place)
{
    lineup_codes.fill(lineup_empty);
    int player = -1;
    for (int g = 0; g < gate_choice_count; g++) {
        lineup_codes[size_t(g)] = gate_choices[size_t(g)].current;
        if (lineup_codes[size_t(g)] == lineup_human)
            player = g;
    }
    ASSERT_GE(player, 0);
    race_tick = 0;
    restart_race(lineup_codes.data(), 0, 0, 0, 5, 0);
    rider_state* rider = rider_slots[player];
    ASSERT_NE(rider, nullptr);
    set_automatic_shifting(rider, 1);
    double held_x = 0, held_z = 0;
    int held_since = 0, longest = 0, longest_since = 0;
    while (race_tick < race_start_tick + 190 * ticks_per_second) {
        hold(rider, 1, 0, 0);
        step_world();
        const dReal* p = dBodyGetPosition(rider->frame);
        if (race_tick <= race_start_tick || std::hypot(p[0] - held_x, p[2] - held_z) > 3) {
            held_x = p[0];
            held_z = p[2];
            held_since = race_tick;
        } else if (race_tick - held_since > longest) {
            longest = race_tick - held_since;
            longest_since = held_since;
        }
    }
    EXPECT_LE(longest, 20 * ticks_per_second)
        << "held " << double(longest) / ticks_per_second << " s from "
        << double(longest_since - race_start_tick) / ticks_per_second << " s after the drop";
}

} // namespace
