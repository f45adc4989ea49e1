// The sample track's bank and the world's edge under the real restart and world step, a bike
// held at the throttle with the bars straight: from anywhere on the course, pointed along it or
// off it, it never leaves the terrain and is never held in one place at the bank; pushed into
// the bank at any point of its foot, joints of a side with a corner included, it is never held
// there; thrown at the bank or its top as fast as any stock bike rides, it stays inside the fence
// and comes back in front of the bank's crest. Ridden at the bank more slowly, the bank alone
// stops it short of the fence and it rides off again on throttle and steering; thrown over the top
// it slides back over the crest; and the player held at full throttle from the default lineup is
// never held in one place.
#include <gtest/gtest.h>

#include <cmath>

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
#include "tools/sample_track_ground.h"

namespace {

float world_size() { return active_terrain->world_size; }

double edge_distance(const dReal* p) { return sample_edge_distance(p[0], p[2], world_size()); }

// Feet from the bank's foot into the run-off area (negative beyond the foot).
double from_foot(const dReal* p) { return edge_distance(p) - sample_bank_foot; }

// On the run-off area or the bank: beyond the course's shoulders, which keep 105 ft from the
// edges. The hay bales along the course are no part of it.
bool beyond_the_course(const dReal* p) { return edge_distance(p) < 105; }

// How far inside the world's nearest side a point lies; below 0 it is off the terrain.
double inside_world(const dReal* p)
{
    return std::fmin(std::fmin(p[0], world_size() - p[0]), std::fmin(p[2], world_size() - p[2]));
}

// The nearest any of the rider's bodies comes to a side of the world.
double nearest_body_to_side(const rider_state* r)
{
    double nearest = inside_world(dBodyGetPosition(r->frame));
    for (dBodyID body :
        {r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower, r->swingarm, r->rider})
        nearest = std::fmin(nearest, inside_world(dBodyGetPosition(body)));
    return nearest;
}

// Faster than any stock bike rides on long flat ground: the quickest, the 2011 yz450f, reaches
// 147.5 ft/s after 45 s in top gear, and on the run-off area bikes come to 134 ft/s at most.
constexpr float fastest_ride = 150;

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

// The longest the frame stays within 3 ft of one place, counted only while it is where the
// caller counts.
struct held_still {
    double x = 0, z = 0;
    int since = 0, longest = 0;
    double longest_x = 0, longest_z = 0, longest_from = 0;
    void note(const dReal* p, bool counts)
    {
        if (!counts || std::hypot(p[0] - x, p[2] - z) > 3) {
            x = p[0];
            z = p[2];
            since = race_tick;
        } else if (race_tick - since > longest) {
            longest = race_tick - since;
            longest_x = x;
            longest_z = z;
            longest_from = double(since - race_start_tick) / ticks_per_second;
        }
    }
    double seconds() const { return double(longest) / ticks_per_second; }
};

testing::Message held_at(const held_still& held)
{
    return testing::Message() << "held " << held.seconds() << " s at " << held.longest_x << ", "
                              << held.longest_z << " from " << held.longest_from
                              << " s after the drop";
}

// The place arc feet along the line at distance from the edge, and the ways into the run-off
// area and out toward the edge there.
struct edge_place {
    float x, z;
    double in_x, in_z;
    double out() const { return std::atan2(-in_z, -in_x); }
};

edge_place edge_line_place(double distance, double arc)
{
    edge_place p;
    float heading;
    sample_edge_line_point(world_size(), distance, arc, &p.x, &p.z, &heading);
    // The run-off area lies on the line's left.
    p.in_x = -std::sin(heading);
    p.in_z = std::cos(heading);
    return p;
}

// A side's run along the line at distance from the edge: its straight, from the joint with the
// corner before it to the joint with the corner after it, then that corner.
double straight_run() { return world_size() - 2 * sample_bank_corner; }
double corner_run(double distance)
{
    return sample_edge_line_length(world_size(), distance) / 4 - straight_run();
}

// The place share of the way along a side's straight and corner: 0 the joint with the corner
// before it, 1 the joint with the corner after it, 2 the end of that corner.
edge_place side_place(double distance, int side, double share)
{
    double along =
        share <= 1 ? share * straight_run() : straight_run() + (share - 1) * corner_run(distance);
    return edge_line_place(
        distance, side * sample_edge_line_length(world_size(), distance) / 4 + along);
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
                // The fence stands along the world's edges.
                const dReal* p = dBodyGetPosition(rider->frame);
                ASSERT_GT(nearest_body_to_side(rider), 0)
                    << "off the terrain or behind the fence, the frame at " << p[0] << ", " << p[1]
                    << ", " << p[2] << " after " << double(t) / ticks_per_second << " s";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(course_slices, full_throttle, testing::Range(0, slices));

// Each of the 64 places along the course, pointed along it and 45 degrees to either side, held at
// full throttle for 90 s: no body of the rider ever leaves the terrain, and the bike is never held
// within 3 ft of one place for more than 20 s beyond the course, on the run-off area or the bank.
class course_ride : public sample_track_bank, public testing::WithParamInterface<int> {};

TEST_P(course_ride, never_leaves_the_terrain_nor_is_held_at_the_bank)
{
    double arc = GetParam() * sample_track_length() / course_places;
    for (int turn : {0, -45, 45}) {
        float x, z, travel;
        sample_track_centre(arc, &x, &z, &travel);
        SCOPED_TRACE(testing::Message() << "arc " << arc << " turned " << turn);
        rider_state* rider = set_off(x, z, travel + turn * short_pi / 180);
        held_still held;
        for (int t = 0; t < 90 * ticks_per_second; t++) {
            hold(rider, 1, 0, 0);
            step_world();
            const dReal* p = dBodyGetPosition(rider->frame);
            ASSERT_GT(nearest_body_to_side(rider), 0)
                << "off the terrain, the frame at " << p[0] << ", " << p[2] << " after "
                << double(t) / ticks_per_second << " s";
            held.note(p, beyond_the_course(p));
        }
        EXPECT_LE(held.seconds(), 20) << held_at(held);
    }
}

INSTANTIATE_TEST_SUITE_P(course_places, course_ride, testing::Range(0, course_places));

// Standing 8 ft in front of the foot, or ridden at it from 50 ft at 40 ft/s, facing the bank at 32
// places round it (the joints of each side with the corners among them), then held at full
// throttle for 60 s: the bike is never held within 3 ft of one place for more than 20 s beyond
// the course.
class foot_ride : public sample_track_bank, public testing::WithParamInterface<int> {};

TEST_P(foot_ride, pushed_into_the_bank_is_never_held_there)
{
    // Every side's straight and corner in quarters.
    edge_place foot = side_place(sample_bank_foot, GetParam() / 8, 0.25 * (GetParam() % 8));
    for (float from : {8.0f, 50.0f}) {
        SCOPED_TRACE(testing::Message()
            << "foot at " << foot.x << ", " << foot.z << ", from " << from << " ft");
        rider_state* rider =
            set_off(float(foot.x + from * foot.in_x), float(foot.z + from * foot.in_z), foot.out());
        if (from > 10)
            launch_rider(rider, 40);
        held_still held;
        for (int t = 0; t < 60 * ticks_per_second; t++) {
            hold(rider, 1, 0, 0);
            step_world();
            const dReal* p = dBodyGetPosition(rider->frame);
            held.note(p, beyond_the_course(p));
        }
        EXPECT_LE(held.seconds(), 20) << held_at(held);
    }
}

INSTANTIATE_TEST_SUITE_P(foot_places, foot_ride, testing::Range(0, 32));

// Every body of the rider moved up by height feet.
void lift(rider_state* r, double height)
{
    for (dBodyID body : {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
             r->swingarm, r->rider}) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0], p[1] + height, p[2]);
    }
}

// Thrown as fast as any stock bike rides, straight at the bank and 30 and 60 degrees to either
// side, from 20 ft in front of its foot and from 3 ft above its top just behind the crest, at
// the joints of each side with the corners, the middle of each side and each corner, then held
// at full throttle for 60 s: no body leaves the terrain, the one fence along its edges, the bike
// is never held within 3 ft of one place for more than 20 s beyond the course, and in the last
// 30 s it is back in front of the crest, off the top.
class thrown_at_the_edge : public sample_track_bank, public testing::WithParamInterface<int> {};

TEST_P(thrown_at_the_edge, stays_inside_the_fence_and_comes_back_in_front_of_the_crest)
{
    // The joint, the middle of the straight and the middle of the corner.
    double share = 0.5 * (GetParam() % 3);
    for (bool from_top : {false, true}) {
        double line = from_top ? sample_bank_crest - 6 : sample_bank_foot + 20;
        edge_place start = side_place(line, GetParam() / 3, share);
        for (int turn : {0, -30, 30, -60, 60}) {
            SCOPED_TRACE(testing::Message()
                << (from_top ? "from the top at " : "from the run-off at ") << start.x << ", "
                << start.z << " turned " << turn);
            rider_state* rider = set_off(start.x, start.z, start.out() + turn * short_pi / 180);
            if (from_top)
                lift(rider, sample_bank_top + 3 - dBodyGetPosition(rider->frame)[1]);
            launch_rider(rider, fastest_ride);
            held_still held;
            bool back = false;
            for (int t = 0; t < 60 * ticks_per_second; t++) {
                hold(rider, 1, 0, 0);
                step_world();
                const dReal* p = dBodyGetPosition(rider->frame);
                ASSERT_GT(nearest_body_to_side(rider), 0)
                    << "off the terrain, the frame at " << p[0] << ", " << p[1] << ", " << p[2]
                    << " after " << double(t) / ticks_per_second << " s";
                held.note(p, beyond_the_course(p));
                back = back || (t >= 30 * ticks_per_second && edge_distance(p) > sample_bank_crest);
            }
            EXPECT_LE(held.seconds(), 20) << held_at(held);
            const dReal* p = dBodyGetPosition(rider->frame);
            EXPECT_TRUE(back) << "on the top all the last 30 s, at " << p[0] << ", " << p[1] << ", "
                              << p[2] << " at the end";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(edge_places, thrown_at_the_edge, testing::Range(0, 12));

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
// against the bank, or is turned aside and rides on. Once it is at rest with the rider on,
// riding away takes it 20 ft from the foot within 20 s, unless the bank threw it that far back.
TEST_F(sample_track_bank, a_bike_fallen_at_the_foot_rides_off_again)
{
    int falls = 0;
    for (int side = 0; side < 4; side++) {
        for (double share : {0.0, 0.25, 0.5, 0.75, 1.0, 1.5}) {
            edge_place foot = side_place(sample_bank_foot, side, share);
            SCOPED_TRACE(testing::Message() << "foot at " << foot.x << ", " << foot.z);
            rider_state* rider =
                set_off(float(foot.x + 50 * foot.in_x), float(foot.z + 50 * foot.in_z), foot.out());
            launch_rider(rider, 40);
            // Full throttle until it falls or stops against the bank, then hands off until the
            // rider is back on and a second after.
            int t = 0;
            double nearest_side = inside_world(dBodyGetPosition(rider->frame));
            for (; t < 15 * ticks_per_second && rider->bail_timer == 0; t++) {
                if (t > ticks_per_second && from_foot(dBodyGetPosition(rider->frame)) < 10 &&
                    speed(rider) < 1)
                    break;
                hold(rider, 1, 0, 0);
                step_world();
                nearest_side =
                    std::fmin(nearest_side, inside_world(dBodyGetPosition(rider->frame)));
            }
            EXPECT_GT(nearest_side, 10) << "the bank did not stop it short of the fence";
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
            if (from_foot(dBodyGetPosition(rider->frame)) >= 20)
                continue; // thrown back off the bank, it is away already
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

// Thrown over the bank's top at 40 ft/s, 3 ft above it, on the sides and round the corners, a
// bike comes down on the top, stays inside the fence along the world's edge and is back over the
// crest within 60 s: the top rolls it back, most slowly out of a corner, 120 ft from the crest.
TEST_F(sample_track_bank, a_bike_thrown_over_the_top_rolls_back_over_the_crest)
{
    for (int side = 0; side < 4; side++) {
        for (double share : {0.5, 1.5}) {
            edge_place crest = side_place(sample_bank_crest, side, share);
            SCOPED_TRACE(testing::Message() << "crest at " << crest.x << ", " << crest.z);
            rider_state* rider = set_off(
                float(crest.x + 6 * crest.in_x), float(crest.z + 6 * crest.in_z), crest.out());
            lift(rider, sample_bank_top + 3 - dBodyGetPosition(rider->frame)[1]);
            launch_rider(rider, 40);
            bool over = false, back = false;
            for (int t = 0; t < 60 * ticks_per_second && !back; t++) {
                hold(rider, 1, 0, 0);
                step_world();
                const dReal* p = dBodyGetPosition(rider->frame);
                ASSERT_GT(nearest_body_to_side(rider), 0)
                    << "past the fence at " << p[0] << ", " << p[1] << ", " << p[2] << " after "
                    << double(t) / ticks_per_second << " s";
                over = over || edge_distance(p) < sample_bank_crest;
                back = over && edge_distance(p) > sample_bank_crest;
            }
            EXPECT_TRUE(over) << "it never came down on the top";
            const dReal* p = dBodyGetPosition(rider->frame);
            EXPECT_TRUE(back) << "still on the top at " << p[0] << ", " << p[1] << ", " << p[2];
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
    held_still held;
    while (race_tick < race_start_tick + 190 * ticks_per_second) {
        hold(rider, 1, 0, 0);
        step_world();
        held.note(dBodyGetPosition(rider->frame), race_tick > race_start_tick);
    }
    EXPECT_LE(held.seconds(), 20) << held_at(held);
}

} // namespace
