// A rider on the ground as a rider finds it, through the world step: standing, riding off,
// braking, turning, the engine on a stand, crashes and drops, re-mounting, determinism, and a
// soak of random controls on the sample track. Every tick is checked for values that are no
// number and for bodies sunk into the ground.
#include "bike/drivetrain.h"
#include "bike/engine.h"
#include "bike/limb_posing.h"
#include "bike/packed_rider_state.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_placement.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "resources/angles.h"
#include "resources/random.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/world_step.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_files.h"
#include "terrain/tick_length.h"
#include "tools/rider_fields.h"
#include "tools/sample_track_ground.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

void all_bodies(rider_state* r, dBodyID out[7])
{
    dBodyID list[7] = {r->frame, r->front_wheel, r->rear_wheel, r->fork_upper, r->fork_lower,
        r->swingarm, r->rider};
    memcpy(out, list, sizeof(list));
}

double speed_of(dBodyID body)
{
    const dReal* v = dBodyGetLinearVel(body);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Heading of the frame's forward axis (-z), radians from -z toward +x, unwrapped by the caller.
double heading_of(const rider_state* r)
{
    const dReal* m = dBodyGetRotation(r->frame);
    return std::atan2(-m[2], m[10]);
}

double wrap(double angle) { return std::remainder(angle, 2 * short_pi); }

// Every body moving forward at speed, the wheels rolling with it.
void launch(rider_state* r, float speed)
{
    dBodyID bodies[7];
    all_bodies(r, bodies);
    dVector3 forward;
    dBodyVectorToWorld(r->frame, 0, 0, -1, forward);
    for (dBodyID body : bodies)
        dBodySetLinearVel(body, speed * forward[0], speed * forward[1], speed * forward[2]);
    const wheel_contact* wheels[] = {&r->front_contact, &r->rear_contact};
    for (const wheel_contact* w : wheels) {
        dVector3 spin;
        dBodyVectorToWorld(r->frame, -speed / (w->torus_radius + w->tube_radius), 0, 0, spin);
        dBodySetAngularVel(w->body, spin[0], spin[1], spin[2]);
    }
}

// Dirt as the sample track's tile types give it.
void set_dirt(terrain_data* t, int type)
{
    const float friction[3][2] = {{1.15f, 1}, {0.95f, 10}, {0.8f, 30}};
    for (int i = 0; i < 3; i++) {
        t->friction_values[type][i] = friction[i][0];
        t->friction_speeds[type][i] = friction[i][1];
    }
    const float rolling[2][3] = {{4, 14, 1}, {6, 20, 40}};
    for (int i = 0; i < 2; i++) {
        t->roll_values[type][i][0] = rolling[i][0];
        t->roll_values[type][i][1] = rolling[i][1];
        t->roll_speeds[type][i] = rolling[i][2];
    }
}

class riding_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(7, 2.0f); // flat, and flat beyond its border
        set_dirt(ground->get(), 0);
        active_terrain = ground->get();
        race_tick = 0;
        race_start_tick = 0;
    }
    void TearDown() override
    {
        free_riders();
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }
    void free_riders()
    {
        for (rider_state* r : riders)
            free_rider_state(r);
        riders.clear();
    }
    // A bike in its rest pose standing on the ground at (x, z), facing -z.
    rider_state* make_rider(float x, float z, const char* model = "crf450(2013)")
    {
        rider_state* r =
            create_rider_state(model, int(riders.size()), "1", nullptr, nullptr, nullptr, nullptr);
        move_rider(r, x, terrain_height_at(active_terrain, x, z) + 0.1f, z);
        riders.push_back(r);
        return r;
    }
    // One world step, then every body of every rider checked.
    testing::AssertionResult tick()
    {
        step_test_world(riders.data(), int(riders.size()));
        for (rider_state* r : riders) {
            dBodyID bodies[7];
            all_bodies(r, bodies);
            for (dBodyID body : bodies) {
                const dReal* p = dBodyGetPosition(body);
                const dReal* v = dBodyGetLinearVel(body);
                const dReal* w = dBodyGetAngularVel(body);
                for (int i = 0; i < 3; i++)
                    if (!std::isfinite(p[i]) || !std::isfinite(v[i]) || !std::isfinite(w[i]))
                        return testing::AssertionFailure() << "no number at tick " << race_tick;
                float under =
                    terrain_height_at(active_terrain, float(p[0]), float(p[2])) - float(p[1]);
                if (under > sunk_limit)
                    return testing::AssertionFailure()
                        << "a body " << under << " ft under the ground at tick " << race_tick;
            }
            if (!std::isfinite(r->engine_speed) || !std::isfinite(r->crank_angle))
                return testing::AssertionFailure() << "engine no number at tick " << race_tick;
        }
        return testing::AssertionSuccess();
    }
    std::unique_ptr<test_terrain> ground;
    std::vector<rider_state*> riders;
    // How far a body's centre may lie under the ground before it counts as sunk.
    static constexpr float sunk_limit = 0.5f;
};

void hold(rider_state* r, float throttle, float clutch, float front_brake, float rear_brake,
    float steer, float sit_dab)
{
    set_throttle(r, throttle);
    set_clutch(r, clutch);
    set_front_brake(r, front_brake);
    set_rear_brake(r, rear_brake);
    set_steering(r, steer);
    set_sit_dab(r, sit_dab);
}

TEST_F(riding_test, StandsWithSitDabHeld)
{
    rider_state* r = make_rider(200, 200);
    float most_tilt = 0;
    for (int t = 0; t < 10 * ticks_per_second; t++) {
        hold(r, 0, 0, 0, 0, 0, 1);
        ASSERT_TRUE(tick());
        if (t > ticks_per_second)
            most_tilt = std::fmax(most_tilt, std::fabs(body_tilt_angle(r->frame)));
    }
    EXPECT_LT(most_tilt, 0.25f);
    EXPECT_LT(speed_of(r->frame), 0.5);
    EXPECT_EQ(r->bail_count, 0);
    // Sagged under the bike and rider, neither collapsed nor topped out.
    double fork = dJointGetSliderPosition(r->fork_slider);
    EXPECT_LT(fork, -0.05 * r->bike.fork_travel);
    EXPECT_GT(fork, -0.7 * r->bike.fork_travel);
    double shock = dJointGetHingeAngle(r->swingarm_hinge);
    EXPECT_LT(shock, -0.05 * r->bike.swingarm_travel);
    EXPECT_GT(shock, -0.7 * r->bike.swingarm_travel);
    // The rider sits on the seat.
    EXPECT_EQ(dJointGetBody(r->rider_joint, 0), r->rider);
}

TEST_F(riding_test, FullThrottleRidesOffStraightAndShiftsUp)
{
    rider_state* r = make_rider(200, 400);
    set_automatic_shifting(r, 1);
    const dReal* start = dBodyGetPosition(r->frame);
    double x0 = start[0], z0 = start[2];
    float most_tilt = 0, most_rpm = 0;
    for (int t = 0; t < 6 * ticks_per_second; t++) {
        hold(r, 1, 1, 0, 0, 0, 0);
        ASSERT_TRUE(tick());
        most_tilt = std::fmax(most_tilt, std::fabs(body_tilt_angle(r->frame)));
        most_rpm = std::fmax(most_rpm, get_engine_rpm(r));
    }
    const dReal* p = dBodyGetPosition(r->frame);
    EXPECT_GT(z0 - p[2], 150);
    EXPECT_LT(std::fabs(p[0] - x0), 5);
    EXPECT_LT(most_tilt, 0.25f);
    EXPECT_GE(r->gear, 1);
    EXPECT_LE(most_rpm, r->bike.rev_limit_rpm + 1);
    EXPECT_EQ(r->bail_count, 0);
}

TEST_F(riding_test, BrakesStopItFrom40FeetPerSecond)
{
    rider_state* r = make_rider(200, 400);
    for (int t = 0; t < ticks_per_second; t++)
        ASSERT_TRUE(tick()); // settle on the suspension
    launch(r, 40);
    double z0 = dBodyGetPosition(r->frame)[2];
    int stopped = -1;
    for (int t = 0; t < 4 * ticks_per_second && stopped < 0; t++) {
        hold(r, 0, 0, 1, 1, 0, 0);
        ASSERT_TRUE(tick());
        if (speed_of(r->frame) < 0.5)
            stopped = t;
    }
    ASSERT_GE(stopped, 0);
    double distance = z0 - dBodyGetPosition(r->frame)[2];
    EXPECT_GT(distance, 15); // no better than 1.7 g
    EXPECT_LT(distance, 60); // no worse than 0.4 g
    EXPECT_LT(std::fabs(body_tilt_angle(r->frame)), 0.25f);
    EXPECT_EQ(r->bail_count, 0);
}

// A steady push on the bars at 30 ft/s turns the bike and leans it into the turn.
TEST_F(riding_test, SteadySteeringTurnsLeaningIntoTheTurn)
{
    for (float steer : {0.05f, -0.05f}) {
        free_riders();
        rider_state* r = make_rider(250, 250);
        for (int t = 0; t < ticks_per_second; t++)
            ASSERT_TRUE(tick());
        launch(r, 30);
        r->gear = 2;
        r->engine_speed =
            30 / (r->rear_contact.torus_radius + r->rear_contact.tube_radius) * drive_ratio(r);
        double start = heading_of(r), turned = 0;
        int leaning_in = 0, counted = 0;
        for (int t = 0; t < 8 * ticks_per_second && std::fabs(turned) < short_pi / 2; t++) {
            float speed = float(speed_of(r->frame));
            hold(r, speed < 30 ? 0.6f : 0.1f, 1, 0, 0, steer, 0);
            ASSERT_TRUE(tick());
            turned = wrap(heading_of(r) - start);
            if (t > ticks_per_second / 2) {
                counted++;
                // A positive input turns right: heading grows toward +x, lean goes negative.
                if (body_tilt_angle(r->frame) * steer < 0)
                    leaning_in++;
            }
        }
        EXPECT_GT(steer > 0 ? turned : -turned, short_pi / 2) << steer;
        EXPECT_EQ(leaning_in, counted) << steer;
        EXPECT_EQ(r->bail_count, 0) << steer;
    }
}

// Rear wheel off the ground: open, the engine settles where the open-throttle torque reaches 0
// (12000 rpm on this bike); closed, it falls toward idle.
TEST_F(riding_test, EngineOnAStand)
{
    for (float clutch : {0.0f, 1.0f}) {
        free_riders();
        rider_state* r = make_rider(200, 400);
        move_rider(r, 0, 3, 0);
        dJointID stand = dJointCreateFixed(physics_world, nullptr);
        dJointAttach(stand, r->frame, nullptr);
        dJointSetFixed(stand);
        for (int t = 0; t < 4 * ticks_per_second; t++) {
            hold(r, 1, clutch, 0, 0, 0, 0);
            ASSERT_TRUE(tick());
        }
        EXPECT_NEAR(get_engine_rpm(r), 12000, 100) << clutch;
        EXPECT_NEAR(get_engine_torque(r), 0, 0.5f) << clutch;
        for (int t = 0; t < 4 * ticks_per_second; t++) {
            hold(r, 0, clutch, 0, 0, 0, 0);
            ASSERT_TRUE(tick());
        }
        EXPECT_GT(get_engine_rpm(r), 1000) << clutch;
        EXPECT_LT(get_engine_rpm(r), 2000) << clutch;
        dJointDestroy(stand);
    }
}

// Upside down on the ground and sliding, the rider comes off; slowly, it does not.
TEST_F(riding_test, UpsideDownAndMovingItBails)
{
    struct Case {
        float speed;
        bool bails;
    } cases[] = {{10, true}, {2, false}};
    for (const Case& c : cases) {
        free_riders();
        rider_state* r = make_rider(0, 0);
        reset_rider_state(r);
        rotate_rider(r, 0, 0, 1, float(short_pi));
        move_rider(r, 200, 6.1f, 200); // helmet on the ground
        launch(r, c.speed);
        float feet[2][3];
        compute_limb_targets(r, feet[0], nullptr, feet[1], nullptr);
        ASSERT_TRUE(tick());
        if (!c.bails) {
            for (int t = 0; t < 2 * ticks_per_second; t++)
                ASSERT_TRUE(tick());
            EXPECT_EQ(r->bail_count, 0);
            continue;
        }
        EXPECT_EQ(r->bail_timer, bail_ticks);
        EXPECT_EQ(r->bail_count, 1);
        EXPECT_EQ(dJointGetBody(r->rider_joint, 0), nullptr);
        for (int side = 0; side < 2; side++) {
            // Put at the feet, then moved one tick as free points.
            const float* foot = r->crash_points[side].position;
            float d = std::sqrt((foot[0] - feet[side][0]) * (foot[0] - feet[side][0]) +
                (foot[1] - feet[side][1]) * (foot[1] - feet[side][1]) +
                (foot[2] - feet[side][2]) * (foot[2] - feet[side][2]));
            EXPECT_LT(d, 0.25f) << side;
        }
    }
}

// Dropped flat onto the ground: from high up the rider is thrown off, from 4 ft at speed it
// rides on. The jolt that throws it is 1376 ft/s/s over four ticks; a drop of 30 ft comes just
// short of it, so the high drop is 36 ft.
TEST_F(riding_test, HighDropBailsLowDropAtSpeedDoesNot)
{
    struct Case {
        float height, speed;
        bool bails;
    } cases[] = {{36, 0, true}, {4, 30, false}, {4, 0, false}};
    for (const Case& c : cases) {
        free_riders();
        rider_state* r = make_rider(200, 400);
        move_rider(r, 0, c.height, 0);
        launch(r, c.speed);
        for (int t = 0; t < 4 * ticks_per_second; t++) {
            hold(r, 0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(tick());
        }
        EXPECT_EQ(r->bail_count > 0, c.bails) << c.height << " " << c.speed;
    }
}

// With no input after a crash the rider gets back on within about 20 s, and then rides off.
TEST_F(riding_test, RemountsAfterACrashAndRidesOff)
{
    rider_state* r = make_rider(0, 0);
    reset_rider_state(r);
    rotate_rider(r, 0, 0, 1, float(short_pi));
    move_rider(r, 200, 6.1f, 200);
    launch(r, 10);
    int seated = -1;
    for (int t = 0; t < 20 * ticks_per_second && seated < 0; t++) {
        ASSERT_TRUE(tick());
        if (r->bail_count > 0 && r->bail_timer == 0)
            seated = t;
    }
    ASSERT_GE(seated, 0);
    EXPECT_EQ(dJointGetBody(r->rider_joint, 0), r->rider);
    dVector3 seat;
    const float* rc = r->bike.rider_centre;
    const float* fc = r->bike.frame_centre;
    dBodyGetRelPointPos(r->frame, rc[0] - fc[0], rc[1] - fc[1], rc[2] - fc[2], seat);
    const dReal* p = dBodyGetPosition(r->rider);
    EXPECT_LT(std::sqrt((p[0] - seat[0]) * (p[0] - seat[0]) + (p[1] - seat[1]) * (p[1] - seat[1]) +
                  (p[2] - seat[2]) * (p[2] - seat[2])),
        0.75);

    // Sit and dab to stand the bike up, then pull away with a foot down.
    for (int t = 0; t < 4 * ticks_per_second; t++) {
        hold(r, 0, 0, 0, 0, 0, 1);
        ASSERT_TRUE(tick());
    }
    EXPECT_LT(std::fabs(body_tilt_angle(r->frame)), 0.25f);
    const dReal* q = dBodyGetPosition(r->frame);
    double x0 = q[0], z0 = q[2];
    for (int t = 0; t < 3 * ticks_per_second; t++) {
        hold(r, 0.5f, 1, 0, 0, 0, t < 2 * ticks_per_second ? 1 : 0);
        ASSERT_TRUE(tick());
    }
    q = dBodyGetPosition(r->frame);
    EXPECT_GT(std::hypot(q[0] - x0, q[2] - z0), 30);
    EXPECT_EQ(r->bail_count, 1);
}

// A ride over the sample track with random controls, changed every half second.
struct soak_record {
    std::vector<double> bodies;            // poses and velocities, every tick
    std::vector<packed_rider_state> packs; // every fourth tick, as demos keep them
    int bails = 0;
    int longest_bail = 0; // ticks
    int running_bail = 0;
};

class sample_track_riding_test : public riding_test {
  protected:
    void SetUp() override
    {
        riding_test::SetUp();
        std::string track = std::string(TARNEL_DATA_DIR) + "/tracks/riverside";
        free_terrain(ground->get());
        ASSERT_EQ(load_terrain(ground->get(), track.c_str(), 1), 1);
    }
    // On the start line, facing along the track.
    rider_state* make_start_rider()
    {
        float x, z, heading;
        sample_track_centre(sample_start_line_arc, &x, &z, &heading);
        rider_state* r = make_rider(0, 0, "yz250f(2013)");
        reset_rider_state(r);
        set_rider_down(r, x, z, heading, 0.5f);
        return r;
    }
    void ride(rider_state* r, unsigned seed, int ticks, soak_record* record)
    {
        std::mt19937 controls(seed);
        std::uniform_real_distribution<float> unit(0, 1);
        set_automatic_shifting(r, seed & 1);
        set_dab_when_stopped(r, (seed >> 1) & 1);
        seed_random(seed);
        for (int t = 0; t < ticks; t++) {
            if (t % (ticks_per_second / 2) == 0) {
                // Mostly gentle riding with now and then a hard input; sit and dab when slow,
                // as a rider does to pick the bike up.
                float steer = 0.15f * (2 * unit(controls) - 1);
                if (unit(controls) < 0.1f)
                    steer = unit(controls) < 0.5f ? -1.0f : 1.0f;
                bool slow = speed_of(r->frame) < 8;
                hold(r, 0.3f + 0.7f * unit(controls), unit(controls) < 0.95f ? 1 : 0,
                    unit(controls) < 0.1f ? unit(controls) : 0,
                    unit(controls) < 0.1f ? unit(controls) : 0, steer,
                    slow || unit(controls) < 0.1f ? 1 : 0);
                set_back_up(r, unit(controls) < 0.03f ? 1 : 0);
                set_rider_lean(r, 2 * unit(controls) - 1);
                shift_gear(r, int(unit(controls) * 3) - 1);
            }
            ASSERT_TRUE(tick()) << "seed " << seed;
            if (r->bail_timer > 0) {
                if (record->running_bail == 0)
                    record->bails++;
                record->running_bail++;
                record->longest_bail = std::max(record->longest_bail, record->running_bail);
            } else {
                record->running_bail = 0;
            }
            dBodyID bodies[7];
            all_bodies(r, bodies);
            for (dBodyID body : bodies) {
                const dReal* values[] = {dBodyGetPosition(body), dBodyGetRotation(body),
                    dBodyGetLinearVel(body), dBodyGetAngularVel(body)};
                for (const dReal* v : values)
                    record->bodies.insert(record->bodies.end(), v, v + 3);
            }
            if (race_tick % 4 == 0) {
                packed_rider_state pack;
                pack_rider_state(r, &pack);
                record->packs.push_back(pack);
            }
        }
    }
};

// A minute of random riding per seed: nothing turns into no number, nothing sinks into the
// ground, and every bail ends.
TEST_F(sample_track_riding_test, SoakOfRandomControls)
{
    const int minute = 60 * ticks_per_second;
    int bails = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        free_riders();
        race_tick = 0;
        rider_state* r = make_start_rider();
        soak_record record;
        ride(r, seed, minute, &record);
        if (HasFatalFailure())
            return;
        // A bail still running at the end must end once the controls let go.
        for (int t = 0; t < 30 * ticks_per_second && r->bail_timer > 0; t++) {
            hold(r, 0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(tick()) << "seed " << seed;
        }
        EXPECT_LE(r->bail_timer, 0) << "seed " << seed;
        EXPECT_LT(record.longest_bail, 30 * ticks_per_second) << "seed " << seed;
        bails += record.bails;
    }
    EXPECT_GT(bails, 0); // the riding is rough enough to crash
}

// Two runs with the same controls in fresh worlds agree bit for bit, body states and packed
// states alike: demos replay on this.
TEST_F(sample_track_riding_test, IdenticalRunsGiveIdenticalStates)
{
    soak_record runs[2];
    for (soak_record& run : runs) {
        free_riders();
        destroy_physics_world();
        create_physics_world();
        race_tick = 0;
        ride(make_start_rider(), 9, 15 * ticks_per_second, &run);
        if (HasFatalFailure())
            return;
    }
    ASSERT_EQ(runs[0].bodies.size(), runs[1].bodies.size());
    EXPECT_EQ(memcmp(runs[0].bodies.data(), runs[1].bodies.data(),
                  runs[0].bodies.size() * sizeof(double)),
        0);
    ASSERT_EQ(runs[0].packs.size(), runs[1].packs.size());
    for (size_t i = 0; i < runs[0].packs.size(); i++)
        ASSERT_EQ(memcmp(runs[0].packs[i].bytes, runs[1].packs[i].bytes, packed_state_size), 0)
            << "state " << i;
}

} // namespace
