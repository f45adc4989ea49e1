/*
 * Drives the wheel marks through their whole life on flat, known ground: a hard push from a
 * rolling wheel is stored in a ring on the rider, and press_wheel_ruts later turns stored marks
 * into changed heights. The fixture sets the erosion numbers so that expected results can be
 * worked out by hand, and the tests hand-write the wheel contacts instead of simulating a ride.
 * Marks leave the ring in the order they entered, once the bike's frame is far enough away. The
 * terrain and the erosion strength are globals, so set-up and tear-down must stay paired.
 */
#include "bike/rider_state.h"
#include "bike/wheel_ruts.h"
#include "bike/wheel_settings.h"
#include "support/physics_fixture.h"
#include "support/terrain_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class wheel_ruts_test : public physics_test {
  protected:
    void SetUp() override
    {
        physics_test::SetUp();
        ground = std::make_unique<test_terrain>(5, 1.0f); // 64 ft, samples 1 ft apart
        ground->set_heights([](int, int) { return 0.0f; });
        // Round spans keep the arithmetic easy: 100 between the lower and upper force, 10 between
        // the off and on speeds. A force of 55 or a speed of 7 is then exactly half way.
        float* e = ground->get()->erode_params[0];
        e[erode_depth] = 1;
        e[erode_lower] = 5;
        e[erode_upper] = 105;
        e[erode_displacement] = 2;
        e[erode_radius] = 2;
        e[erode_max_slope] = 1;
        e[erode_off_speed] = 2;
        e[erode_on_speed] = 12;
        active_terrain = ground->get();
        saved_strength = erode_strength;
        erode_strength = 100;
        rider = create_rider_state("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
        place_frame(10, 10);
    }
    void TearDown() override
    {
        // The rider goes before the terrain and the physics world it was created with, and
        // active_terrain is cleared before ground is destroyed so that it never dangles.
        free_rider_state(rider);
        erode_strength = saved_strength;
        active_terrain = nullptr;
        ground.reset();
        physics_test::TearDown();
    }

    void place_frame(float x, float z) { dBodySetPosition(rider->frame, x, 2, z); }

    // The front wheel touching at (x, z), pushed by (fx, fz) and rolling at speed.
    void push(float x, float z, float fx, float fz, float speed = 20, float depth = 0.1f)
    {
        wheel_contact& w = rider->front_contact;
        w.depth = depth;
        w.contact_point[0] = x;
        w.contact_point[1] = 0;
        w.contact_point[2] = z;
        w.feedback.f1[0] = fx;
        w.feedback.f1[1] = 1000; // the ground's upward push plays no part
        w.feedback.f1[2] = fz;
        // 0.6 and 0.8 make the velocity's length exactly speed, with the vertical part counting
        // too. At speed 7 the z part alone is 5.6, which would not give the half force the table
        // below expects.
        dBodySetLinearVel(w.body, 0, speed * 0.6, -speed * 0.8);
        queue_wheel_mark(rider, &w);
    }

    int queued() const
    {
        // The size is added before the remainder because the write index can be below the read
        // index after wrapping: write 3 and read 1020 give (3 - 1020 + 1024) % 1024 = 7.
        return (rider->wheel_mark_write - rider->wheel_mark_read + rider_wheel_marks) %
            rider_wheel_marks;
    }

    double total_height()
    {
        double sum = 0;
        terrain_data* t = ground->get();
        for (int i = 0; i < t->dim * t->dim; i++)
            sum += t->heights[i];
        return sum;
    }

    std::unique_ptr<test_terrain> ground;
    rider_state* rider = nullptr;
    float saved_strength = 0;
};

TEST_F(wheel_ruts_test, a_mark_is_queued_only_for_a_hard_enough_push)
{
    // The force is the length of (fx, fz) and must exceed lower: (3, 4) gives exactly 5 and is
    // refused. Speed then scales what is stored: at 7, (7 - 2) / (12 - 2) = 0.5 turns -20 into
    // -10.
    struct case_ {
        const char* label;
        float lower, depth, speed, fx, fz;
        bool queued;
        float mark_fx, mark_fz;
    } cases[] = {
        {"exactly the lower force", 5, 0.1f, 20, 3, 4, false, 0, 0},
        {"just above it", 5, 0.1f, 20, 3, 4.01f, true, 3, 4.01f},
        {"half way to full speed", 5, 0.1f, 7, -20, 0, true, -10, 0},
        {"below the off speed", 5, 0.1f, 1, 300, 300, false, 0, 0},
        {"wheel off the ground", 5, 0, 20, 300, 300, false, 0, 0},
        {"a push too small to tell", 0, 0.1f, 20, 0.03f, 0, false, 0, 0},
        {"the smallest push kept", 0, 0.1f, 20, 0.04f, 0, true, 0.04f, 0},
    };
    for (const case_& c : cases) {
        ground->get()->erode_params[0][erode_lower] = c.lower;
        int before = rider->wheel_mark_write;
        push(20, 30, c.fx, c.fz, c.speed, c.depth);
        ASSERT_EQ(rider->wheel_mark_write != before, c.queued) << c.label;
        if (!c.queued)
            continue;
        const wheel_mark& m = rider->wheel_marks[before];
        EXPECT_EQ(m.x, 20) << c.label;
        EXPECT_EQ(m.z, 30) << c.label;
        EXPECT_NEAR(m.fx, c.mark_fx, 1e-4) << c.label;
        EXPECT_NEAR(m.fz, c.mark_fz, 1e-4) << c.label;
    }
}

TEST_F(wheel_ruts_test, the_ring_holds_1023_marks)
{
    // One slot stays empty, since equal indices already mean an empty ring. Seven of the 1030
    // pushes therefore find no lasting place.
    for (int i = 0; i < 1030; i++)
        push(float(i % 60), 40, 50, 0);
    EXPECT_EQ(queued(), rider_wheel_marks - 1);
    EXPECT_EQ(rider->wheel_marks[1022].x, float(1022 % 60));
}

TEST_F(wheel_ruts_test, marks_wait_while_the_bike_is_near_and_so_do_those_behind_them)
{
    push(12, 12, 0, 50); // 2.8 ft from the frame
    push(40, 40, 0, 50); // far, but behind the near one in the ring
    // press_wheel_ruts queues the wheels itself before pressing, so a wheel left in contact would
    // add a mark on every call and spoil the counts.
    rider->front_contact.depth = 0;
    for (int t = 0; t < 1280; t++)
        press_wheel_ruts(rider);
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(rider->wheel_mark_read, 0);
    EXPECT_EQ(ground->get()->heights_generation, 1);

    place_frame(12, 22.5f); // 10.5 ft on: both go
    press_wheel_ruts(rider);
    EXPECT_EQ(queued(), 0);
    EXPECT_GT(ground->get()->heights_generation, 1);
}

TEST_F(wheel_ruts_test, at_most_four_marks_are_pressed_a_tick)
{
    for (int i = 0; i < 10; i++)
        push(40 + float(i), 40, 0, 50);
    // All ten marks are over 40 ft from the frame, so the limit per tick alone holds them back:
    // 10, 6, 2, 0.
    rider->front_contact.depth = 0;
    press_wheel_ruts(rider);
    EXPECT_EQ(queued(), 6);
    press_wheel_ruts(rider);
    press_wheel_ruts(rider);
    EXPECT_EQ(queued(), 0);
}

TEST_F(wheel_ruts_test, ground_is_pushed_down_at_the_mark_and_piled_up_behind)
{
    // Force 55: half way from lower to upper, so the pile goes 1 ft behind, against the force.
    push(30, 30, 0, 55);
    rider->front_contact.depth = 0;
    press_wheel_ruts(rider);
    // The pit is centred on z = 30 and the pile on z = 29, each worth half its peak 1 ft away and
    // nothing at 2 ft. Both centres thus end at half the amount, with opposite signs, and z = 31
    // feels the pit alone: -0.0488 x 0.5 = -0.0244.
    EXPECT_LT(ground->height(30, 30), 0);
    EXPECT_GT(ground->height(30, 29), 0);
    EXPECT_FLOAT_EQ(ground->height(30, 30), -ground->height(30, 29));
    EXPECT_NEAR(total_height(), 0, 1e-5);
    // amount = erode_strength / 2048 x erode_depth, less the overlap of the two bumps
    float amount = 100.0f / 2048;
    EXPECT_NEAR(ground->height(30, 31), -amount * 0.5f, 1e-6);
    EXPECT_EQ(ground->height(30, 33), 0);
}

TEST_F(wheel_ruts_test, a_mark_below_too_steep_a_pile_is_used_up_without_change)
{
    struct case_ {
        float step; // height of the ground from z = 29.5 on down (behind the mark)
        bool pressed;
    } cases[] = {{1.5f, false}, {0.5f, true}};
    // The pile would land at z = 29, 1 ft behind the mark, so the step is also the slope: 1.5
    // exceeds erode_max_slope of 1 and 0.5 does not. The refused mark must still leave the ring,
    // or it would block those behind it.
    for (const case_& c : cases) {
        ground->set_heights([&](int, int j) { return j <= 29 ? c.step : 0.0f; });
        int generation = ground->get()->heights_generation;
        push(30, 30, 0, 55);
        rider->front_contact.depth = 0;
        press_wheel_ruts(rider);
        EXPECT_EQ(queued(), 0) << c.step;
        EXPECT_EQ(ground->get()->heights_generation != generation, c.pressed) << c.step;
    }
}

TEST_F(wheel_ruts_test, pressing_queues_both_wheels_first)
{
    place_frame(50, 50);
    wheel_contact* wheels[] = {&rider->front_contact, &rider->rear_contact};
    // Filled in by hand because push() serves the front wheel alone and queues the mark at once,
    // while here press_wheel_ruts has to do the queuing.
    for (wheel_contact* w : wheels) {
        w->depth = 0.2f;
        w->contact_point[0] = w == wheels[0] ? 10.0f : 20.0f;
        w->contact_point[2] = 10;
        w->feedback.f1[0] = 60;
        w->feedback.f1[2] = 0;
        dBodySetLinearVel(w->body, 0, 0, -30);
    }
    press_wheel_ruts(rider);
    // Both queued, front first, then both pressed at once since the bike is far from them.
    EXPECT_EQ(rider->wheel_mark_write, 2);
    EXPECT_EQ(rider->wheel_marks[0].x, 10);
    EXPECT_EQ(rider->wheel_marks[1].x, 20);
    EXPECT_EQ(rider->wheel_mark_read, 2);
}

} // namespace
