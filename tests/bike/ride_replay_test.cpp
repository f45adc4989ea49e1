#include "bike/packed_rider_state.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_controls.h"
#include "bike/rider_placement.h"
#include "bike/rider_pose.h"
#include "bike/rider_state.h"
#include "bike/rider_step.h"
#include "bike/wheel_effects.h"
#include "resources/random.h"
#include "support/packed_state_fixture.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/world_step.h"
#include "terrain/particles.h"
#include "terrain/tick_length.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The state history and demos take a state every 4th tick.
constexpr int state_interval = 4;
constexpr int longest_ride = 40 * ticks_per_second;

// One recorded tick of the ride: the state and what the replay should reproduce from it.
struct recorded_tick {
    packed_rider_state state;
    double frame_position[3];
    double frame_velocity[3];
    double frame_spin[3];
    double rider_position[3];
    int bail_timer;
    float dab_level;
};

// Gentle bumps, so the suspension and the wheels have something to do.
float bump_height(float x, float z) { return 0.3f * std::sin(x / 7) * std::sin(z / 5); }

class ride_replay_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(6, 2.0f); // 256 ft
        ground->set_heights([](int i, int j) { return bump_height(2.0f * i, 2.0f * j); });
        active_terrain = ground->get();
        saved_tick = race_tick;
    }
    void TearDown() override
    {
        race_tick = saved_tick;
        reset_particles();
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }

    rider_state* new_rider()
    {
        return create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    }

    void hold(rider_state* rider, float throttle, float clutch, float sit_dab)
    {
        set_throttle(rider, throttle);
        set_clutch(rider, clutch);
        set_sit_dab(rider, sit_dab);
    }

    // A crash, a re-mount, a dab and a ride off: the bike is put down upside down and sliding,
    // so the rider comes off; with no input the rider gets back on; sitting with a foot down
    // stands the bike up, and it pulls away with the foot down for the first two seconds.
    std::vector<recorded_tick> ride()
    {
        seed_random(77);
        reset_particles();
        race_tick = 0;
        rider_state* rider = new_rider();
        rotate_rider(rider, 0, 0, 1, float(M_PI));
        move_rider(rider, 128, 6.4f, 128); // helmet on the ground
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        for (dBodyID body : bodies)
            dBodySetLinearVel(body, 0, 0, -10);

        std::vector<recorded_tick> log;
        int remounted = -1;
        for (int t = 0; t < longest_ride; t++) {
            if (remounted < 0 && rider->bail_count > 0 && rider->bail_timer == 0)
                remounted = t;
            int since = remounted < 0 ? -1 : t - remounted;
            if (since < 0)
                hold(rider, 0, 0, 0);
            else if (since < 4 * ticks_per_second)
                hold(rider, 0, 0, 1);
            else if (since < 7 * ticks_per_second)
                hold(rider, 0.5f, 1, since < 6 * ticks_per_second ? 1.0f : 0.0f);
            else
                break;
            step_test_world(&rider, 1);
            recorded_tick r;
            pack_rider_state(rider, &r.state);
            const dReal* p = dBodyGetPosition(rider->frame);
            const dReal* v = dBodyGetLinearVel(rider->frame);
            const dReal* q = dBodyGetPosition(rider->rider);
            const dReal* w = dBodyGetAngularVel(rider->frame);
            for (int i = 0; i < 3; i++) {
                r.frame_position[i] = p[i];
                r.frame_velocity[i] = v[i];
                r.frame_spin[i] = w[i];
                r.rider_position[i] = q[i];
            }
            r.bail_timer = rider->bail_timer;
            r.dab_level = rider->dab_level;
            log.push_back(r);
        }
        EXPECT_GE(remounted, 0);
        free_rider_state(rider);
        return log;
    }

    std::unique_ptr<test_terrain> ground;
    int saved_tick = 0;
};

TEST_F(ride_replay_test, two_identical_rides_give_identical_states)
{
    std::vector<recorded_tick> first = ride();
    std::vector<recorded_tick> second = ride();
    ASSERT_EQ(first.size(), second.size());
    for (size_t t = 0; t < first.size(); t++)
        ASSERT_EQ(memcmp(first[t].state.bytes, second[t].state.bytes, packed_state_size), 0) << t;
    // The ride went somewhere.
    const double* a = first.front().frame_position;
    const double* b = first.back().frame_position;
    EXPECT_GT(std::hypot(b[0] - a[0], b[2] - a[2]), 30);
}

TEST_F(ride_replay_test, a_replayed_rider_follows_the_recorded_ride)
{
    std::vector<recorded_tick> log = ride();
    rider_state* replay = new_rider();
    int bails = 0, remounts = 0, dab_states = 0;
    bool seen_dab = false;
    double worst_position = 0, worst_velocity = 0, velocity_error = 0, spin_error = 0;
    int samples = 0;
    for (size_t t = state_interval; t < log.size(); t += state_interval) {
        const recorded_tick& now = log[t];
        const recorded_tick& before = log[t - state_interval];
        apply_rider_state(replay, &now.state, &before.state, &now.state, state_interval, 5);
        const dReal* p = dBodyGetPosition(replay->frame);
        const dReal* v = dBodyGetLinearVel(replay->frame);
        const dReal* q = dBodyGetPosition(replay->rider);
        const dReal* w = dBodyGetAngularVel(replay->frame);
        samples++;
        // A rider body thrown more than 16 ft from the bike travels at 16 ft.
        bool near = true;
        for (int i = 0; i < 3; i++)
            near = near && std::fabs(now.rider_position[i] - now.frame_position[i]) < 15.99;
        for (int i = 0; i < 3; i++) {
            worst_position = std::fmax(worst_position, std::fabs(p[i] - now.frame_position[i]));
            double moved =
                (now.frame_position[i] - before.frame_position[i]) / (state_interval * tick_length);
            worst_velocity = std::fmax(worst_velocity, std::fabs(v[i] - moved));
            velocity_error += std::fabs(v[i] - now.frame_velocity[i]);
            spin_error += std::fabs(w[i] - now.frame_spin[i]);
            if (near) {
                EXPECT_NEAR(q[i], now.rider_position[i], 1e-3) << t;
            }
        }
        ASSERT_EQ(replay->bail_timer > 0, now.bail_timer > 0) << t;
        if (now.bail_timer > 0 && before.bail_timer <= 0)
            bails++;
        if (now.bail_timer <= 0 && before.bail_timer > 0) {
            remounts++;
            EXPECT_EQ(dJointGetBody(replay->rider_joint, 0), replay->rider);
        }
        bool dabbing = now.bail_timer > 0 || now.dab_level > 0;
        seen_dab = seen_dab || dabbing;
        if (now.bail_timer <= 0 && now.dab_level > 0)
            dab_states++;
        if (dabbing) {
            EXPECT_GT(replay->dab_level, 0) << t;
        }
        if (!seen_dab) {
            EXPECT_EQ(replay->dab_level, 0) << t;
        }
    }
    // Positions within the quantisation (256 ft in 2^24 steps); velocities are those of the
    // recorded motion over each 4 ticks, and close to the ride's own at the tick.
    EXPECT_LT(worst_position, 1e-4);
    EXPECT_LT(worst_velocity, 2e-3);
    EXPECT_LT(velocity_error / samples / 3, 0.2);
    EXPECT_LT(spin_error / samples / 3, 0.2);
    EXPECT_GE(bails, 1);
    EXPECT_GE(remounts, 1);
    EXPECT_GT(dab_states, 0);
    free_rider_state(replay);
}

// As the world step treats a history-driven rider: placed from the history, no contacts, its
// own wheel contacts for the dirt, the physics step and its own bike and rider step. Placed
// anew each tick it follows the ride and never starts a bail of its own.
TEST_F(ride_replay_test, a_history_driven_rider_rides_along_without_bails_of_its_own)
{
    std::vector<recorded_tick> log = ride();
    rider_state* replay = new_rider();
    race_tick = 0;
    size_t last = (log.size() - 1) / state_interval * state_interval;
    for (size_t t = 0; t < last; t++) {
        size_t a = t / state_interval * state_interval;
        apply_rider_state(replay, &log[t].state, &log[a].state, &log[a + state_interval].state,
            state_interval, 5);
        const dReal* p = dBodyGetPosition(replay->frame);
        for (int i = 0; i < 3; i++)
            ASSERT_NEAR(p[i], log[t].frame_position[i], 1e-4) << t;
        ASSERT_EQ(replay->bail_timer > 0, log[t].bail_timer > 0) << t;
        emit_wheel_effects(replay, 0);
        dWorldStep(physics_world, tick_length);
        dJointGroupEmpty(contact_joint_group);
        step_rider(replay);
        race_tick++;
        ASSERT_EQ(replay->bail_count, 0) << t;
    }
    free_rider_state(replay);
}

TEST_F(ride_replay_test, live_poses_pack_apply_and_pack_again_alike)
{
    std::vector<recorded_tick> log = ride();
    rider_state* replay = new_rider();
    for (size_t t = 0; t < log.size(); t++) {
        const packed_rider_state& s = log[t].state;
        apply_rider_state(replay, &s, &s, &s, 1, 5);
        packed_rider_state again;
        pack_rider_state(replay, &again);
        SCOPED_TRACE(t);
        expect_states_within_one_unit(s, again, false);
        if (testing::Test::HasFailure())
            break;
    }
    free_rider_state(replay);
}

} // namespace
