// The wheel-particle pool: spawning, flight with drag and gravity, retirement below the ground,
// and the billboards that show the particles.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "support/terrain_fixture.h"
#include "terrain/particles.h"
#include "terrain/roost_type.h"
#include "terrain/terrain_data.h"
#include "terrain/track_objects.h"

namespace {

class particles_test : public testing::Test {
  protected:
    void SetUp() override
    {
        ground.set_heights([](int, int) { return 1.0f; });
        active_terrain = ground.get();
        reset_particles();
        roost = {};
        roost.kind = roost_dirt;
    }
    void TearDown() override
    {
        reset_particles();
        active_terrain = nullptr;
        for (particle& p : particle_pool)
            p.billboard_index = -1;
        free_billboards();
    }
    void free_billboards()
    {
        for (growable_array* list : {&billboard_list, &billboard_sort_scratch}) {
            free(list->items);
            *list = {};
        }
    }
    // The first count billboards of the pool, made as the track load makes them; the
    // particles after them have none.
    void give_billboards(int count = particle_pool_size)
    {
        free_billboards();
        init_growable_array(&billboard_list, sizeof(billboard));
        init_growable_array(&billboard_sort_scratch, sizeof(int));
        for (int i = 0; i < count; i++)
            particle_pool[i].billboard_index = add_billboard(0, 0, 0, 1, 1, nullptr);
    }
    const billboard* billboard_of(const particle* p) { return get_billboard(p->billboard_index); }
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

} // namespace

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
    EXPECT_EQ(live_particles->position[0], 10.0f);

    reset_particles();
    EXPECT_EQ(live_particles, nullptr);
    EXPECT_EQ(free_particles, &particle_pool[0]);
    EXPECT_EQ(particle_pool[0].next, &particle_pool[1]);
}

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
        float at[3] = {10, 50, 10}, velocity[3] = {8, 3, -4};
        ASSERT_EQ(spawn_particle(at, velocity, &roost), 1);
        particle* p = live_particles;
        float x = 10, y = 50, vx = 8, vy = 3;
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

// A material's drag is outside input: at 1000 a second it would turn the speed round and grow
// it every tick, below 0 it would speed the particle up; both stay within a tick's own speed.
TEST_F(particles_test, DragOutsideATicksReachKeepsTheFlightFinite)
{
    struct {
        float drag;
        float horizontal_after_one_tick;
    } cases[] = {{1000, 0}, {-5, 8}};
    for (auto& c : cases) {
        reset_particles();
        roost.drag = c.drag;
        float at[3] = {10, 5000, 10}, velocity[3] = {8, 3, -4};
        ASSERT_EQ(spawn_particle(at, velocity, &roost), 1);
        particle* p = live_particles;
        step_particles();
        EXPECT_EQ(p->velocity[0], c.horizontal_after_one_tick) << c.drag;
        for (int tick = 0; tick < 1000; tick++)
            step_particles();
        for (int i = 0; i < 3; i++) {
            EXPECT_TRUE(isfinite(p->position[i])) << c.drag;
            EXPECT_LE(fabsf(p->velocity[i]), 8 + 32 * 1001.0f / 128) << c.drag;
        }
    }
}

// A particle thrown upward from below the ground rises through it and is retired only once it
// falls and is below the ground.
TEST_F(particles_test, RetiredWhenFallingBelowTheGround)
{
    float below[3] = {10, 0.5f, 10}, up[3] = {0, 8, 0};
    ASSERT_EQ(spawn_particle(below, up, &roost), 1);
    particle* p = live_particles;
    int ticks = 0;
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
    spawn_particle(high, still, &roost);
    spawn_particle(low, still, &roost);
    spawn_particle(high, still, &roost);
    for (int i = 0; i < 4; i++)
        step_particles();
    EXPECT_EQ(live_count(), 2);
}

TEST_F(particles_test, SpawnFillsItsOwnBillboard)
{
    give_billboards();
    struct {
        float size;
        unsigned int texture;
        unsigned char colour[4];
    } cases[] = {{0.25f, 7, {255, 255, 255, 255}}, {2.5f, 0, {10, 20, 30, 0}}};
    for (auto& c : cases) {
        reset_particles();
        roost.size = c.size;
        roost.texture = c.texture;
        memcpy(roost.colour, c.colour, 4);
        float at[3] = {3, 4, 5}, velocity[3] = {1, 2, 3};
        ASSERT_EQ(spawn_particle(at, velocity, &roost), 1);
        const billboard* b = billboard_of(live_particles);
        EXPECT_EQ(live_particles->billboard_index, 0);
        EXPECT_EQ(b->x, 3.0f);
        EXPECT_EQ(b->y, 4.0f);
        EXPECT_EQ(b->z, 5.0f);
        EXPECT_EQ(b->width, c.size);
        EXPECT_EQ(b->height, c.size);
        EXPECT_EQ(b->texture, c.texture);
        EXPECT_EQ(memcmp(b->colour, c.colour, 4), 0);
    }
    // The free particles' billboards are left alone.
    EXPECT_EQ(get_billboard(1)->height, 1.0f);
    EXPECT_EQ(get_billboard(1)->texture, 0u);
}

// Colours fade per tick and stop at 0 and 255 instead of wrapping.
TEST_F(particles_test, StepMovesGrowsAndFadesItsBillboard)
{
    const float dt = 1.0f / 128;
    give_billboards();
    struct {
        float grow;
        int ticks;
        unsigned char expected[4];
    } cases[] = {
        {4, 1, {0, 255, 98, 128}},
        {4, 3, {0, 255, 94, 128}},
        {0, 60, {0, 255, 0, 128}},
        {-0.5f, 2, {0, 255, 96, 128}},
    };
    for (auto& c : cases) {
        reset_particles();
        roost.size = 0.25f;
        roost.grow = c.grow;
        roost.texture = 3;
        const unsigned char colour[4] = {5, 250, 100, 128};
        const signed char fade[4] = {-10, 10, -2, 0};
        memcpy(roost.colour, colour, 4);
        memcpy(roost.fade, fade, 4);
        float at[3] = {10, 50, 10}, velocity[3] = {8, 3, -4};
        ASSERT_EQ(spawn_particle(at, velocity, &roost), 1);
        particle* p = live_particles;
        float size = 0.25f;
        for (int tick = 0; tick < c.ticks; tick++) {
            step_particles();
            size += c.grow * dt;
        }
        const billboard* b = billboard_of(p);
        EXPECT_EQ(b->x, p->position[0]) << c.ticks;
        EXPECT_EQ(b->y, p->position[1]) << c.ticks;
        EXPECT_EQ(b->z, p->position[2]) << c.ticks;
        EXPECT_FLOAT_EQ(b->height, size) << c.ticks;
        EXPECT_EQ(b->width, b->height) << c.ticks;
        EXPECT_EQ(b->texture, 3u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(b->colour[i], c.expected[i]) << c.ticks << " channel " << i;
    }
}

// A retired particle's billboard is no longer drawn but keeps its last values; a restart hides
// the live ones too.
TEST_F(particles_test, RetiredAndResetParticlesHideTheirBillboards)
{
    give_billboards();
    roost.size = 0.5f;
    roost.texture = 9;
    roost.grow = 4;
    float low[3] = {10, 1.01f, 10}, high[3] = {10, 20, 10}, still[3] = {0, 0, 0};
    ASSERT_EQ(spawn_particle(high, still, &roost), 1);
    particle* stays = live_particles;
    ASSERT_EQ(spawn_particle(low, still, &roost), 1);
    particle* falls = live_particles;
    for (int i = 0; i < 4; i++)
        step_particles();
    ASSERT_EQ(live_particles, stays);
    EXPECT_EQ(billboard_of(falls)->texture, 0u);
    EXPECT_EQ(billboard_of(falls)->y, falls->position[1]);
    EXPECT_GT(billboard_of(falls)->height, 0.5f);
    EXPECT_EQ(billboard_of(stays)->texture, 9u);

    // Taken again, the same record and billboard are shown afresh.
    ASSERT_EQ(spawn_particle(high, still, &roost), 1);
    EXPECT_EQ(live_particles, falls);
    EXPECT_EQ(billboard_of(falls)->texture, 9u);
    EXPECT_EQ(billboard_of(falls)->height, 0.5f);

    reset_particles();
    for (int i = 0; i < particle_pool_size; i++)
        ASSERT_EQ(get_billboard(i)->texture, 0u) << i;
}

// Before a track makes the billboards, after it is freed, or with fewer billboards than
// particles, the pool flies as before and touches no billboard.
TEST_F(particles_test, PoolWithoutBillboardsStillFlies)
{
    enum { never_made, track_freed, too_few };
    for (int c : {never_made, track_freed, too_few}) {
        if (c == track_freed) {
            give_billboards();
            free_billboards();
        }
        if (c == too_few)
            give_billboards(1);
        reset_particles();
        roost.texture = 5;
        roost.grow = 4;
        roost.fade[3] = -2;
        float at[3] = {10, 1.5f, 10}, up[3] = {0, 2, 0};
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(spawn_particle(at, up, &roost), 1) << c;
        int ticks = 0;
        while (live_particles && ticks < 1000) {
            step_particles();
            ticks++;
        }
        EXPECT_EQ(live_particles, nullptr) << c;
        EXPECT_GT(ticks, 1) << c;
        if (c == too_few) {
            EXPECT_EQ(billboard_list.count, 1);
            EXPECT_EQ(get_billboard(0)->texture, 0u);
        }
        reset_particles();
    }
}
