/*
 * Calls the setters for a rider's tuning, options, gearing, suspension, mass split and controls,
 * then reads back what they stored. Most tests are tables: a row pairs a setter with the field it
 * writes, through a function pointer and a member pointer, and one loop runs the same checks on
 * each row. The inputs go past the ends of the ranges and include NAN, because the setters are
 * expected to limit what they are given. The world is never stepped, so the stored values are seen
 * before anything else can use them.
 */
#include "bike/rider_controls.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "support/physics_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Supplies one new rider per test. It is made after the physics fixture is set up and freed before
// that fixture is taken down.
class setup_test : public physics_test {
  protected:
    rider_state* rider = nullptr;
    void SetUp() override
    {
        physics_test::SetUp();
        rider = create_rider_state("crf450(2013)", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        free_rider_state(rider);
        physics_test::TearDown();
    }
};

// One row of the tuning table. Both limits are inclusive: the setter must be able to store low and
// high themselves.
struct clamped_setter {
    const char* name;
    void (*set)(rider_state*, float);
    float rider_state::*field;
    float low, high;
};

TEST_F(setup_test, TuningSettersClampToTheirRanges)
{
    const clamped_setter setters[] = {
        {"max dab speed", set_max_dab_speed, &rider_state::max_dab_speed, 7, 100},
        {"full lock speed", set_full_lock_speed, &rider_state::full_lock_speed, 1, 100},
        {"restricted lock speed", set_restricted_lock_speed, &rider_state::restricted_lock_speed, 1,
            100},
        {"restricted lock", set_restricted_lock_angle, &rider_state::restricted_lock, 0,
            0.7853982f},
        {"direct steering", set_direct_steering, &rider_state::direct_steering, 0, 1},
        {"slow damping speed", set_slow_damping_speed, &rider_state::slow_damping_speed, 0, 100},
        {"slow damping factor", set_slow_damping_factor, &rider_state::slow_damping_factor, 1, 10},
        {"land damping falloff", set_landing_damping_falloff, &rider_state::land_damping_falloff, 0,
            0.5f},
        {"land damping factor", set_landing_damping_factor, &rider_state::land_damping_factor, 1,
            3},
        {"auto clutch", set_auto_clutch_rpm, &rider_state::auto_clutch_rpms, 0, 5000},
        {"front brake", set_front_braking_torque, &rider_state::brake_torque, 0, 500},
        {"rear brake", set_rear_braking_torque, &rider_state::rear_brake_torque, 0, 500},
        {"leveling", set_leveling, &rider_state::leveling, 0, 100},
        {"steering force", set_max_steering_force, &rider_state::max_steering_force, 0, 1000},
        {"roll damping", set_roll_damping, &rider_state::roll_damping, 0, 100},
        {"roll limit angle", set_roll_limit_angle, &rider_state::roll_limit_angle, 0, 3.1415927f},
        {"roll limit factor", set_roll_limit_factor, &rider_state::roll_limit_factor, 0, 64},
        {"steering damping", set_steering_damping, &rider_state::steering_damping, 0, 100},
        {"steering strength", set_steering_strength, &rider_state::steering_strength, 0, 100},
    };
    for (const clamped_setter& s : setters) {
        SCOPED_TRACE(s.name);
        // Just below the range. For the limits that start at 0 this is also a negative input.
        s.set(rider, s.low - 0.5f);
        EXPECT_EQ(rider->*s.field, s.low);
        // Lies above any limit in the table: 100 gives 151 and 0.5 gives 1.75.
        s.set(rider, s.high * 1.5f + 1);
        EXPECT_EQ(rider->*s.field, s.high);
        // A value 30 percent into the range must be stored unchanged, hence the exact comparison.
        // For the dab speed it is 7 + 93 * 0.3 = 34.9.
        float inside = s.low + (s.high - s.low) * 0.3f;
        s.set(rider, inside);
        EXPECT_EQ(rider->*s.field, inside);
        s.set(rider, s.high);
        EXPECT_EQ(rider->*s.field, s.high);
        // Nothing that is not a number reaches the step.
        s.set(rider, NAN);
        // Comparisons with NAN are false, so a clamp that only tests for too low and too high
        // would let it through. Here it has to end at the low limit.
        EXPECT_EQ(rider->*s.field, s.low);
        s.set(rider, INFINITY);
        EXPECT_EQ(rider->*s.field, s.high);
    }
    // Repeats a few limits as plain numbers, apart from the table.
    set_max_dab_speed(rider, 5);
    EXPECT_EQ(rider->max_dab_speed, 7);
    set_max_dab_speed(rider, 150);
    EXPECT_EQ(rider->max_dab_speed, 100);
    set_restricted_lock_angle(rider, 1.0f);
    EXPECT_EQ(rider->restricted_lock, 0.7853982f);
    set_roll_limit_angle(rider, 4);
    EXPECT_EQ(rider->roll_limit_angle, 3.1415927f);
}

TEST_F(setup_test, OptionSettersTouchOnlyTheirBits)
{
    // One call and the bits it should leave set within the option's own mask. The masks stand in a
    // separate array below.
    struct option_case {
        void (*set)(rider_state*, int);
        unsigned char rider_state::*byte;
        int argument;
        unsigned char bits;
    };
    // Arguments are cut to the width of the option. Stop wheelies has two bits, so 1, 2 and 3 give
    // 0x02, 0x04 and 0x06, and 4 wraps to 0. The others keep the lowest bit: 3 counts as on, 2 and
    // -2 as off.
    const option_case cases[] = {
        {set_stop_wheelies, &rider_state::options, 1, 0x02},
        {set_stop_wheelies, &rider_state::options, 2, 0x04},
        {set_stop_wheelies, &rider_state::options, 3, 0x06},
        {set_stop_wheelies, &rider_state::options, 4, 0x00},
        {set_front_brake_mode, &rider_state::options, 1, 0x08},
        {set_front_brake_mode, &rider_state::options, 2, 0x00},
        {set_rear_brake_mode, &rider_state::options, 3, 0x10},
        {set_automatic_shifting, &rider_state::options, 1, 0x20},
        {set_dab_when_stopped, &rider_state::options, 1, 0x40},
        {set_realign_after_fall, &rider_state::options, 1, 0x80},
        {set_realign_after_fall, &rider_state::options, 0, 0x00},
        {set_arcade_physics, &rider_state::options2, 1, 0x01},
        {set_arcade_physics, &rider_state::options2, -2, 0x00},
    };
    // Runs parallel to the cases, one mask per row, so a row added above needs its mask at the
    // same place here.
    const unsigned char masks[] = {
        0x06, 0x06, 0x06, 0x06, 0x08, 0x08, 0x10, 0x20, 0x40, 0x80, 0x80, 0x01, 0x01};
    int i = 0;
    for (const option_case& c : cases) {
        SCOPED_TRACE(i);
        // Starts from all clear, all set and a mixed pattern, so both a lost neighbour bit and a
        // stale own bit would show.
        for (unsigned char before : {0x00, 0xff, 0x8d}) {
            rider->*c.byte = before;
            c.set(rider, c.argument);
            // Example: stop wheelies 1 on 0x8d clears 0x06 to give 0x89, then sets 0x02 to give
            // 0x8b.
            EXPECT_EQ(rider->*c.byte, (before & ~masks[i]) | c.bits);
        }
        i++;
    }
}

TEST_F(setup_test, Gearing)
{
    // Fixed tooth counts make the expected ratios independent of the bike's data.
    rider->bike.countershaft_teeth = 13;
    rider->bike.rear_sprocket_teeth = 49;
    struct gearing_case {
        float countershaft, rear;
        float final_drive;
    };
    // Each change is limited to 2 teeth either way, so -3 and 3 act as -2 and 2. Part teeth round
    // down: 13.7 becomes 13 and 48.5 becomes 48. NAN acts as -2 on both sprockets, giving 47 / 11.
    const gearing_case cases[] = {
        {0, 0, 49.0f / 13},
        {-3, 3, 51.0f / 11},
        {2, -2, 47.0f / 15},
        {0.7f, -0.5f, 48.0f / 13},
        {NAN, NAN, 47.0f / 11},
    };
    for (const gearing_case& c : cases) {
        set_gearing(rider, c.countershaft, c.rear);
        EXPECT_FLOAT_EQ(rider->final_drive, c.final_drive) << c.countershaft << " " << c.rear;
    }
    // 4 - 2 would leave 2 teeth, but the countershaft sprocket never goes below 3, so the ratio is
    // 49 / 3.
    rider->bike.countershaft_teeth = 4;
    set_gearing(rider, -2, 0);
    EXPECT_FLOAT_EQ(rider->final_drive, 49.0f / 3);
}

TEST_F(setup_test, SuspensionOverTheBikesRanges)
{
    const bike_info& b = rider->bike;
    // The two damping arguments multiply the bike's defaults and are held to 0.5 to 2, so 0.1
    // halves and 3 doubles. The other three are positions from 0 to 1 in the bike's ranges: 1.5
    // ends at the top, -1 at the bottom, and 0.5 falls midway.
    set_fork(rider, 0.1f, 3, 1.5f, -1, 0.5f);
    EXPECT_FLOAT_EQ(rider->fork_compression_damping, b.fork_compression_default / 2);
    EXPECT_FLOAT_EQ(rider->fork_rebound_damping, b.fork_rebound_default * 2);
    EXPECT_EQ(rider->fork_spring_rate, b.fork_spring_range[1]);
    EXPECT_EQ(rider->fork_preload, b.fork_preload_range[0]);
    EXPECT_FLOAT_EQ(rider->fork_air_gap, (b.fork_oil_range[0] + b.fork_oil_range[1]) / 2);
    // A damping factor of 1 returns the default exactly, and a spring position of 0.25 lies a
    // quarter of the way up the range.
    set_fork(rider, 1, 1, 0.25f, 1, 0);
    EXPECT_EQ(rider->fork_compression_damping, b.fork_compression_default);
    EXPECT_FLOAT_EQ(rider->fork_spring_rate,
        b.fork_spring_range[0] + 0.25f * (b.fork_spring_range[1] - b.fork_spring_range[0]));
    EXPECT_EQ(rider->fork_preload, b.fork_preload_range[1]);
    EXPECT_EQ(rider->fork_air_gap, b.fork_oil_range[0]);

    // The shock follows the same rules: 2.5 becomes 2, 0.2 becomes 0.5, and the positions -4 and 9
    // end at 0 and 1.
    set_shock(rider, 2.5f, 0.2f, -4, 9);
    EXPECT_EQ(rider->shock_compression_damping, b.shock_compression_default * 2);
    EXPECT_EQ(rider->shock_rebound_damping, b.shock_rebound_default * 0.5f);
    EXPECT_EQ(rider->shock_spring_rate, b.shock_spring_range[0]);
    EXPECT_EQ(rider->shock_preload, b.shock_preload_range[1]);

    // These springs and the damping below are stored directly as values from 0 to 1, without a
    // range of the bike's.
    set_rider_springs(rider, -1, 0.75f);
    EXPECT_EQ(rider->rider_yspring, 0);
    EXPECT_EQ(rider->rider_zspring, 0.75f);
    set_rider_damping(rider, 0.4f, 7);
    EXPECT_EQ(rider->rider_ydamping, 0.4f);
    EXPECT_EQ(rider->rider_zdamping, 1);
}

// Asks ODE for the mass, so the test sees what the simulation will use and not just a field of the
// rider.
double body_mass(dBodyID body)
{
    dMass mass;
    dBodyGetMass(body, &mass);
    return mass.mass;
}

// The share is the part of the rider's mass carried by the rider body; the frame takes the rest.
// It is held to 0.33 to 0.5, with NAN going to the low end.
TEST_F(setup_test, RiderMassDistribution)
{
    const bike_info& b = rider->bike;
    float total = rider->total_mass;
    struct share_case {
        float share, used;
    };
    for (share_case c : {share_case{0.2f, 0.33f}, share_case{0.4f, 0.4f}, share_case{0.9f, 0.5f},
             share_case{NAN, 0.33f}}) {
        // The same rider goes through all the shares, so each call has to work out both masses
        // anew from the bike's figures. Adding to the present mass would drift.
        set_rider_mass_distribution(rider, c.share);
        EXPECT_NEAR(body_mass(rider->rider), c.used * b.rider_mass, 1e-6) << c.share;
        EXPECT_NEAR(body_mass(rider->frame), b.frame_mass + (1 - c.used) * b.rider_mass, 1e-6);
        EXPECT_EQ(rider->total_mass, total);
    }
}

// Like a tuning row, with a flag for controls that must read 0 while a bail runs. The rest still
// accept input during a bail.
struct control_case {
    const char* name;
    void (*set)(rider_state*, float);
    float rider_state::*field;
    float low, high;
    bool held_while_bailing;
};

TEST_F(setup_test, ControlInputs)
{
    const control_case controls[] = {
        {"throttle", set_throttle, &rider_state::throttle, 0, 1, true},
        {"clutch", set_clutch, &rider_state::clutch, 0, 1, false},
        {"front brake", set_front_brake, &rider_state::front_brake, 0, 1, false},
        {"rear brake", set_rear_brake, &rider_state::rear_brake, 0, 1, false},
        {"steering", set_steering, &rider_state::steer, -1, 1, false},
        {"sit/dab", set_sit_dab, &rider_state::sit_dab, 0, 1, true},
        {"back up", set_back_up, &rider_state::back_up, 0, 1, true},
        {"lean", set_rider_lean, &rider_state::lean, -1, 1, true},
    };
    for (const control_case& c : controls) {
        SCOPED_TRACE(c.name);
        // Needed because the previous control leaves the timer at -5.
        rider->bail_timer = 0;
        c.set(rider, 0.8f);
        EXPECT_EQ(rider->*c.field, 0.8f);
        c.set(rider, 3);
        EXPECT_EQ(rider->*c.field, c.high);
        c.set(rider, -3);
        EXPECT_EQ(rider->*c.field, c.low);
        c.set(rider, NAN);
        // The low limit is not always neutral: for steering and lean, NAN ends at -1.
        EXPECT_EQ(rider->*c.field, c.low);
        rider->bail_timer = 40;
        c.set(rider, 0.8f);
        // A held control is set to 0, not merely left alone. Lean shows it, as it stood at -1 just
        // before.
        EXPECT_EQ(rider->*c.field, c.held_while_bailing ? 0 : 0.8f);
        // Only a timer above 0 counts as a bail, so a negative one blocks nothing.
        rider->bail_timer = -5; // a bail ended long ago
        c.set(rider, 0.6f);
        EXPECT_EQ(rider->*c.field, 0.6f);
    }
}

TEST_F(setup_test, ShiftingIsEdgeTriggered)
{
    struct shift_case {
        const char* bike;
        int gear;
        std::vector<int> inputs;
        int expected;
    };
    // A held input shifts once, so 1, 1, 1 from gear 1 ends in 2, while 1, 0, 1 ends in 3. Going
    // straight from 1 to -1 counts as a new press: 3 goes to 4 and back to 3. Gears count from 0,
    // so gear 4 is the fifth, and a downshift at 0 stays there.
    const shift_case cases[] = {
        {"crf450(2013)", 1, {1, 1, 1}, 2}, {"crf450(2013)", 1, {1, 0, 1}, 3},
        {"crf450(2013)", 3, {1, -1}, 3}, {"crf450(2013)", 0, {-1, 0, -1}, 0},
        {"crf450(2013)", 4, {1}, 4},        // no sixth gear
        {"250sxf(2013)", 4, {1}, 5},        // six gears
        {"crf450(2013)", 2, {2, -2, 7}, 2}, // inputs out of range do nothing
        {"crf450(2013)", 5, {1, 0}, 4},     // a gear on a missing ratio drops
    };
    for (const shift_case& c : cases) {
        SCOPED_TRACE(c.inputs.size() * 10 + c.gear);
        // A new rider for each case, as the gear, the last input and the bike's gear count all
        // affect the outcome.
        rider_state* r = create_rider_state(c.bike, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        r->gear = c.gear;
        for (int input : c.inputs)
            shift_gear(r, input);
        EXPECT_EQ(r->gear, c.expected);
        free_rider_state(r);
    }

    // A bail ignores shifts entirely; an input held through it shifts once it is over.
    rider->gear = 1;
    // The input during the bail must not be remembered either. If last_shift became 1 here, the
    // same held input would not look new after the bail and the shift would be lost.
    rider->last_shift = 0;
    rider->bail_timer = 100;
    shift_gear(rider, 1);
    EXPECT_EQ(rider->gear, 1);
    EXPECT_EQ(rider->last_shift, 0);
    rider->bail_timer = 0;
    shift_gear(rider, 1);
    // The input is still held, so this call changes nothing and the gear stays at 2.
    shift_gear(rider, 1);
    EXPECT_EQ(rider->gear, 2);
    EXPECT_EQ(rider->last_shift, 1);
}

} // namespace
