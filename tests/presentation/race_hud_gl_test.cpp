// The HUD and the results board in a real frame, by pixel regions: the needle and the gear cell,
// the pit board and the blue-flag strip, the lean band's colour, the map's dots and arrow, and
// the watched rider's row on the board.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bike/race_clock.h"
#include "bike/rider_state.h"
#include "presentation/hud_pictures.h"
#include "presentation/projection.h"
#include "presentation/race_hud.h"
#include "presentation/results_overlay.h"
#include "race/race_order.h"
#include "race/settings.h"
#include "race/setup_settings.h"
#include "race/world_step.h"
#include "resources/angles.h"
#include "resources/console.h"
#include "resources/text_layout.h"
#include "support/saved_value.h"
#include "support/overlay_fixture.h"
#include "support/race_field.h"
#include "support/terrain_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"

namespace {

constexpr float tach_unit = 0.23340251273656992f;
constexpr float map_unit = 0.46680502547313985f;
constexpr float lean_unit = 0.9336100509462797f;
const rgb needle = {191, 0, 0};

class race_hud_gl_test : public overlay_gl_test {
  protected:
    small_course course;
    race_field field;
    test_terrain ground{4, 4.0f}; // 128 ft square, flat
    terrain_data* previous_terrain = nullptr;
    void SetUp() override
    {
        overlay_gl_test::SetUp();
        previous_terrain = active_terrain;
        active_terrain = ground.get();
        tach_texture = shifter_texture = pitboard_texture = map_texture = 0;
        lean_indicator_choice.current = choice_no;
        race_tick = 10000; // past the start text
        race_laps = 3;
    }
    void TearDown() override
    {
        active_terrain = previous_terrain;
        tach_texture = shifter_texture = pitboard_texture = map_texture = 0;
        lean_indicator_choice.current = choice_yes;
        race_tick = race_laps = 0;
        results_written = 0;
        overlay_gl_test::TearDown();
    }
    rider_state* rider_at(int slot, float x, float z, std::vector<int> gates = {})
    {
        rider_state* r = field.ride(slot, slot_robot, "7", gates);
        dBodySetPosition(r->frame, x, 0, z);
        return r;
    }
    // The tachometer's centre and a point at radius 0.5 towards an angle from up, clockwise.
    float tach_x(float angle = 0, float r = 0)
    {
        float u = tach_unit * view_half_height;
        return view_half_width - u + r * u * std::sin(angle);
    }
    float tach_y(float angle = 0, float r = 0)
    {
        float u = tach_unit * view_half_height;
        return -view_half_height + u + r * u * std::cos(angle);
    }
    rgb on_map(float x, float z)
    {
        float k = 1 / active_terrain->world_size, u = map_unit * view_half_height;
        return at_view(view_half_width + (x * k - 1) * u, view_half_height - z * k * u);
    }
};

TEST_F(race_hud_gl_test, TheNeedlePointsDownLeftUpAndDownRight)
{
    rider_state* r = rider_at(0, 10, 10);
    struct {
        float rpm, angle;
    } cases[] = {{0, -0.75f * pi}, {8000, 0}, {16000, 0.75f * pi}};
    for (auto& c : cases) {
        r->engine_speed = c.rpm / 9.549296585513721f;
        begin_picture(400, 400);
        draw_race_hud(0);
        for (auto& other : cases) {
            rgb seen = at_view(tach_x(other.angle, 0.5f), tach_y(other.angle, 0.5f));
            if (&other == &c)
                EXPECT_EQ(seen, needle) << c.rpm;
            else
                EXPECT_NE(seen, needle) << c.rpm << " at " << other.rpm;
        }
    }
}

TEST_F(race_hud_gl_test, EachGearShowsTheCellAfterItsIndex)
{
    std::vector<unsigned char> grid;
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            grid.insert(grid.end(), {(unsigned char)(20 * (row * 3 + column) + 40), 0, 200, 255});
    shifter_texture = make_texture(3, 3, grid.data());
    rider_state* r = rider_at(0, 10, 10);
    for (int gear = 0; gear <= 5; gear++) {
        r->gear = gear;
        begin_picture(400, 400);
        draw_race_hud(0);
        // Gear index 3 ("4") is cell 4: the middle of the second row.
        EXPECT_EQ(at_view(tach_x(), tach_y()), (rgb{20 * (gear + 1) + 40, 0, 200})) << gear;
    }
}

TEST_F(race_hud_gl_test, PitBoardAndTheBlueStripOfARiderAboutToLap)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    pitboard_texture = make_texture(1, 1, white);
    float strip_y = -view_half_height + view_half_height / 30;
    for (int late : {320, 448}) {
        field.ride(3, slot_local_human, "1", {200, 400, 600, 800, 1000});
        field.ride(5, slot_robot, "7", {100, 200, 300, 400, 500, 600, 700, 800, 1000 + late});
        field.order({5, 3});
        begin_picture(400, 400);
        strip_y = -view_half_height + view_half_height / 30;
        draw_race_hud(3);
        // The board, white, beside its black number; the strip across the bottom row.
        float unit = 0.6227179039811686f * view_half_height;
        EXPECT_EQ(at_view(-view_half_width + 0.9f * unit, -view_half_height + 0.2f * unit),
            (rgb{255, 255, 255}));
        rgb strip = at_view(-0.25f * view_half_width, strip_y);
        if (late == 320)
            EXPECT_EQ(strip, (rgb{0, 64, 128})) << "listed at 2.5 s";
        else
            EXPECT_EQ(strip, (rgb{0, 0, 0})) << "not at 3.5 s";
    }
}

TEST_F(race_hud_gl_test, TheLeanBandTurnsRedBeyondAFifthOfAHalfTurn)
{
    lean_indicator_choice.current = choice_yes;
    rider_state* r = rider_at(0, 60, 60);
    for (float lean : {0.7f, 0.5f, -0.7f}) {
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, lean);
        dBodySetRotation(r->frame, m);
        begin_picture(400, 400, 0.5f);
        draw_race_hud(0);
        // Midway along the band, near its outer rim where it is most opaque.
        float t = lean > 0 ? lean / 2 - pi / 2 : lean / 2 + pi / 2;
        float u = lean_unit * view_half_height * 0.9f;
        rgb c = at_view(u * std::sin(t), u * std::cos(t));
        int red = std::fabs(lean) > pi / 5 ? 153 : 102;
        EXPECT_NEAR(c.r, red, 3) << lean;
        EXPECT_NEAR(c.g, 102, 3) << lean;
        EXPECT_NEAR(c.b, 102, 3) << lean;
        // Nothing on the other side.
        EXPECT_EQ(at_view(-u * std::sin(t), u * std::cos(t)), (rgb{128, 128, 128})) << lean;
    }
}

TEST_F(race_hud_gl_test, MapDotsByStandingAndTheWatchedRidersArrow)
{
    const unsigned char blue[4] = {0, 0, 255, 255};
    map_texture = make_texture(1, 1, blue);
    race_laps = 1;
    rider_state* done = rider_at(0, 32, 32, {100, 200, 300});
    done->finished = 1;
    rider_at(1, 64, 64, {110, 210});
    rider_at(2, 96, 32, {120});
    rider_state* watched = rider_at(3, 96, 96);
    field.order({1, 2, 0});
    begin_picture(1000, 1000);
    draw_race_hud(3);
    EXPECT_EQ(on_map(32, 32), (rgb{64, 64, 64})) << "finished";
    EXPECT_EQ(on_map(64, 64), (rgb{0, 255, 0})) << "the leader";
    EXPECT_EQ(on_map(96, 32), (rgb{255, 255, 255}));
    EXPECT_EQ(on_map(96, 96), (rgb{255, 0, 0})) << "the arrow";
    EXPECT_EQ(on_map(80, 110), (rgb{0, 0, 255})) << "the map itself";
    // Pointing straight up: no direction on the ground, no arrow; its black dot stays.
    dMatrix3 m;
    dRFromAxisAndAngle(m, 1, 0, 0, pi / 2);
    dBodySetRotation(watched->frame, m);
    begin_picture(1000, 1000);
    draw_race_hud(3);
    EXPECT_EQ(on_map(96, 96), (rgb{0, 0, 0}));
}

TEST_F(race_hud_gl_test, TheWatchedRowOfTheBoardIsWhite)
{
    race_laps = 1;
    for (int slot = 0; slot < 4; slot++)
        field.ride(slot, slot_robot, "7", {100 + slot, 200 + slot, 300 + slot});
    field.order({0, 1, 2, 3});
    begin_picture(1000, 1000);
    draw_results_and_stats(2);
    auto brightest_in_row = [&](int k) {
        int best = 0;
        int top = int((1.75f + k) * 20), bottom = int((2.75f + k) * 20);
        for (int y = top + 2; y < bottom - 2; y++)
            for (int x = 0; x < 380; x++)
                best = std::max(best, at_pixel(x, y).r);
        return best;
    };
    EXPECT_EQ(brightest_in_row(0), 191);
    EXPECT_EQ(brightest_in_row(1), 191);
    EXPECT_EQ(brightest_in_row(2), 255);
    EXPECT_EQ(brightest_in_row(3), 191);
}

// A console line wider than the window wraps at its blanks into the rows below instead of running
// off the right edge: it and the line after it fill at least three rows, then the rows are
// empty, and no row reaches the edge.
TEST_F(race_hud_gl_test, AConsoleLineWiderThanTheWindowWrapsIntoTheRowsBelow)
{
    saved_value<console_ring_state> ring{console_ring};
    saved_value<int> lines{message_lines};
    clear_console_ring();
    std::string wide;
    while (wide.size() + 5 < console_line_size - 1)
        wide += "WWWW ";
    begin_picture(640, 480);
    ASSERT_GT(text_width(wide.c_str()), 50 * view_half_width / view_half_height);
    console_print(wide.c_str());
    console_print("after");
    console_ring.visible_count = 2;
    draw_results_and_stats(no_slot);
    float row_height = 480 / 50.0f;
    auto lit = [&](int row, int x0, int x1) {
        int count = 0;
        for (int y = int(row * row_height) + 1; y < int((row + 1) * row_height) - 1; y++)
            for (int x = x0; x < x1; x++)
                count += at_pixel(x, y).r > 100;
        return count;
    };
    int rows = 0;
    while (rows < 50 && lit(rows, 0, 640) > 0)
        rows++;
    EXPECT_GE(rows, 3);
    for (int row = 0; row < rows; row++)
        EXPECT_EQ(lit(row, 636, 640), 0) << row; // half a row clear of the edge
    for (int row = rows; row < rows + 5; row++)
        EXPECT_EQ(lit(row, 0, 640), 0) << row;
}

} // namespace
