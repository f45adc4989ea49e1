// Robots racing on the sample track through the real restart and world step, on the seed lines
// the data program learnt: every skill with a full and a crowded start gate, robots knocked
// over or put off their line, learning from the robots' runs and from a local rider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_state.h"
#include "race/game_state.h"
#include "race/gate_progress.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/robot_path.h"
#include "race/world_step.h"
#include "resources/angles.h"
#include "support/line_fixture.h"
#include "support/sample_race.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "tools/sample_track_ground.h"
#include "tools/seed_lines.h"

namespace {

// A robot's rider record and what is watched of it, tick by tick.
struct watched_robot {
    rider_state* rider;
    float start[3];
    int moved_off = -1;    // tick
    int last_progress = 0; // tick of its last gate, or of the drop
    int longest_without_gate = 0;
    bool finite = true;
};

class robot_race : public sample_race_test {
  protected:
    void TearDown() override
    {
        line_learning = 0;
        line_skill = -1;
        sample_race_test::TearDown();
    }
    // Robots in gates 0 to count - 1.
    void start(int count, int skill, int laps = 3)
    {
        lineup_codes.fill(0);
        for (int s = 0; s < count; s++)
            lineup_codes[size_t(s)] = lineup_robot;
        restart_race(lineup_codes.data(), 0, 0, 0, laps, skill);
        robots.clear();
        for (int s = 0; s < count; s++) {
            ASSERT_NE(rider_slots[s], nullptr);
            watched_robot w;
            w.rider = rider_slots[s];
            const dReal* p = dBodyGetPosition(w.rider->frame);
            for (int k = 0; k < 3; k++)
                w.start[k] = float(p[k]);
            w.last_progress = race_start_tick;
            robots.push_back(w);
        }
    }
    void tick()
    {
        step_world();
        for (watched_robot& w : robots) {
            rider_state* r = w.rider;
            const dReal* p = dBodyGetPosition(r->frame);
            float c[] = {float(p[0]), float(p[1]), float(p[2]), r->throttle, r->clutch,
                r->front_brake, r->rear_brake, r->steer, r->sit_dab};
            for (float v : c)
                w.finite = w.finite && std::isfinite(v);
            float dx = float(p[0]) - w.start[0], dz = float(p[2]) - w.start[2];
            if (w.moved_off < 0 && dx * dx + dz * dz > 9)
                w.moved_off = race_tick;
            if (r->gates_passed > 0 && gate_time(r, r->gates_passed - 1) > w.last_progress)
                w.last_progress = gate_time(r, r->gates_passed - 1);
            if (!r->finished && race_tick > race_start_tick)
                w.longest_without_gate =
                    std::max(w.longest_without_gate, race_tick - w.last_progress);
        }
    }
    // Until every robot has finished, or for at most that long after the drop.
    void race_until_finished(double seconds)
    {
        int end = race_start_tick + int(seconds * ticks_per_second);
        while (!results_written && race_tick < end)
            tick();
    }
    void race_for(double seconds)
    {
        int end = race_tick + int(seconds * ticks_per_second);
        while (race_tick < end)
            tick();
    }
    std::vector<watched_robot> robots;
};

// The whole bike turned by angle about the vertical through its frame and moved by (dx, dz),
// set down on the ground there and standing still, as if it had been put there.
void put_bike(rider_state* r, double angle, float dx, float dz)
{
    dBodyID bodies[] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    const dReal* f = dBodyGetPosition(r->frame);
    dVector3 centre = {f[0], f[1], f[2]};
    float dy = terrain_height_at(active_terrain, float(centre[0] + dx), float(centre[2] + dz)) -
        terrain_height_at(active_terrain, float(centre[0]), float(centre[2])) + 0.25f;
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 0, 1, 0, angle);
    for (dBodyID body : bodies) {
        const dReal* p = dBodyGetPosition(body);
        dVector3 d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]}, e;
        dMultiply0_331(e, turn, d);
        dBodySetPosition(body, centre[0] + e[0] + dx, centre[1] + e[1] + dy, centre[2] + e[2] + dz);
        dQuaternion q, t, now;
        dQfromR(t, turn);
        const dReal* was = dBodyGetQuaternion(body);
        for (int i = 0; i < 4; i++)
            q[i] = was[i];
        dQMultiply0(now, t, q);
        dBodySetQuaternion(body, now);
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
    }
    // Standing still is what the separation-bail test sees.
    memset(r->rider_velocities, 0, sizeof r->rider_velocities);
}

// Every gate of the rider's course so far has its stamp.
bool every_gate_passed(const rider_state* r)
{
    for (int g = 0; g < r->gates_passed; g++)
        if (gate_time(r, g) == -1)
            return false;
    return true;
}

// The checks of a finished race: every robot moved off after its reaction, finished (a lapped
// robot after fewer laps), passed its gates in order and never gave a value that is no number.
void expect_clean_race(const std::vector<watched_robot>& robots)
{
    for (size_t i = 0; i < robots.size(); i++) {
        SCOPED_TRACE(i);
        const watched_robot& w = robots[i];
        rider_state* r = w.rider;
        EXPECT_TRUE(w.finite);
        EXPECT_EQ(r->finished, 1);
        EXPECT_GT(w.moved_off, race_start_tick);
        EXPECT_LT(w.moved_off * tick_length, r->start_reaction + 3);
        EXPECT_GE(r->gates_passed, first_lap_entries);
        int last = -1;
        for (int g = 0; g < r->gates_passed; g++) {
            int t = gate_time(r, g);
            if (t != -1) {
                EXPECT_GT(t, last) << g;
                last = t;
            }
        }
        EXPECT_EQ(r->steer_tick, -1000000);
        EXPECT_GT(r->lines_picked, 0);
    }
}

// How many robots passed every gate, rode every lap within 0.9 to 1.6 seed laps and never went
// 30 s between gates.
int robots_on_pace(const std::vector<watched_robot>& robots, double first_seed, double lap_seed)
{
    int on_pace = 0;
    for (const watched_robot& w : robots) {
        bool ok = w.longest_without_gate <= 30 * ticks_per_second && every_gate_passed(w.rider);
        for (int lap = 1; lap <= lap_and_gate(w.rider); lap++) {
            double seed = lap == 1 ? first_seed : lap_seed;
            double t = lap_time(w.rider, lap);
            ok = ok && t >= 0.9 * seed && t <= 1.6 * seed;
        }
        on_pace += ok;
    }
    return on_pace;
}

class eight_robots : public robot_race, public testing::WithParamInterface<int> {};

// With learning on, the next restart saves the robots' runs and reads them back.
TEST_P(eight_robots, RideThreeCleanLapsNearTheSeedLapTimeAndTheirRunsAreLearnt)
{
    line_learning = 1;
    start(8, GetParam());
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
        ASSERT_EQ(line_library[i].tests, 0);
    double first_seed = seed_lap_seconds(0, first_lap_segments, seed_drop_tick);
    double lap_seed = seed_lap_seconds(first_lap_segments, normal_lap_segments, 0);
    race_until_finished(3 * 1.6 * lap_seed + 60);
    EXPECT_EQ(results_written, 1);
    expect_clean_race(robots);
    // A hard crash costs a robot the wait until it is put back on its line: every robot finishes
    // in order, three quarters of them on pace.
    EXPECT_GE(robots_on_pace(robots, first_seed, lap_seed), 6);
    for (const watched_robot& w : robots)
        EXPECT_EQ(lap_and_gate(w.rider), 3);

    start(8, GetParam());
    int tested = 0, routed = 0;
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
        tested += line_library[i].tests > 0;
    for (int i = 0; i < 3 * line_segment_count; i++)
        routed += route_tables[i] != 0;
    EXPECT_GT(tested, 0);
    EXPECT_GT(routed, 0);
}

INSTANTIATE_TEST_SUITE_P(skills, eight_robots, testing::Values(0, 1, 2));

// Eight abreast three rows deep, the start is a crush: robots knock each other over and queue
// behind fallen ones at the first turns until they are put back on their lines, so the pace is
// asked of two thirds of them, and two put back late may not finish in the time. The crush is
// the first lap; the sanitizers watch it through the first turns.
class twenty_four_robots : public robot_race, public testing::WithParamInterface<int> {};

TEST_P(twenty_four_robots, FinishTheFirstLapInOrderMostOnPace)
{
    start(24, GetParam(), 1);
#if defined(__SANITIZE_ADDRESS__)
    race_for(race_start_tick * tick_length + 40 - race_tick * tick_length);
    for (const watched_robot& w : robots) {
        EXPECT_TRUE(w.finite);
        EXPECT_GT(w.moved_off, race_start_tick);
    }
#else
    double first_seed = seed_lap_seconds(0, first_lap_segments, seed_drop_tick);
    race_until_finished(1.6 * first_seed + 30);
    std::vector<watched_robot> finished;
    for (const watched_robot& w : robots)
        if (w.rider->finished)
            finished.push_back(w);
    EXPECT_GE(finished.size(), 22u);
    expect_clean_race(finished);
    EXPECT_GE(robots_on_pace(robots, first_seed, first_seed), 16);
#endif
}

INSTANTIATE_TEST_SUITE_P(skills, twenty_four_robots, testing::Values(0, 1, 2));

TEST_F(robot_race, KnockedOverOrTurnedAroundOffTheLineARobotStillReachesItsNextGate)
{
    start(8, 0);
    race_for(race_start_tick * tick_length + 40 - race_tick * tick_length);
    rider_state* knocked = robots[0].rider;
    rider_state* turned = robots[1].rider;
    // Sideways off the line: 40 ft to the left of the way it rides, facing back.
    dVector3 left;
    dBodyVectorToWorld(turned->frame, -1, 0, 0, left);
    // A shove from the side at shoulder height for one tick knocks the first over.
    dVector3 side;
    dBodyVectorToWorld(knocked->frame, 1, 0, 0, side);
    float shove = 40 * 32 * knocked->total_mass;
    dBodyAddForce(knocked->rider, shove * side[0], 0, shove * side[2]);
    put_bike(turned, short_pi, float(40 * left[0]), float(40 * left[2]));
    int knocked_gates = knocked->gates_passed, turned_gates = turned->gates_passed;
    int knocked_at = -1, turned_at = -1;
    bool fell = false;
    for (int t = 0; t < 30 * ticks_per_second && (knocked_at < 0 || turned_at < 0); t++) {
        tick();
        fell = fell || knocked->bail_timer > 0 || std::fabs(body_tilt_angle(knocked->frame)) > 1.2f;
        if (knocked_at < 0 && knocked->gates_passed > knocked_gates)
            knocked_at = t;
        if (turned_at < 0 && turned->gates_passed > turned_gates)
            turned_at = t;
    }
    EXPECT_TRUE(fell);
    EXPECT_GE(knocked_at, 0);
    EXPECT_GE(turned_at, 0);
    EXPECT_TRUE(robots[0].finite && robots[1].finite);
}

// How far the robot is from the nearest sample of its path.
float off_its_path(const rider_state* r)
{
    const dReal* p = dBodyGetPosition(r->frame);
    float x = float(p[0]), z = float(p[2]);
    const line_sample& s = path_sample(r, nearest_sample(r, x, z, 0, r->path.count - 1));
    return std::hypot(s.x - x, s.z - z);
}

// In the whoops before the finish, where the line runs straight at about 15 ft/s, a robot of each
// skill set down 15 ft aside of its line rides back onto it and stays there, rather than swinging
// past it from one edge of the track to the other.
TEST_F(robot_race, ARobotWideOfItsLineRidesBackOntoItWithoutWeaving)
{
    for (int skill = 0; skill < 3; skill++) {
        SCOPED_TRACE(skill);
        start(1, skill, 1);
        rider_state* r = robots[0].rider;
        const int whoops = first_lap_entries - 1; // heading for the finish
        while ((r->gates_passed < whoops || dBodyGetPosition(r->frame)[2] > 450) &&
            race_tick < race_start_tick + 120 * ticks_per_second)
            tick();
        ASSERT_EQ(r->gates_passed, whoops);
        put_bike(r, 0, 15, 0);
        ASSERT_GT(off_its_path(r), 12);
        float back = -1, most_after = 0;
        for (int t = 0; t < 10 * ticks_per_second && r->gates_passed == whoops; t++) {
            tick();
            float off = off_its_path(r);
            if (back < 0 && off < 3)
                back = float(t * tick_length);
            if (back >= 0)
                most_after = std::fmax(most_after, off);
        }
        EXPECT_GE(back, 0);
        EXPECT_LT(most_after, 6);
    }
}

// A robot's controls recorded tick by tick, then given to a local rider on the same bike from
// the same place: the rider rides the robot's way and its clean segments become lines.
TEST_F(robot_race, ALocalRiderOnARobotsControlsTeachesLines)
{
    struct controls {
        float throttle, clutch, front_brake, rear_brake, steer, sit_dab;
        float full_lock_speed, restricted_lock_speed, restricted_lock;
        int gear;
        unsigned char options;
    };
    std::vector<controls> recorded;
    race_tick = 77;
    start(1, 0);
    int drop = race_start_tick;
    rider_state* r = rider_slots[0];
    while (r->gates_passed < first_lap_entries + 2 && race_tick < drop + 200 * ticks_per_second) {
        tick();
        recorded.push_back({r->throttle, r->clutch, r->front_brake, r->rear_brake, r->steer,
            r->sit_dab, r->full_lock_speed, r->restricted_lock_speed, r->restricted_lock, r->gear,
            r->options});
    }
    ASSERT_GE(r->gates_passed, first_lap_entries + 2);

    // The same restart again (the old race tick seeds it), the robot handed to the local rider.
    line_learning = 1;
    race_tick = 77;
    start(1, 0);
    ASSERT_EQ(race_start_tick, drop);
    r = rider_slots[0];
    slot_kind[0] = slot_local_human;
    r->personality_index = 0;
    int before = line_id_counter;
    for (const controls& c : recorded) {
        r->throttle = c.throttle;
        r->clutch = c.clutch;
        r->front_brake = c.front_brake;
        r->rear_brake = c.rear_brake;
        r->steer = c.steer;
        r->sit_dab = c.sit_dab;
        r->full_lock_speed = c.full_lock_speed;
        r->restricted_lock_speed = c.restricted_lock_speed;
        r->restricted_lock = c.restricted_lock;
        r->gear = c.gear;
        r->options = c.options;
        tick();
    }
    EXPECT_GE(r->gates_passed, first_lap_entries);
    EXPECT_GT(line_id_counter, before);
}

// A player who never moves off the first start place, with 15 Novices behind and beside: the
// robot right behind the still bike does not wait for it at the gate but gets round it (set down
// beside it, not behind it again, if it rides into it), so it crosses the start line within 10 s
// of the drop, as every other robot does.
TEST_F(robot_race, TheRobotBehindAStillPlayerCrossesTheStartLineWithinTenSecondsOfTheDrop)
{
    lineup_codes.fill(0);
    lineup_codes[0] = lineup_human;
    for (int s = 1; s < 16; s++)
        lineup_codes[size_t(s)] = lineup_robot;
    race_tick = 0;
    restart_race(lineup_codes.data(), 0, 0, 0, 1, 0);
    ASSERT_EQ(slot_kind[0], slot_local_human);
    float x0, z0, x1, z1, heading;
    sample_track_centre(sample_start_line_arc, &x0, &z0, &heading);
    sample_track_centre(sample_start_line_arc + 1, &x1, &z1, &heading);
    auto past_start_line = [&](const rider_state* r) {
        const dReal* p = dBodyGetPosition(r->front_wheel);
        return (float(p[0]) - x0) * (x1 - x0) + (float(p[2]) - z0) * (z1 - z0) > 0;
    };
    std::vector<int> crossed(16, -1);
    int end = race_start_tick + 10 * ticks_per_second;
    while (race_tick <= end) {
        step_world();
        for (int s = 0; s < 16; s++)
            if (crossed[size_t(s)] < 0 && past_start_line(rider_slots[s]))
                crossed[size_t(s)] = race_tick;
    }
    EXPECT_EQ(crossed[0], -1); // the player stands where it was
    for (int s = 1; s < 16; s++)
        EXPECT_GE(crossed[size_t(s)], race_start_tick) << "slot " << s;
}

// Rate at which the rider's distance to its next gate grows, in ft/s: riding away from it.
float away_from_next_gate(const rider_state* r)
{
    bool scored;
    const gate* g = gate_of_pass(r->gates_passed, &scored);
    if (!g)
        return 0;
    const dReal* p = dBodyGetPosition(r->frame);
    const dReal* v = dBodyGetLinearVel(r->frame);
    float dx = float(p[0]) - g->position[0], dz = float(p[2]) - g->position[2];
    float d = std::hypot(dx, dz);
    return d > 0 ? (float(v[0]) * dx + float(v[2]) * dz) / d : 0;
}

// A robot of each skill on the first straight, thrown 40 or 80 ft off it to the outside or 120 ft
// into the infield, riding on along it at 20 or 40 ft/s: it comes back onto its path ahead of
// where it was thrown off within 12 s (10.1 s at worst, 80 ft out at 20 ft/s), by riding or by a
// put-back, and never rides away from its next gate for more than 2 s on the way (off its path,
// the aim at the place where it left pulled a robot back along the straight, and one far off
// rode on beside the course).
TEST_F(robot_race, ARobotFarOffTheFirstStraightRejoinsItsPathAheadAndNeverRidesAwayFromItsGate)
{
    struct throw_case {
        float aside; // ft along z: negative to the outside
        float speed; // ft/s
    } cases[] = {{-40, 20}, {-40, 40}, {-80, 20}, {-80, 40}, {120, 20}, {120, 40}};
    for (int skill = 0; skill < 3; skill++) {
        for (const throw_case& c : cases) {
            SCOPED_TRACE(testing::Message()
                << "skill " << skill << ", " << c.aside << " ft aside at " << c.speed << " ft/s");
            race_tick = 0;
            start(1, skill, 1);
            rider_state* r = robots[0].rider;
            while (dBodyGetPosition(r->frame)[0] < 340 &&
                race_tick < race_start_tick + 30 * ticks_per_second)
                tick();
            ASSERT_EQ(r->gates_passed, 2);
            put_bike(r, 0, 0, c.aside);
            launch_rider(r, c.speed);
            float thrown_at = float(dBodyGetPosition(r->frame)[0]);
            ASSERT_GT(off_its_path(r), std::fabs(c.aside) - 10);
            int back = -1, away = 0, longest_away = 0;
            float back_at = 0;
            for (int t = 0; t < 20 * ticks_per_second && back < 0; t++) {
                tick();
                away = away_from_next_gate(r) > 3 ? away + 1 : 0;
                longest_away = std::max(longest_away, away);
                if (off_its_path(r) < 6) {
                    back = t;
                    back_at = float(dBodyGetPosition(r->frame)[0]);
                }
            }
            std::printf("skill %d, %.0f ft aside at %.0f ft/s: back on its path after %.1f s, %.0f "
                        "ft on; away from its gate at most %.1f s\n",
                skill, c.aside, c.speed, back * tick_length, back_at - thrown_at,
                longest_away * tick_length);
            EXPECT_GE(back, 0);
            EXPECT_LE(back, 12 * ticks_per_second);
            EXPECT_GT(back_at, thrown_at);
            EXPECT_LE(longest_away, 2 * ticks_per_second);
        }
    }
}

// Where a bike stands from a rider's place and heading: ft ahead, and ft aside.
void from_rider(const rider_state* r, const dReal* q, float* ahead, float* aside)
{
    const dReal* p = dBodyGetPosition(r->frame);
    dVector3 f;
    dBodyVectorToWorld(r->frame, 0, 0, -1, f);
    float length = float(std::hypot(f[0], f[2]));
    float dx = float(q[0] - p[0]), dz = float(q[2] - p[2]);
    *ahead = (dx * float(f[0]) + dz * float(f[2])) / length;
    *aside = std::fabs(dx * float(f[2]) - dz * float(f[0])) / length;
}

// A player who never moves off, or rides 15 ft and brakes to a stop, with 15 or 39 Novices
// behind and beside. The robot behind him launches round him or holds: it never shoves his bike
// nor falls within 10 ft of it in the first 10 s (it rode into his rear wheel). No robot is put
// back behind him in his lane, from where it rides into him again, and every robot passes gate 1
// (one stood behind him for good, and one was set down behind him every 10 s). In the first
// start place, at the course's edge, the robot behind passes the start gate within 15 s of the
// drop. In the middle of the front row the rows behind ride by on both sides of it first, and
// room beside its place comes only after them: there it passed the start gate 14.2 and 16.6 s
// after the drop, and is held to 20 s.
TEST_F(robot_race, NoRobotRidesIntoOrIsSetDownBehindAPlayerStandingOnTheCourse)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the race figures are the plain build's";
#endif
    struct player_case {
        int robots;
        int place;        // the player's start place
        float rides;      // ft before the player brakes to a stop; 0: he never moves off
        int gate_seconds; // after the drop, for the robot behind him to pass the start gate
    } cases[] = {{15, 0, 0, 15}, {15, 0, 15, 15}, {39, 0, 0, 15}, {39, 3, 0, 20}, {39, 4, 0, 20}};
    for (const player_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.robots << " robots, the player in start place "
                                        << c.place << " riding " << c.rides << " ft");
        lineup_codes.fill(0);
        for (int s = 0; s <= c.robots; s++)
            lineup_codes[size_t(s)] = s == c.place ? lineup_human : lineup_robot;
        race_tick = 0;
        restart_race(lineup_codes.data(), 0, 0, 0, 1, 0);
        rider_state* player = rider_slots[c.place];
        ASSERT_EQ(slot_kind[c.place], slot_local_human);
        auto robot = [&](int s) { return s != c.place; };
        int behind = -1;
        float nearest = 1e9f;
        for (int s = 0; s <= c.robots; s++) {
            float ahead, aside;
            if (!robot(s))
                continue;
            from_rider(player, dBodyGetPosition(rider_slots[s]->frame), &ahead, &aside);
            if (ahead < 0 && aside < 1.5f && -ahead < nearest) {
                nearest = -ahead;
                behind = s;
            }
        }
        ASSERT_GE(behind, 0);
        const dReal* p = dBodyGetPosition(player->frame);
        float start_x = float(p[0]), start_z = float(p[2]);
        float rest_x = start_x, rest_z = start_z;
        bool at_rest = c.rides == 0, braking = false;
        float most_shoved = 0;
        int falls_near = 0, behind_in_lane = 0, gate_zero = -1;
        int end = race_start_tick + 60 * ticks_per_second;
        auto all_past_gate_one = [&] {
            for (int s = 0; s <= c.robots; s++)
                if (robot(s) && rider_slots[s]->gates_passed < 2)
                    return false;
            return true;
        };
        while (race_tick < end && !(all_past_gate_one() && gate_zero >= 0)) {
            if (race_tick >= race_start_tick && c.rides > 0) {
                p = dBodyGetPosition(player->frame);
                braking = braking || std::hypot(p[0] - start_x, p[2] - start_z) > c.rides;
                set_clutch(player, braking ? 0 : 1);
                set_throttle(player, braking ? 0 : 0.3f);
                set_front_brake(player, braking ? 1 : 0);
                set_rear_brake(player, braking ? 1 : 0);
                set_sit_dab(player, braking ? 1 : 0);
            }
            step_world();
            p = dBodyGetPosition(player->frame);
            const dReal* v = dBodyGetLinearVel(player->frame);
            if (!at_rest && braking && std::hypot(v[0], v[2]) < 0.5) {
                at_rest = true;
                rest_x = float(p[0]);
                rest_z = float(p[2]);
            }
            bool early = race_tick < race_start_tick + 10 * ticks_per_second;
            if (at_rest && early)
                most_shoved =
                    std::max(most_shoved, float(std::hypot(p[0] - rest_x, p[2] - rest_z)));
            for (int s = 0; s <= c.robots; s++) {
                if (!robot(s))
                    continue;
                const rider_state* r = rider_slots[s];
                const dReal* q = dBodyGetPosition(r->frame);
                bool down = r->bail_timer > 0 || std::fabs(body_tilt_angle(r->frame)) > 1.2f;
                if (early && down && std::hypot(q[0] - p[0], q[2] - p[2]) < 10)
                    falls_near++;
                if (r->put_back_tick == race_tick - 1 && race_tick - 1 > race_start_tick &&
                    at_rest) {
                    float ahead, aside;
                    from_rider(player, q, &ahead, &aside);
                    behind_in_lane += ahead < 0 && ahead > -60 && aside < 3;
                }
            }
            if (gate_zero < 0 && rider_slots[behind]->gates_passed > 0)
                gate_zero = race_tick;
        }
        std::printf("%d robots, the player in start place %d riding %.0f ft: robot %d behind him "
                    "passed the start gate %.1f s after the drop; shoved %.1f ft, %d ticks fallen "
                    "near him, %d put-backs behind him in his lane\n",
            c.robots, c.place, c.rides, behind, (gate_zero - race_start_tick) * tick_length, most_shoved,
            falls_near, behind_in_lane);
        EXPECT_TRUE(at_rest);
        EXPECT_LT(most_shoved, 1);
        EXPECT_EQ(falls_near, 0);
        EXPECT_EQ(behind_in_lane, 0);
        EXPECT_GE(gate_zero, race_start_tick);
        EXPECT_LE(gate_zero, race_start_tick + c.gate_seconds * ticks_per_second);
        for (int s = 0; s <= c.robots; s++)
            if (robot(s)) {
                EXPECT_GE(rider_slots[s]->gates_passed, 2) << "slot " << s;
            }
    }
}

// A tick of the world step runs the robots' auto pilot and every rider's gate detector.
TEST_F(robot_race, TheWorldStepRunsTheAutoPilotAndTheGateDetector)
{
    start(2, 0);
    slot_kind[1] = slot_local_human;
    rider_slots[1]->personality_index = 0;
    step_world();
    EXPECT_GT(rider_slots[0]->path.count, 0); // picked its first line
    EXPECT_EQ(rider_slots[1]->path.count, 0);
    // Both sampled the tick-0 place of their frame.
    EXPECT_EQ(rider_slots[1]->segment_samples[0].count, 1);
    EXPECT_EQ(rider_slots[0]->segment_samples[0].count, 0); // robots do not sample
    // The first gate's stamp from a rider put on it.
    const gate& first = gate_list[gate_sequence[0]];
    dVector3 d;
    const dReal* w = dBodyGetPosition(rider_slots[1]->front_wheel);
    for (int k = 0; k < 3; k++)
        d[k] = first.position[k] + first.direction[k] - w[k];
    dBodyID bodies[] = {rider_slots[1]->frame, rider_slots[1]->front_wheel,
        rider_slots[1]->rear_wheel, rider_slots[1]->fork_upper, rider_slots[1]->fork_lower,
        rider_slots[1]->swingarm, rider_slots[1]->rider};
    for (dBodyID b : bodies) {
        const dReal* p = dBodyGetPosition(b);
        dBodySetPosition(b, p[0] + d[0], p[1] + d[1] + 1, p[2] + d[2]);
    }
    int tick_of_pass = race_tick;
    step_world();
    EXPECT_EQ(rider_slots[1]->gates_passed, 1);
    EXPECT_EQ(gate_time(rider_slots[1], 0), tick_of_pass);
}

// The restart reads the skill's lines and thins a crowded first-lap segment.
TEST_F(robot_race, TheRestartLoadsAndPrunesTheLines)
{
    start(1, 1);
    ASSERT_NE(line_library, nullptr);
    EXPECT_EQ(line_skill, 1);
    int filled = 0;
    for (int i = 0; i < line_slots_per_segment; i++)
        filled += line_block(0)[i].count > 0;
    EXPECT_GT(filled, 0);
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
        EXPECT_EQ(line_library[i].last_picked, -1000000);

    // A per-user file with a full first block: 45 lines that all cross one another.
    line_learning = 1;
    for (int i = 0; i < line_slots_per_segment; i++) {
        float a = float(i * short_pi / 45), c = 30 * std::cos(a), s = 30 * std::sin(a);
        put_line(
            &line_block(0)[i], straight_samples(100 + c, 100 + s, 100 - c, 100 - s, 2), 1000 + i);
    }
    start(1, 1); // saves them, reads them back, prunes
    filled = 0;
    for (int i = 0; i < line_slots_per_segment; i++)
        filled += line_block(0)[i].count > 0;
    EXPECT_EQ(filled, 43);
}

} // namespace
