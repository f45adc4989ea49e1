// The flaggers through a race: the start stand's boards and walk, the lap stand by the leader's
// laps, the gate flaggers waving where a fallen rider must pass next (also on a course of one
// lap), online only for riders whose states still arrive, and nothing at all on a track without
// gates.
#include <gtest/gtest.h>

#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_slots.h"
#include "presentation/flagger_animation.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "support/race_field.h"
#include "support/track_fixture.h"
#include "terrain/flaggers.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

// Four gates: the first lap runs 0 1 2 3, every further lap 1 2 3 0 with 2 passed on the way.
int course[] = {0, 1, 2, 3, 1, gate_no_segment + 2, 3, 0};

class flagger_animation_test : public track_records_test {
  protected:
    void SetUp() override
    {
        track_records_test::SetUp();
        terrain->set_heights([](int i, int) { return 0.5f * i; });
        gate_list = gates;
        gate_count = 4;
        gate_sequence = course;
        first_lap_entries = 4;
        normal_lap_entries = 4;
        race_tick = 0;
        start_hold_ticks = 640;
        race_laps = 4;
        halfway_lap = 2;
        start.billboard = board();
        lap.billboard = board();
        for (unsigned int i = 0; i < 5; i++)
            start.textures[i] = 101 + i;
        for (unsigned int i = 0; i < 4; i++)
            lap.textures[i] = 201 + i;
        const float a[3] = {10, 2, 20}, b[3] = {30, 4, 20};
        for (int i = 0; i < 3; i++) {
            start.first_point[i] = a[i];
            start.second_point[i] = b[i];
        }
        start.period = 2;
        race_start_stand = start;
        race_lap_stand = lap;
        add_flagger({2, -1, -1, -1});
        add_flagger({-1, 3, 0, -1});
    }
    void TearDown() override
    {
        gate_list = nullptr;
        gate_count = 0;
        gate_sequence = nullptr;
        first_lap_entries = normal_lap_entries = 0;
        race_tick = 0;
        race_laps = halfway_lap = 0;
        net_client = {-1, no_slot, no_slot};
        for (remote_rider_row& row : remote_rider_tables)
            row = {};
        reset_flagger_stands();
        track_records_test::TearDown();
    }
    int board()
    {
        billboard b = {};
        const int scratch[2] = {0, 0};
        array_append(&billboard_sort_scratch, &scratch[0]);
        array_append(&billboard_sort_scratch, &scratch[1]);
        array_append(&billboard_list, &b);
        return billboard_list.count - 1;
    }
    void add_flagger(std::vector<int> watched)
    {
        flagger f = {board(), 301, 302, {watched[0], watched[1], watched[2], watched[3]}};
        array_append(&flagger_list, &f);
    }
    unsigned int texture_of(int board_index) { return get_billboard(board_index)->texture; }
    unsigned int flagger_texture(int i)
    {
        return texture_of(static_cast<flagger*>(flagger_list.items)[i].billboard);
    }
    // A rider down (or not) with this many gates passed, leading the order in slot order.
    void down(int slot, int passed, bool fallen, int kind = slot_robot)
    {
        rider_state* r = field.ride(slot, kind, "", std::vector<int>(passed, 100));
        r->mishap = fallen ? 1 : 0;
    }
    gate gates[4] = {};
    start_stand start = {};
    lap_stand lap = {};
    race_field field;
};

TEST_F(flagger_animation_test, StartStandCountsDownThenWalksAway)
{
    // D is 5 s; the walk takes the stand's period of 2 s from D + 1 on.
    struct Case {
        float seconds;
        unsigned int texture;
        float along; // of the walk
    } cases[] = {
        {0, 101, 0},
        {5.05f, 101, 0},
        {5.2f, 102, 0},
        {5.5f, 103, 0},
        {6.5f, 104, 0.25f},
        {7, 104, 0.5f},
        {8, 105, 1},
        {60, 105, 1},
    };
    for (const Case& c : cases) {
        race_tick = (int)(c.seconds * 128);
        animate_flaggers();
        const billboard* b = get_billboard(start.billboard);
        EXPECT_EQ(b->texture, c.texture) << c.seconds;
        float x = 10 + 20 * c.along;
        EXPECT_NEAR(b->x, x, 1e-3f) << c.seconds;
        EXPECT_FLOAT_EQ(b->z, 20) << c.seconds;
        // Its height above the terrain runs from 2 to 4 ft.
        EXPECT_NEAR(b->y, terrain_height_at(active_terrain, x, 20) + 2 + 2 * c.along, 1e-3f)
            << c.seconds;
    }
}

TEST_F(flagger_animation_test, LapStandFollowsTheLeader)
{
    // The board turns one gate before the lap is completed.
    struct Case {
        int passed;
        unsigned int texture;
    } cases[] = {
        {0, 201},
        {3, 201},
        {6, 201},
        {7, 202},
        {10, 202},
        {11, 203},
        {14, 203},
        {15, 204},
        {30, 204},
    };
    for (const Case& c : cases) {
        down(7, c.passed, false);
        down(3, 0, false);
        field.order({7, 3});
        animate_flaggers();
        EXPECT_EQ(texture_of(lap.billboard), c.texture) << c.passed;
    }
}

TEST_F(flagger_animation_test, GateFlaggersWaveWhereAFallenRiderPassesNext)
{
    struct Case {
        const char* what;
        int passed;
        bool fallen;
        unsigned int first, second;
    } cases[] = {
        {"riding", 2, false, 301, 301},
        {"down before gate 2", 2, true, 302, 301},
        {"down before gate 3", 3, true, 301, 302},
        // Lap 2 runs 1 2 3 0; the gate passed on the way counts as gate 2.
        {"down on the way to gate 2", 5, true, 302, 301},
        {"down before gate 0 of lap 2", 7, true, 301, 302},
        {"down before gate 1", 8, true, 301, 301},
    };
    for (const Case& c : cases) {
        down(0, c.passed, c.fallen);
        field.order({0});
        animate_flaggers();
        EXPECT_EQ(flagger_texture(0), c.first) << c.what;
        EXPECT_EQ(flagger_texture(1), c.second) << c.what;
    }
    // Once the rider is up again the mark goes.
    down(0, 3, false);
    animate_flaggers();
    EXPECT_EQ(flagger_texture(1), 301u);
    EXPECT_EQ(gates[3].fallen_rider_mark, 0);
}

// A course of one lap: the first lap's gates still wave, and nothing once it is done.
TEST_F(flagger_animation_test, WithoutFurtherLapsTheFirstLapsGatesWave)
{
    normal_lap_entries = 0;
    struct Case {
        const char* what;
        int passed;
        unsigned int first, second;
    } cases[] = {
        {"down before gate 2", 2, 302, 301},
        {"down before gate 3", 3, 301, 302},
        {"down after the last gate", 4, 301, 301},
    };
    for (const Case& c : cases) {
        down(0, c.passed, true);
        field.order({0});
        animate_flaggers();
        EXPECT_EQ(flagger_texture(0), c.first) << c.what;
        EXPECT_EQ(flagger_texture(1), c.second) << c.what;
    }
}

TEST_F(flagger_animation_test, OnlineOnlyFreshRemoteFallsWave)
{
    net_client = {5, 1, 1};
    race_tick = 1000;
    struct Case {
        const char* what;
        int slot, kind, last_state;
        unsigned int shown;
    } cases[] = {
        {"remote rider, fresh states", 4, slot_history_driven, 1000 - 128, 302},
        {"remote rider gone quiet", 4, slot_history_driven, 1000 - 129, 301},
        {"the own network slot", 1, slot_history_driven, 0, 302},
        {"the local rider", 2, slot_local_human, 0, 302},
    };
    for (const Case& c : cases) {
        down(c.slot, 2, true, c.kind);
        remote_rider_tables[c.slot].newest_state_tick = c.last_state;
        field.order({c.slot});
        animate_flaggers();
        EXPECT_EQ(flagger_texture(0), c.shown) << c.what;
        rider_slots[c.slot] = nullptr;
    }
}

TEST_F(flagger_animation_test, NothingChangesWithoutGates)
{
    first_lap_entries = normal_lap_entries = 0;
    gate_count = 0;
    down(0, 2, true);
    field.order({0});
    race_tick = 7 * 128;
    animate_flaggers();
    EXPECT_EQ(texture_of(start.billboard), 0u);
    EXPECT_EQ(texture_of(lap.billboard), 0u);
    EXPECT_EQ(flagger_texture(0), 0u);
    EXPECT_FLOAT_EQ(get_billboard(start.billboard)->x, 0);
}

} // namespace
