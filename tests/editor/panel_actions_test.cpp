// What the panel's buttons and the presses of the map modes do, through the event ring: copying
// and rebuilding gradients, the AI switch points and their texts, picking gates, picking,
// copying, deleting and raising billboards (never a particle's or a flagger's), and moving a
// statue onto a gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "race/widget_keys.h"
#include "resources/angles.h"
#include "support/editor_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

class panel_actions_test : public editor_input_test {
  protected:
    void TearDown() override
    {
        gate_list = nullptr;
        gate_sequence = nullptr;
        gate_count = first_lap_entries = normal_lap_entries = 0;
        editor_input_test::TearDown();
    }
    void add_gradient_record(float x0, float z0, float x1, float z1,
        std::initializer_list<std::tuple<float, float, int>> points)
    {
        gradient g = make_test_gradient(x0, z0, x1, z1, points);
        array_append(&editor.gradients, &g);
        editor.current_gradient = editor.gradients.count - 1;
    }
    const gradient* gradient_at(int i)
    {
        return static_cast<const gradient*>(editor.gradients.items) + i;
    }
    // Press and release of the select key over world point (x, z).
    void press_at_world(float x, float z)
    {
        point_at_world(x, z);
        send(select_code(), 1);
        send(select_code(), 0);
    }
    // A key with the pointer over world point (x, z).
    void key_at_world(int code, float x, float z)
    {
        point_at_world(x, z);
        key(code);
    }
    void use_mode(int mode)
    {
        editor.mode = mode;
        lay_out();
    }
};

std::string profile_text(const gradient* g)
{
    std::string text;
    for (int k = 0; k < profile_point_count(g); k++)
        text += "(" + std::to_string(profile_points(g)[k].distance) + "," +
            std::to_string(profile_points(g)[k].height) + "," +
            std::to_string(segment_types(g)[k]) + ")";
    return text;
}

TEST_F(panel_actions_test, CopyGradientShiftsTheCopySidewaysWithTheSameProfile)
{
    use_mode(mode_gradient_placement);
    click_panel(panel_copy_gradient);
    EXPECT_EQ(editor.status_text, std::string("No gradient selected"));
    EXPECT_EQ(editor.gradients.count, 0);

    add_gradient_record(0, 0, 50, 0, {{0, 0, segment_line}, {20, 3, segment_curve}, {50, 1, 0}});
    click_panel(panel_copy_gradient);
    ASSERT_EQ(editor.gradients.count, 2);
    EXPECT_EQ(editor.current_gradient, 1);
    const gradient* copy = gradient_at(1);
    EXPECT_EQ(copy->x0, 0.0f);
    EXPECT_EQ(copy->z0, -10.0f);
    EXPECT_EQ(copy->x1, 50.0f);
    EXPECT_EQ(copy->z1, -10.0f);
    EXPECT_EQ(profile_text(copy), profile_text(gradient_at(0)));

    // Without length there is no side: the copy lies on the gradient.
    add_gradient_record(7, 8, 7, 8, {{0, 2, segment_line}});
    click_panel(panel_copy_gradient);
    ASSERT_EQ(editor.gradients.count, 4);
    EXPECT_EQ(gradient_at(3)->x0, 7.0f);
    EXPECT_EQ(gradient_at(3)->z1, 8.0f);
    EXPECT_EQ(profile_text(gradient_at(3)), profile_text(gradient_at(2)));
}

TEST_F(panel_actions_test, SetFromTerrainOnAStraightSlopeLeavesOneLine)
{
    terrain->set_heights([](int i, int) { return 0.25f * (float)i; });
    commit_height_edit();
    editor.edit_pending = 1;
    commit_height_edit(); // the height copy holds the slope
    use_mode(mode_gradient_edit);
    add_gradient_record(20, 64, 100, 64, {{0, 5, segment_line}});
    click_panel(panel_set_from_terrain);
    const gradient* g = gradient_at(0);
    ASSERT_EQ(profile_point_count(g), 2) << profile_text(g);
    EXPECT_EQ(segment_types(g)[0], segment_line);
    EXPECT_FLOAT_EQ(profile_points(g)[0].height, 2.5f);
    EXPECT_FLOAT_EQ(profile_points(g)[1].distance, 80.0f);
    EXPECT_FLOAT_EQ(profile_points(g)[1].height, 12.5f);
    EXPECT_EQ(editor.selected_point, -1);
}

TEST_F(panel_actions_test, SwitchPointsAndTheirTexts)
{
    gate gates[3] = {};
    gate_list = gates;
    gate_count = 3;
    // First lap 0, 1, 2 without a switch point; normal lap 1, 2 without one, 0, 2.
    int laps[] = {0, 1, gate_no_segment + 2, 1, gate_no_segment + 2, 0, 2};
    gate_sequence = laps;
    first_lap_entries = 3;
    normal_lap_entries = 4;
    use_mode(mode_timing_gate);
    const struct {
        int gate;
        const char* text;
    } texts[] = {{-1, "Gate not referenced"}, {0, "Switch Point: Yes"}, {1, "Switch Point: Yes"},
        {2, "Switch Point: Mixed"}};
    for (const auto& t : texts) {
        editor.selected_gate = t.gate;
        EXPECT_EQ(std::string(switch_point_text()), t.text) << t.gate;
    }
    std::vector<int> before(laps, laps + 7);
    editor.selected_gate = -1; // touches only entries of 99999, which no lap holds
    click_panel(panel_set_switch_point);
    click_panel(panel_clear_switch_point);
    EXPECT_EQ(std::vector<int>(laps, laps + 7), before);

    editor.selected_gate = 2;
    click_panel(panel_set_switch_point);
    EXPECT_EQ(std::vector<int>(laps, laps + 7), (std::vector<int>{0, 1, 2, 1, 2, 0, 2}));
    editor.selected_gate = 0;
    click_panel(panel_clear_switch_point);
    EXPECT_EQ(std::string(switch_point_text()), "Switch Point: No");
    editor.selected_gate = 1;
    click_panel(panel_clear_switch_point);
    EXPECT_EQ(std::vector<int>(laps, laps + 7),
        (std::vector<int>{100000, 100001, 2, 100001, 2, 100000, 2}));
    // The last segment end of a lap stays: the loader would drop the track's timing.
    editor.selected_gate = 2;
    click_panel(panel_clear_switch_point);
    EXPECT_EQ(editor.status_text, std::string("Refused: every lap needs a switch point"));
    EXPECT_EQ(laps[2], 2);
    EXPECT_EQ(std::string(switch_point_text()), "Switch Point: Yes");

    // Nothing changes under the edit lock.
    ground()->edit_lock = 1;
    editor.selected_gate = 0;
    click_panel(panel_set_switch_point);
    EXPECT_EQ(laps[0], 100000);
    EXPECT_EQ(editor.status_text, std::string("Refused: the track is locked"));
}

TEST_F(panel_actions_test, GatePickTakesPositionsBeforeHandlesAndEarlierGatesFirst)
{
    gate gates[3] = {
        {{100, 0, 100}, {1, 0, 0}, 10, 0}, {{110, 0, 100}, {1, 0, 0}, 10, 0}, // on gate 0's handle
        {{140, 0, 140}, {0, 0, 0}, 10, 0}, // no direction: its handle is its position
    };
    gate_list = gates;
    gate_count = 3;
    use_mode(mode_timing_gate);
    const struct {
        float x, z;
        int gate, drag;
    } cases[] = {
        {100, 100, 0, 1},
        {110, 100, 0, 2},
        {120, 100, 1, 2},
        {140, 140, 2, 1},
        {105, 103, 0, 0}, // inside gate 0's circle, ahead of it
        {95, 100, -1, 0}, // inside, behind it
        {140, 145, -1, 0},
    };
    for (const auto& c : cases) {
        editor.selected_gate = 99;
        press_at_world(c.x, c.z);
        EXPECT_EQ(editor.selected_gate, c.gate) << c.x << "," << c.z;
        EXPECT_EQ(editor.drag_state, c.drag) << c.x << "," << c.z;
    }
}

TEST_F(panel_actions_test, BillboardsArePickedCopiedRaisedAndDeletedButNeverParticles)
{
    // Two particles and a flagger's billboard come before the track's own.
    for (int i = 0; i < 2; i++)
        add_billboard(120, 0, 120, 1, 1, nullptr);
    add_billboard(140, 0, 120, 2, 3, "flagger.png");
    first_track_billboard = billboard_list.count;
    add_billboard(100, 1.5f, 100, 4, 2, "#ff8000#sign.png");
    add_billboard(100, 0, 130, 3, 3, "tree.png");
    std::string front(
        (const char*)billboard_list.items, sizeof(billboard) * (size_t)first_track_billboard);
    start_editor();
    use_mode(mode_billboards);

    press_at_world(100, 100);
    EXPECT_EQ(editor.selected_billboard, 3);
    EXPECT_EQ(billboard_height_slider.value, 1.5);
    // Away from every billboard a press copies the selected one there, colour and all.
    press_at_world(110, 110);
    ASSERT_EQ(billboard_list.count, 6);
    const billboard* copy = get_billboard(5);
    EXPECT_EQ(editor.placed_billboard, 5);
    EXPECT_EQ(copy->width, 4.0f);
    EXPECT_EQ(copy->height, 2.0f);
    EXPECT_EQ(copy->y_offset, 1.5f);
    EXPECT_EQ(std::string(copy->texture_name), "sign.png");
    EXPECT_EQ(
        std::vector<int>(copy->colour, copy->colour + 4), (std::vector<int>{255, 128, 0, 255}));
    EXPECT_NEAR(copy->x, 110, 0.2f);

    // Over a particle or the flagger the press copies instead of picking them.
    press_at_world(120, 120);
    press_at_world(140, 120);
    EXPECT_EQ(editor.selected_billboard, 3);
    EXPECT_EQ(billboard_list.count, 8);

    // The Height slider moves the selected billboard.
    lay_out();
    const widget_rect& r = billboard_height_slider.rect;
    point((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    key(menu_keys[menu_right]);
    EXPECT_EQ(get_billboard(3)->y_offset, 1.75f);
    EXPECT_EQ(get_billboard(3)->y, 1.75f);

    // Delete takes the billboard under the cursor, and the status says so; over the particles
    // nothing, and the status shows only the key.
    key_at_world('x', 110, 110);
    EXPECT_EQ(billboard_list.count, 7);
    EXPECT_EQ(editor.status_text, std::string("Billboard deleted"));
    key_at_world(127, 120, 120);
    key_at_world(127, 120, 120);
    EXPECT_EQ(editor.status_text, std::string("Pressed 0x7f"));
    key_at_world('x', 140, 120);
    key_at_world('x', 140, 120);
    EXPECT_EQ(billboard_list.count, 5); // the sign and the tree
    EXPECT_EQ(get_billboard(4)->z, 130.0f);
    EXPECT_EQ(std::string((const char*)billboard_list.items,
                  sizeof(billboard) * (size_t)first_track_billboard),
        front);
}

TEST_F(panel_actions_test, SnapToGradientPutsTheStatueOnACircleOrOnTheAxis)
{
    add_gradient_record(
        50, 50, 150, 50, {{0, 0, segment_line}, {40, 2, segment_line}, {100, 0, segment_line}});
    struct snap_case {
        float x, z, heading;
        float to_x, to_z, to_heading;
    } cases[] = {
        // Nearest profile distance 40, 3 ft off the axis: onto the circle of radius 40.
        {91, 53, 0.5f, 50 + 41 * 40 / hypotf(41, 3), 50 + 3 * 40 / hypotf(41, 3), atan2f(-3, 41)},
        // 30 ft from the nearest distance but 1 ft off the axis: onto the axis.
        {120, 51, 0.5f, 120, 50, -pi / 2},
        // A statue turned toward the eye keeps its heading; an upright one stays upright.
        {120, 51, 4.0f, 120, 50, 4.0f},
        {120, 51, -7.0f, 120, 50, -pi / 2 - 4 * pi},
        // On the first end point there is no circle to snap to.
        {50, 50, 0.5f, 50, 50, 0.5f},
    };
    use_mode(mode_statues);
    for (const snap_case& c : cases) {
        reset_track_lists();
        add_statue(c.x, 0, c.z, c.heading, nullptr, nullptr, nullptr);
        editor.selected_statue = 0;
        click_panel(panel_snap_to_gradient);
        const track_object* s = get_track_object(0);
        EXPECT_NEAR(s->x, c.to_x, 1e-4f) << c.x;
        EXPECT_NEAR(s->z, c.to_z, 1e-4f) << c.x;
        EXPECT_NEAR(s->heading, c.to_heading, 1e-5f) << c.x;
    }
}

} // namespace
