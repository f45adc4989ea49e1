#include "bike/packed_rider_state.h"
#include "bike/rider_contacts.h"
#include "bike/rider_placement.h"
#include "bike/rider_pose.h"
#include "bike/rider_state.h"
#include "presentation/particles.h"
#include "race/game_state.h"
#include "resources/random.h"
#include "support/packed_state_fixture.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "support/world_step.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The state history and demos take a state every 4th tick.
constexpr int state_interval = 4;
constexpr int ride_ticks = 1280;
constexpr int dab_start = 150, dab_end = 301, crash_tick = 601, remount_tick = 1001;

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

float slope_height(float x, float z) {
    return 0.15f * z + 0.4f * std::sin(x / 7) * std::sin(z / 5);
}

class ride_replay_test : public physics_test {
protected:
    void SetUp() override {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(6, 2.0f); // 256 ft
        ground->set_heights([](int i, int j) { return slope_height(2.0f * i, 2.0f * j); });
        active_terrain = ground->get();
        saved_tick = race_tick;
    }
    void TearDown() override {
        race_tick = saved_tick;
        reset_particles();
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }

    rider_state* new_rider() {
        return create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    }

    // Both wheels just above the ground at (x, z), the bike pitched to the slope.
    void place(rider_state* rider, float x, float z) {
        rotate_rider(rider, 1, 0, 0, std::atan(0.15f));
        move_rider(rider, x, 0, z);
        float lift = -1e9f;
        for (const wheel_contact* w : {&rider->front_contact, &rider->rear_contact}) {
            const dReal* c = dBodyGetPosition(w->body);
            float bottom = float(c[1]) - w->torus_radius - w->tube_radius;
            lift = std::fmax(lift, slope_height(float(c[0]), float(c[2])) - bottom);
        }
        move_rider(rider, 0, lift + 0.02f, 0);
    }

    // A bike let go downhill at 25 ft/s with some throttle, steered by nobody. It dabs for a
    // while; it crashes (at a set tick, as the contact code starts a bail, unless it has by
    // then) and is put back on the seat as a bail ends, unless that has happened.
    std::vector<recorded_tick> ride() {
        seed_random(77);
        reset_particles();
        race_tick = 0;
        rider_state* rider = new_rider();
        place(rider, 128, 230);
        dBodyID bodies[rider_body_count];
        get_rider_bodies(rider, bodies);
        const float speed = 25;
        for (dBodyID body : bodies) {
            dVector3 forward;
            dBodyVectorToWorld(rider->frame, 0, 0, -speed, forward);
            dBodySetLinearVel(body, forward[0], forward[1], forward[2]);
        }
        dVector3 spin;
        dBodyVectorToWorld(rider->frame, -speed / 1.1666667f, 0, 0, spin);
        dBodySetAngularVel(rider->front_wheel, spin[0], spin[1], spin[2]);
        dBodyVectorToWorld(rider->frame, -speed / 1.0833333f, 0, 0, spin);
        dBodySetAngularVel(rider->rear_wheel, spin[0], spin[1], spin[2]);
        rider->throttle = 0.4f;

        std::vector<recorded_tick> log;
        for (int t = 0; t < ride_ticks; t++) {
            if (t == dab_start) rider->dab_level = 0.5f;
            if (t == dab_end) rider->dab_level = 0;
            if (t == crash_tick && rider->bail_timer <= 0) start_bail(rider);
            if (t == remount_tick && rider->bail_timer > 0) {
                rider->bail_timer = 0;
                seat_rider(rider);
                dJointAttach(rider->rider_joint, rider->rider, rider->frame);
            }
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
        free_rider_state(rider);
        return log;
    }

    std::unique_ptr<test_terrain> ground;
    int saved_tick = 0;
};

TEST_F(ride_replay_test, two_identical_rides_give_identical_states) {
    std::vector<recorded_tick> first = ride();
    std::vector<recorded_tick> second = ride();
    ASSERT_EQ(first.size(), second.size());
    for (size_t t = 0; t < first.size(); t++)
        ASSERT_EQ(memcmp(first[t].state.bytes, second[t].state.bytes, packed_state_size), 0) << t;
    // The ride went somewhere: far down the slope.
    EXPECT_LT(first.back().frame_position[2], first.front().frame_position[2] - 30);
}

TEST_F(ride_replay_test, a_replayed_rider_follows_the_recorded_ride) {
    std::vector<recorded_tick> log = ride();
    rider_state* replay = new_rider();
    int bails = 0, remounts = 0;
    bool seen_dab = false;
    double worst_position = 0, worst_velocity = 0, velocity_error = 0, spin_error = 0;
    int samples = 0;
    for (int t = state_interval; t < ride_ticks; t += state_interval) {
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
            double moved = (now.frame_position[i] - before.frame_position[i]) /
                (state_interval * tick_length);
            worst_velocity = std::fmax(worst_velocity, std::fabs(v[i] - moved));
            velocity_error += std::fabs(v[i] - now.frame_velocity[i]);
            spin_error += std::fabs(w[i] - now.frame_spin[i]);
            if (near) {
                EXPECT_NEAR(q[i], now.rider_position[i], 1e-3) << t;
            }
        }
        ASSERT_EQ(replay->bail_timer > 0, now.bail_timer > 0) << t;
        if (now.bail_timer > 0 && before.bail_timer <= 0) bails++;
        if (now.bail_timer <= 0 && before.bail_timer > 0) {
            remounts++;
            EXPECT_EQ(dJointGetBody(replay->rider_joint, 0), replay->rider);
        }
        bool dabbing = now.bail_timer > 0 || now.dab_level > 0;
        seen_dab = seen_dab || dabbing;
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
    free_rider_state(replay);
}

TEST_F(ride_replay_test, live_poses_pack_apply_and_pack_again_alike) {
    std::vector<recorded_tick> log = ride();
    rider_state* replay = new_rider();
    for (int t = 0; t < ride_ticks; t++) {
        const packed_rider_state& s = log[t].state;
        apply_rider_state(replay, &s, &s, &s, 1, 5);
        packed_rider_state again;
        pack_rider_state(replay, &again);
        SCOPED_TRACE(t);
        expect_states_within_one_unit(s, again, false);
        if (testing::Test::HasFailure()) break;
    }
    free_rider_state(replay);
}

} // namespace
