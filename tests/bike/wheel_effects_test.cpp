/*
 * Tests how emit_wheel_effects turns a rider's two wheel contacts into particles: how many, from
 * where, in which direction and with which random draws. A test fills the ground's roost slots,
 * then either writes the contacts by hand with touch or leaves the emitter to find them from the
 * bodies, emits, and reads live_particles back through spawned. Frequency, tick, active terrain,
 * particle list and random generator are globals shared with the emitter, so the fixture sets them
 * up before each test and restores the frequency and tick afterwards.
 */
#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "bike/wheel_effects.h"
#include "bike/wheel_settings.h"
#include "resources/random.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"
#include "terrain/particles.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The counts and angles expected below rest on these values: a slide under 4 ft/s throws no dirt,
// and the spread narrows from pi/2 at speed 0 to pi/16 at 64.
roost_type make_roost(int kind, float count)
{
    roost_type r = {};
    r.kind = kind;
    r.count = count;
    r.slip_threshold = 4;
    r.slow_angle = float(M_PI / 2);
    r.fast_angle = float(M_PI / 16);
    r.slow_speed = 0;
    r.fast_speed = 64;
    r.vscale = 1;
    r.randomize = 15;
    return r;
}

// Spawned particles, first spawned first.
std::vector<const particle*> spawned()
{
    // The list links the newest particle first, so inserting at the front turns it round. Tests
    // that index the result or look at its front depend on this.
    std::vector<const particle*> list;
    for (const particle* p = live_particles; p; p = p->next)
        list.insert(list.begin(), p);
    return list;
}

class wheel_effects_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(5, 1.0f);
        ground->set_heights([](int, int) { return 0.0f; });
        active_terrain = ground->get();
        saved_frequency = roost_frequency;
        saved_tick = race_tick;
        roost_frequency = 1000;
        race_tick = 0;
        seed_random(1234);
        reset_particles();
        rider = create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
        move_rider(rider, 30, 0, 30); // at rest both wheels touch the flat ground
    }
    void TearDown() override
    {
        // The rider goes while the physics world it was created in is still set up, and
        // active_terrain is cleared before the terrain it points into is freed.
        free_rider_state(rider);
        reset_particles();
        roost_frequency = saved_frequency;
        race_tick = saved_tick;
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }

    // Puts the given roosts in the first slots of tile type 0, in order; the list may hold at most
    // roost_slots of them.
    void set_roosts(std::initializer_list<roost_type> roosts)
    {
        int k = 0;
        for (const roost_type& r : roosts)
            ground->get()->roost_types[0][k++] = r;
        // Blank the remaining slots, or roosts from the terrain's defaults or an earlier call
        // would add particles to the counts.
        for (; k < roost_slots; k++)
            ground->get()->roost_types[0][k] = make_roost(roost_none, 0);
    }

    // The wheel touching flat ground right below its centre, its body moving at velocity and
    // spinning at spin about its axle; the contact's sliding velocity follows from both.
    void touch(wheel_contact* w, float vz, float spin)
    {
        const dReal* c = dBodyGetPosition(w->body);
        float r = w->torus_radius + w->tube_radius;
        // Both velocities must be set before dBodyGetPointVel reads them. Below the centre the
        // spin adds -spin * r along z, so vz -20 with spin -20 / r gives a contact at rest, and
        // spin 0 one sliding at -20.
        dBodySetLinearVel(w->body, 0, 0, vz);
        dBodySetAngularVel(w->body, spin, 0, 0);
        w->depth = 0.05f;
        w->contact_point[0] = float(c[0]);
        w->contact_point[1] = float(c[1] - r);
        w->contact_point[2] = float(c[2]);
        w->normal[0] = 0;
        w->normal[1] = 1;
        w->normal[2] = 0;
        dVector3 v;
        dBodyGetPointVel(w->body, w->contact_point[0], w->contact_point[1], w->contact_point[2], v);
        for (int i = 0; i < 3; i++)
            w->contact_velocity[i] = float(v[i]);
    }

    // Counts the particles of a single emission. With use_stored 1 the contacts written by touch
    // are used as they stand; with 0 the emitter works them out from the wheel bodies and
    // overwrites them.
    int emit_count(int use_stored = 1)
    {
        reset_particles();
        emit_wheel_effects(rider, use_stored);
        return int(spawned().size());
    }

    std::unique_ptr<test_terrain> ground;
    rider_state* rider = nullptr;
    int saved_frequency = 0;
    int saved_tick = 0;
};

// The roost asks for 100 particles, far above the budget, so the budget alone decides the count.
// It comes to frequency / 100 per tick: 250 gives 2.5, thrown as 2 or 3 equally often.
TEST_F(wheel_effects_test, the_frequency_sets_a_budget_per_wheel_and_roost_type)
{
    set_roosts({make_roost(roost_splash, 100)});
    touch(&rider->front_contact, -20, 0);
    touch(&rider->rear_contact, -20, 0);
    struct case_ {
        int frequency;
        int low, high;        // particles per wheel
        double share_of_high; // how often the high count comes
    } cases[] = {{1000, 10, 10, 1}, {250, 2, 3, 0.5}, {99, 0, 1, 0.99}, {0, 0, 0, 1}};
    for (const case_& c : cases) {
        roost_frequency = c.frequency;
        int high = 0;
        const int ticks = 2000;
        for (int t = 0; t < ticks; t++) {
            int n = emit_count();
            // One draw rounds the budget for both wheels, so they throw equal numbers and the
            // total is even.
            ASSERT_EQ(n % 2, 0);
            ASSERT_TRUE(n / 2 == c.low || n / 2 == c.high) << c.frequency << " " << n;
            if (n / 2 == c.high)
                high++;
        }
        EXPECT_NEAR(double(high) / ticks, c.share_of_high, 0.04) << c.frequency;
    }
}

TEST_F(wheel_effects_test, no_budget_means_no_contact_work_either)
{
    set_roosts({make_roost(roost_splash, 100)});
    roost_frequency = 0;
    move_rider(rider, 0, 5, 0); // off the ground: a contact test would clear the depth
    rider->front_contact.depth = 0.25f;
    rider->rear_contact.depth = 0.25f;
    EXPECT_EQ(emit_count(0), 0);
    EXPECT_EQ(rider->front_contact.depth, 0.25f);
    EXPECT_EQ(rider->rear_contact.depth, 0.25f);
}

TEST_F(wheel_effects_test, a_fractional_count_throws_one_more_by_its_fraction)
{
    touch(&rider->front_contact, -20, 0);
    // Depth 0 means the wheel is not touching, which leaves the front wheel as the only source.
    rider->rear_contact.depth = 0;
    struct case_ {
        int frequency;
        // At frequency 100 the budget is 1, which cuts the 2.5 down to a steady 1.
        int low, high;
    } cases[] = {{1000, 2, 3}, {100, 1, 1}};
    set_roosts({make_roost(roost_splash, 2.5f)});
    for (const case_& c : cases) {
        roost_frequency = c.frequency;
        int high = 0;
        for (int t = 0; t < 2000; t++) {
            int n = emit_count();
            ASSERT_TRUE(n == c.low || n == c.high) << n;
            if (n == c.high)
                high++;
        }
        // With equal bounds each tick counts as high, so the share would be 1 rather than a half.
        if (c.low != c.high) {
            EXPECT_NEAR(high / 2000.0, 0.5, 0.04);
        }
    }
}

TEST_F(wheel_effects_test, a_tyre_sliding_below_the_threshold_throws_splash_but_no_roost)
{
    set_roosts({make_roost(roost_dirt, 3), make_roost(roost_splash, 2)});
    rider->rear_contact.depth = 0;
    touch(&rider->front_contact, -20, float(-20 / 1.1666667)); // rolling: hardly any slide
    EXPECT_EQ(emit_count(), 2);
    for (const particle* p : spawned())
        EXPECT_EQ(p->roost, &ground->get()->roost_types[0][1]);
    touch(&rider->front_contact, -20, 0); // locked: slides at 20 ft/s
    // Sliding at 20 is over the threshold of 4, so 3 dirt particles join the 2 splash ones.
    EXPECT_EQ(emit_count(), 5);
}

TEST_F(wheel_effects_test, roost_spreads_about_the_axle_by_spin)
{
    set_roosts({make_roost(roost_dirt, 1)});
    struct case_ {
        bool rear;
        float spin;   // about the axle; negative rolls forwards
        float widest; // the angle the spread may reach
    } cases[] = {
        {true, -64, float(M_PI / 16)}, // spinning hard against the motion: the fast angle
        {false, -30, float(M_PI / 8)}, // spinning slowly: near the slow angle, cut to pi/8
        {true, 0, 0.049087387f},       // locked rear slides with the motion: pi/64
    };
    for (const case_& c : cases) {
        wheel_contact* w = c.rear ? &rider->rear_contact : &rider->front_contact;
        wheel_contact* other = c.rear ? &rider->front_contact : &rider->rear_contact;
        touch(w, -20, c.spin);
        // The previous case left this wheel touching, and its particles would be measured against
        // the wrong centre.
        other->depth = 0;
        const dReal* centre = dBodyGetPosition(w->body);
        float widest = 0;
        for (int t = 0; t < 400; t++) {
            reset_particles();
            emit_wheel_effects(rider, 1);
            for (const particle* p : spawned()) {
                // The one particle of a tick starts where the turned contact point is.
                double y = p->position[1] - centre[1], z = p->position[2] - centre[2];
                // Angle about the axle from straight down, growing towards +z, which is behind a
                // wheel travelling along -z.
                double angle = std::atan2(z, -y);
                EXPECT_GE(angle, 0);
                EXPECT_LE(angle, c.widest + 1e-5) << c.spin;
                if (angle > widest)
                    widest = float(angle);
            }
        }
        // The upper bound alone would also pass for a spread that is too narrow. If the angles are
        // spread evenly, 400 draws miss the top 2% with a chance of 0.98^400, about 0.0003.
        EXPECT_GT(widest, c.widest * 0.98f) << c.spin;
    }
}

TEST_F(wheel_effects_test, splash_alternates_sides_and_the_first_side_by_tick)
{
    roost_type splash = make_roost(roost_splash, 4);
    // Without noise the directions are exact and can be checked to 1e-5.
    splash.randomize = 0;
    set_roosts({splash});
    rider->rear_contact.depth = 0;
    touch(&rider->front_contact, -10, 0);
    int first_sides[2];
    for (int tick = 0; tick < 2; tick++) {
        race_tick = tick;
        reset_particles();
        emit_wheel_effects(rider, 1);
        std::vector<const particle*> list = spawned();
        ASSERT_EQ(list.size(), 4u);
        // 0 is neither side, so the first particle passes the alternation check whichever way it
        // goes.
        int previous = 0;
        for (const particle* p : list) {
            const float* v = p->velocity;
            double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            EXPECT_NEAR(v[1] / length, M_SQRT1_2, 1e-5); // 45 degrees up
            EXPECT_NEAR(v[2], 0, 1e-5);                  // across the wheel's path
            int side = v[0] > 0 ? 1 : -1;
            if (p == list.front())
                first_sides[tick] = side;
            EXPECT_NE(side, previous);
            previous = side;
        }
    }
    EXPECT_EQ(first_sides[0], -first_sides[1]);
}

TEST_F(wheel_effects_test, splash_from_a_wheel_at_rest_is_finite)
{
    // At rest the contact velocity is zero and gives no direction of travel to splash across, yet
    // the full count must still be thrown.
    set_roosts({make_roost(roost_splash, 3)});
    rider->rear_contact.depth = 0;
    touch(&rider->front_contact, 0, 0);
    EXPECT_EQ(emit_count(), 3);
}

// Replays the generator from the same seed to pin down which draw feeds which value. An added,
// dropped or reordered draw in the emitter shifts the later ones and fails here.
TEST_F(wheel_effects_test, random_draws_come_in_a_fixed_order)
{
    roost_type splash = make_roost(roost_splash, 2);
    splash.vscale = 0.5f;
    set_roosts({make_roost(roost_dirt, 3), splash});
    touch(&rider->front_contact, -10, 0);
    touch(&rider->rear_contact, -10, 0);
    seed_random(99);
    reset_particles();
    emit_wheel_effects(rider, 1);
    std::vector<const particle*> list = spawned();
    ASSERT_EQ(list.size(), 10u);
    // The budget, then per wheel: the dirt count, three throws of angle and x, y, z noise, the
    // splash count and two throws of x, y, z noise and speed.
    const int draws = 1 + 2 * ((1 + 3 * 4) + (1 + 2 * 4));
    // Taken straight after the emission, this is draw number 45 counting from 0, provided the
    // emission used exactly 1 + 2 * (13 + 9) = 45.
    uint32_t after = random_u32();
    seed_random(99);
    std::vector<uint32_t> r(draws + 1);
    for (uint32_t& v : r)
        v = random_u32();
    EXPECT_EQ(after, r[draws]);

    // The front wheel's first splash particle, by hand: the draws after the front wheel's dirt.
    auto u24 = [](uint32_t v) { return float(v & 0xFFFFFF) / 16777215.0f; };
    // Skips the budget (draw 0), the front wheel's dirt (1 to 13) and its splash count (14), so
    // the first splash throw uses draws 15 to 18.
    int k = 1 + 13 + 1;
    // The wheel slides at 10 and splash leaves at 45 degrees, so the sideways and upward parts are
    // both about 7.07. At tick 0 the first side is -x. Noise of 15 then moves each component by up
    // to 7.5 either way.
    float f = 10 * 0.70710678f;
    float expected[3] = {
        -f + 15 * (u24(r[k]) - 0.5f), f + 15 * (u24(r[k + 1]) - 0.5f), 15 * (u24(r[k + 2]) - 0.5f)};
    float scale = float(double(r[k + 3] & 0x7FFFFFFF) / 2147483648.0 * 0.5);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(list[3]->velocity[i], expected[i] * scale) << i;
    // Index 3 follows the front wheel's three dirt particles.
    EXPECT_EQ(list[3]->roost, &ground->get()->roost_types[0][1]);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(list[3]->position[i], rider->front_contact.contact_point[i]);
}

TEST_F(wheel_effects_test, history_driven_riders_find_their_own_contacts)
{
    set_roosts({make_roost(roost_splash, 2)});
    // Start from no contact, so a positive depth afterwards can only come from the emitter's own
    // contact test.
    rider->front_contact.depth = 0;
    rider->rear_contact.depth = 0;
    dBodyID bodies[] = {rider->frame, rider->front_wheel, rider->rear_wheel, rider->fork_upper,
        rider->fork_lower, rider->swingarm, rider->rider};
    for (dBodyID body : bodies)
        dBodySetLinearVel(body, 0, 0, -15);
    EXPECT_EQ(emit_count(0), 4);
    for (wheel_contact* w : {&rider->front_contact, &rider->rear_contact}) {
        EXPECT_GT(w->depth, 0);
        EXPECT_NEAR(w->contact_point[1], 0, 0.1); // the tyre's lowest point, a little sunk
        EXPECT_NEAR(w->contact_velocity[2], -15, 1e-4);
    }
    // Lifted clear, the same call must also reset the depths it found before, not merely throw
    // nothing.
    move_rider(rider, 0, 3, 0);
    EXPECT_EQ(emit_count(0), 0);
    EXPECT_EQ(rider->front_contact.depth, 0);
    EXPECT_EQ(rider->rear_contact.depth, 0);
}

// Both wheels touch and slide well over the threshold, so the empty roost slots are the only
// reason for the zero count.
TEST_F(wheel_effects_test, ground_that_throws_nothing_spawns_nothing)
{
    set_roosts({});
    touch(&rider->front_contact, -20, 0);
    touch(&rider->rear_contact, -20, 0);
    EXPECT_EQ(emit_count(), 0);
}

} // namespace
