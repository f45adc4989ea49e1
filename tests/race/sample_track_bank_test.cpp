// The sample track's bank and catch fence under the real restart and world step: a bike held at
// full throttle from anywhere on the course, pointed along it or 45 degrees off, never leaves
// the terrain nor gets behind the fence; and a bike fallen at the bank's foot rides off again.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "resources/angles.h"
#include "support/sample_race.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "tools/sample_track_ground.h"

namespace {

float world_size() { return active_terrain->world_size; }

// Feet from the bank's foot into the run-off area (negative beyond the foot).
double from_foot(const dReal* p)
{
    return sample_edge_distance(p[0], p[2], world_size()) - sample_bank_foot;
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
    const double fence_line = sample_bank_foot - 2;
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

// How a rider gets off the foot of the bank: while the bike points at the bank it backs up (B)
// with the bars turned toward open ground; then full throttle, the bars turned that way until
// the bike points away from the bank, then straight.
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
    // Positive steering turns the bike right, riding and backing up alike.
    float toward = right[0] * away_x + right[2] * away_z >= 0 ? 1.0f : -1.0f;
    bool back = facing < 0;
    hold(rider, back ? 0.0f : 1.0f, facing < 0.9 ? toward : 0.0f, back ? 1.0f : 0.0f);
}

// Ridden straight at the bank from 80 ft out at 40 ft/s and full throttle, at the middle and the
// quarters of every side and round every corner, the bike falls at the foot or stops against the
// bank; once it is at rest with the rider on, riding away takes it 30 ft from the foot within
// 10 s.
TEST_F(sample_track_bank, a_bike_fallen_at_the_foot_rides_off_again)
{
    int falls = 0;
    const double length = sample_edge_line_length(world_size(), sample_bank_foot);
    const double straight = world_size() - 2 * sample_bank_corner;
    for (int side = 0; side < 4; side++) {
        for (double along : {0.25, 0.5, 0.75, 1.0}) {
            // The last of each side is the middle of the corner after it.
            double arc = side * length / 4 +
                (along < 1 ? along * straight : (straight + length / 4) / 2);
            float foot_x, foot_z, heading;
            sample_edge_line_point(world_size(), sample_bank_foot, arc, &foot_x, &foot_z, &heading);
            // The run-off area lies on the line's left.
            double in_x = -std::sin(heading), in_z = std::cos(heading);
            SCOPED_TRACE(testing::Message() << "foot at " << foot_x << ", " << foot_z);
            rider_state* rider = set_off(float(foot_x + 80 * in_x), float(foot_z + 80 * in_z),
                std::atan2(-in_z, -in_x));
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
            ASSERT_LT(t, 15 * ticks_per_second) << "it neither fell nor stopped";
            falls += rider->bail_timer > 0;
            for (int still = 0; t < 40 * ticks_per_second && still < ticks_per_second; t++) {
                still = rider->bail_timer > 0 ? 0 : still + 1;
                hold(rider, 0, 0, 0);
                step_world();
            }
            ASSERT_EQ(rider->bail_timer, 0) << "the rider is not back on";
            ASSERT_LT(from_foot(dBodyGetPosition(rider->frame)), 10) << "it came to rest away from the foot";
            int away = 0;
            for (; away < 10 * ticks_per_second && from_foot(dBodyGetPosition(rider->frame)) < 30;
                 away++) {
                ride_away_from_bank(rider);
                step_world();
            }
            EXPECT_GE(from_foot(dBodyGetPosition(rider->frame)), 30)
                << "still at the foot after 10 s";
        }
    }
    EXPECT_GE(falls, 8); // most hit the bank hard enough to throw the rider off
}

} // namespace
