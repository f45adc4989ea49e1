// The wheel-particle pool: spawning, flight with drag and gravity, retirement below the ground.
#include <gtest/gtest.h>

#include <math.h>

#include "presentation/particles.h"
#include "race/game_state.h"
#include "support/terrain_fixture.h"
#include "terrain/roost_type.h"
#include "terrain/terrain_data.h"

namespace {

class particles_test : public testing::Test {
protected:
    // The ground is flat at height 1, the level the retirement checks compare with. The pool is
    // global, so it is reset before each test as well as after.
    void SetUp() override
    {
        ground.set_heights([](int, int) { return 1.0f; });
        active_terrain = ground.get();
        reset_particles();
        roost = {};
        roost.kind = roost_dirt;
    }
    // The terrain is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test.
    void TearDown() override
    {
        reset_particles();
        active_terrain = nullptr;
    }
    int live_count()
    {
        int n = 0;
        for (particle* p = live_particles; p; p = p->next)
            n++;
        return n;
    }
    test_terrain ground{4, 2.0f};
    roost_type roost;
};

}  // namespace

TEST_F(particles_test, PoolHoldsTwoThousandAndRefusesTheNext)
{
    float at[3] = {10, 5, 10}, up[3] = {0, 1, 0};
    for (int i = 0; i < particle_pool_size; i++)
        ASSERT_EQ(spawn_particle(at, up, &roost), 1) << i;
    // The pool is handed out in its own order.
    EXPECT_EQ(live_particles, &particle_pool[particle_pool_size - 1]);
    EXPECT_EQ(free_particles, nullptr);
    float elsewhere[3] = {1, 2, 3};
    EXPECT_EQ(spawn_particle(elsewhere, up, &roost), 0);
    EXPECT_EQ(live_count(), particle_pool_size);
    // The refused spawn must not reuse the newest particle: its x is still 10, not 1.
    EXPECT_EQ(live_particles->position[0], 10.0f);

    reset_particles();
    EXPECT_EQ(live_particles, nullptr);
    EXPECT_EQ(free_particles, &particle_pool[0]);
    EXPECT_EQ(particle_pool[0].next, &particle_pool[1]);
}

// A refused throw must not take a particle from the pool either, so the live list stays empty
// after all three.
TEST_F(particles_test, ThrowsWithoutFiniteValuesAreNotMade)
{
    float at[3] = {10, 5, 10}, up[3] = {0, 1, 0};
    float bad_at[3] = {NAN, 5, 10}, bad_velocity[3] = {0, INFINITY, 0};
    EXPECT_EQ(spawn_particle(bad_at, up, &roost), 0);
    EXPECT_EQ(spawn_particle(at, bad_velocity, &roost), 0);
    EXPECT_EQ(spawn_particle(at, up, nullptr), 0);
    EXPECT_EQ(live_count(), 0);
}

TEST_F(particles_test, FlightFollowsVelocityDragAndGravity)
{
    const float dt = 1.0f / 128;
    struct {
        float drag;
    } cases[] = {{0}, {2}};
    for (auto& c : cases) {
        reset_particles();
        roost.drag = c.drag;
        // Starting at height 50 keeps the particle far above the ground for all 64 ticks, so it is
        // never retired while being compared.
        float at[3] = {10, 50, 10}, velocity[3] = {8, 3, -4};
        ASSERT_EQ(spawn_particle(at, velocity, &roost), 1);
        particle* p = live_particles;
        float x = 10, y = 50, vx = 8, vy = 3;
        // The expected path follows the same order within a tick: move with the old velocity, then
        // apply drag, then gravity. Another order would give slightly different sums. Gravity
        // takes 32 / 128 = 0.25 off the upward speed each tick, and a drag of 2 takes 1/64 of the
        // velocity.
        for (int tick = 0; tick < 64; tick++) {
            step_particles();
            x += vx * dt;
            y += vy * dt;
            vx -= vx * (c.drag * dt);
            vy -= vy * (c.drag * dt);
            vy -= 32 * dt;
        }
        EXPECT_FLOAT_EQ(p->position[0], x);
        EXPECT_FLOAT_EQ(p->position[1], y);
        EXPECT_FLOAT_EQ(p->velocity[0], vx);
        EXPECT_FLOAT_EQ(p->velocity[1], vy);
        if (c.drag == 0) {
            EXPECT_EQ(p->velocity[0], 8.0f);
        }
    }
}

// A particle thrown upward from below the ground rises through it and is retired only once it
// falls and is below the ground.
TEST_F(particles_test, RetiredWhenFallingBelowTheGround)
{
    // At 0.25 less per tick, an upward speed of 8 lasts 32 ticks, so the particle cannot be
    // retired before then although it starts half a unit underground.
    float below[3] = {10, 0.5f, 10}, up[3] = {0, 8, 0};
    ASSERT_EQ(spawn_particle(below, up, &roost), 1);
    particle* p = live_particles;
    int ticks = 0;
    // The limit ends the loop if the particle is never retired. Its pool entry can still be read
    // through p after it leaves the live list.
    while (live_particles && ticks < 1000) {
        float before = p->position[1];
        step_particles();
        ticks++;
        if (live_particles)
            EXPECT_TRUE(p->velocity[1] >= 0 || p->position[1] >= 1.0f) << ticks;
        else
            EXPECT_LT(p->position[1], 1.0f) << before;
    }
    EXPECT_GT(ticks, 32); // it went up first
    EXPECT_EQ(live_count(), 0);
    EXPECT_EQ(free_particles, p);

    // Retiring from the middle of the live list keeps the others.
    float high[3] = {10, 20, 10}, low[3] = {10, 1.01f, 10}, still[3] = {0, 0, 0};
    // Spawning puts each particle at the head, so the low one sits between the two high ones. From
    // rest it drops 0, 0.25, 0.5 and 0.75 times 1/128 in four ticks, from 1.01 to about 0.998, and
    // so passes below the ground on the fourth.
    spawn_particle(high, still, &roost);
    spawn_particle(low, still, &roost);
    spawn_particle(high, still, &roost);
    for (int i = 0; i < 4; i++)
        step_particles();
    EXPECT_EQ(live_count(), 2);
}
