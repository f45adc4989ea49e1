// The camera view's overlays in a real frame: the running order slides through one empty cell
// between its last entry and its first, and the lap box turns from green to white on the last
// lap and to a chequered flag after it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "presentation/camera_view.h"
#include "race/game_state.h"
#include "race/race_order.h"
#include "resources/game_clock.h"
#include "support/overlay_fixture.h"
#include "support/race_field.h"
#include "terrain/timing_gates.h"

namespace {

class camera_view_gl_test : public overlay_gl_test {
  protected:
    small_course course;
    race_field field;
    void SetUp() override
    {
        overlay_gl_test::SetUp();
        race_laps = 3;
    }
    void TearDown() override
    {
        race_laps = 0;
        game_clock = 0;
        overlay_gl_test::TearDown();
    }
    // A picture 40 rows high: the pixel at x rows from the left and y rows from the top.
    rgb at_rows(float x, float y)
    {
        float row = float(height) / 40;
        return at_pixel(int(x * row), int(y * row));
    }
};

TEST_F(camera_view_gl_test, TheTickerWrapsThroughOneEmptyCell)
{
    field.ride(0, slot_robot, "7", {100, 200});
    field.ride(1, slot_robot, "12", {110});
    field.order({0, 1});
    const rgb white = {255, 255, 255}, black = {0, 0, 0};
    // Every 2 s the ticker has moved on by one cell: at 4 s it starts with the third cell of
    // the cycle, the empty one.
    for (double clock : {4.0, 10.0, 1e9}) {
        game_clock = clock;
        begin_picture(1000, 250, 0.5f);
        draw_trackside_overlays();
        for (int cell = 0; cell < 6; cell++) {
            float x = 21.5f * float(cell);
            // The number box and the name box of an entry are white; an empty cell is black.
            rgb expected = cell % 3 == 0 ? black : white;
            EXPECT_EQ(at_rows(x + 3.3f, 0.75f), expected) << clock << " cell " << cell;
            EXPECT_EQ(at_rows(x + 20, 0.75f), expected) << clock << " cell " << cell;
            EXPECT_EQ(at_rows(x + 10, 1.9f), black) << "the cell's black ground";
        }
    }
}

TEST_F(camera_view_gl_test, TheLapBoxByTheLeadersLaps)
{
    struct {
        std::vector<int> gates; // the leader's
        rgb box;                // the lap box's left edge, upper and lower half
        rgb lower;
    } cases[] = {
        {{100}, {0, 255, 0}, {0, 255, 0}},                                 // lap 1 of 3
        {{1, 2, 3, 4, 5, 6, 7}, {255, 255, 255}, {255, 255, 255}},         // the last lap
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 0, 0}, {255, 255, 255}}, // flag: black, white
    };
    for (auto& c : cases) {
        field.ride(0, slot_robot, "7", c.gates);
        field.order({0});
        begin_picture(1000, 400, 0.5f);
        draw_trackside_overlays();
        float left = 40.0f * 1000 / 400 - 5; // the box's left edge, in rows
        EXPECT_EQ(at_rows(left + 0.4f, 1.5f), c.box) << c.gates.size();
        EXPECT_EQ(at_rows(left + 0.4f, 2.0f), c.lower) << c.gates.size();
        if (c.gates.size() == 11) {
            EXPECT_EQ(at_rows(left + 1.9f, 1.5f), (rgb{255, 255, 255}));
            EXPECT_EQ(at_rows(left + 1.9f, 2.0f), (rgb{0, 0, 0}));
        }
    }
    // A track with cameras but no gates, and nobody listed: lap 1.
    gate_count = first_lap_entries = normal_lap_entries = 0;
    race_laps = 1000;
    for (int listed : {1, 0}) {
        race_order_count = listed;
        begin_picture(1000, 400, 0.5f);
        draw_trackside_overlays();
        EXPECT_EQ(at_rows(40.0f * 1000 / 400 - 4.6f, 1.5f), (rgb{0, 255, 0})) << listed;
    }
}

} // namespace
