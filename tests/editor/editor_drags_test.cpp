// The per-tick drags of gradient end points, profile points and gates, and the billboard trail.
#include "editor/editor_tools.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradient_editing.h"
#include "platform/memory.h"
#include "support/editor_fixture.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstdlib>

namespace {

// These tests call the tool directly, with no key or pointer events, so each one sets up the
// drag_state and the selection that a press would otherwise have left behind.
class drag_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        start_editor();
    }
    void tick(int mode, float x, float z)
    {
        // The mode is assigned rather than changed by its key, because a mode key ends a held
        // press and clears drag_state, which must last from one tick to the next.
        editor.mode = mode;
        run_editor_tool(x, z, 0.25f);
    }
    // A ramp from (0, 0) to (10, 0) rising to 5.
    gradient* ramp()
    {
        add_gradient(0, 0, 10, 0);
        gradient* g = current_gradient_record();
        append_profile_point(g, 0, 0, segment_line);
        append_profile_point(g, 5, 2, segment_curve);
        append_profile_point(g, 10, 5, segment_line);
        return g;
    }
};

TEST_F(drag_test, gradient_ends_move_a_flat_profile_and_carry_or_turn_a_shaped_one)
{
    new_gradient(20, 20);
    gradient* flat = current_gradient_record();
    // State 2 drags the second end and state 1 the first. With a flat profile the second end
    // simply goes to the pointer, so the length may change.
    editor.drag_state = 2;
    tick(mode_gradient_placement, 20, 60);
    EXPECT_EQ(flat->x1, 20.0f);
    EXPECT_EQ(flat->z1, 60.0f);
    gradient* g = ramp();
    editor.drag_state = 1;
    tick(mode_gradient_placement, 3, 4);
    // Moving the first end from (0, 0) to (3, 4) shifts the second by the same amount, from (10,
    // 0) to (13, 4).
    EXPECT_EQ(g->x0, 3.0f);
    EXPECT_EQ(g->x1, 13.0f);
    EXPECT_EQ(g->z1, 4.0f);
    // The second end turns about the first and keeps the profile's length.
    editor.drag_state = 2;
    // The pointer lies straight along +z from the first end at (3, 4), so the second lands 10 away
    // at (3, 14), however far off the pointer is.
    tick(mode_gradient_placement, 3, 100);
    EXPECT_FLOAT_EQ(g->x1, 3);
    EXPECT_FLOAT_EQ(g->z1, 14);
    // On the first end there is no direction: the end stays.
    tick(mode_gradient_placement, 3.1f, 4);
    EXPECT_FLOAT_EQ(g->z1, 14);
    EXPECT_TRUE(std::isfinite(g->x1));
}

TEST_F(drag_test, a_profile_point_follows_the_graph_and_is_deleted_past_a_neighbour)
{
    gradient* g = ramp();
    editor.drag_state = 1;
    editor.selected_point = 1;
    granularity_slider.value = 0.25;
    // The graph's height runs against z, so -3.3 means 3.3 up. In steps of 0.25, 6.1 becomes 6.0
    // and 3.3 becomes 3.25.
    tick(mode_gradient_edit, 6.1f, -3.3f); // distance 6.1, height 3.3, snapped
    EXPECT_EQ(profile_points(g)[1].distance, 6.0f);
    EXPECT_EQ(profile_points(g)[1].height, 3.25f);
    editor.selected_point = 2; // the last point: only its height
    tick(mode_gradient_edit, 30, -7);
    EXPECT_EQ(profile_points(g)[2].distance, 10.0f);
    EXPECT_EQ(profile_points(g)[2].height, 7.0f);
    editor.selected_point = 1;
    // Deleting the point also drops the selection and the drag, so a button still held does not go
    // on to move a neighbour.
    tick(mode_gradient_edit, -1, -1); // left past the first point
    EXPECT_EQ(profile_point_count(g), 2);
    EXPECT_EQ(editor.selected_point, -1);
    EXPECT_EQ(editor.drag_state, 0);
    EXPECT_TRUE(profile_is_sound(g));
}

TEST_F(drag_test, drags_without_a_valid_selection_write_nothing)
{
    gradient* g = ramp();
    flatten_gradient(); // 'f' mid-press: no point is selected any more
    editor.drag_state = 1;
    tick(mode_gradient_edit, 4, -4);
    EXPECT_EQ(profile_point_count(g), 2);
    EXPECT_EQ(profile_points(g)[0].height, 0.0f);
    // Flattening left two points, so index 7 is past the end of the profile.
    editor.selected_point = 7;
    tick(mode_gradient_edit, 4, -4);
    EXPECT_TRUE(profile_is_sound(g));
    // Timing Gate with no gate selected ('9' mid-press) and a track without gates.
    editor.selected_gate = -1;
    tick(mode_timing_gate, 4, 4);
    editor.selected_gate = 0;
    tick(mode_timing_gate, 4, 4);
    editor.current_gradient = -1;
    tick(mode_gradient_placement, 4, 4);
    editor.selected_billboard = editor.placed_billboard = 3;
    tick(mode_billboards, 4, 4);
    EXPECT_EQ(ground()->modified, 0);
}

TEST_F(drag_test, a_gate_moves_and_its_direction_never_shrinks_onto_it)
{
    gate_list = static_cast<gate*>(calloc(1, sizeof(gate)));
    gate_count = 1;
    gate_list[0] = {{10, 3, 10}, {0, 0, 1}, 5, 0};
    editor.selected_gate = 0;
    editor.drag_state = 1;
    tick(mode_timing_gate, 40, 50);
    EXPECT_EQ(gate_list[0].position[0], 40.0f);
    EXPECT_EQ(gate_list[0].position[1], 0.0f);
    EXPECT_EQ(gate_list[0].position[2], 50.0f);
    editor.drag_state = 2;
    // The direction is the pointer minus the position, (43 - 40, 54 - 50) = (3, 4), and its length
    // of 5 is the radius.
    tick(mode_timing_gate, 43, 54);
    EXPECT_EQ(gate_list[0].direction[0], 3.0f);
    EXPECT_EQ(gate_list[0].direction[2], 4.0f);
    EXPECT_EQ(gate_list[0].radius, 5.0f);
    // Only 0.1 from the position the pointer is too close to give a direction, so the radius stays
    // at 5.
    tick(mode_timing_gate, 40.1f, 50);
    EXPECT_EQ(gate_list[0].radius, 5.0f);
    EXPECT_EQ(ground()->modified, 1);
    // Cleared first, so that a write made in spite of the lock would show up here as well as in
    // the position.
    ground()->modified = 0;
    ground()->edit_lock = 1;
    editor.drag_state = 1;
    tick(mode_timing_gate, 0, 0);
    EXPECT_EQ(gate_list[0].position[0], 40.0f);
    EXPECT_EQ(ground()->modified, 0);
}

TEST_F(drag_test, the_billboard_trail_lays_copies_a_spacing_apart)
{
    // The text holds both the colour, ff0000, and the texture name after the second '#'; each copy
    // must carry both.
    int first = add_billboard(50, 1, 50, 2, 3, "#ff0000#@flag.png");
    editor.selected_billboard = editor.placed_billboard = first;
    billboard_spacing_slider.value = 2; // D = width 2 x 2
    // Half-unit steps reach each multiple of 4 exactly, so five copies follow the original.
    for (float x = 50; x <= 70; x += 0.5f)
        tick(mode_billboards, x, 50);
    ASSERT_EQ(billboard_list.count, 6); // at 54, 58, 62, 66, 70
    for (int i = 1; i < 6; i++) {
        EXPECT_FLOAT_EQ(get_billboard(i)->x, 50 + 4.0f * i);
        EXPECT_EQ(get_billboard(i)->colour[0], 255);
        EXPECT_EQ(get_billboard(i)->colour[1], 0);
        EXPECT_STREQ(get_billboard(i)->texture_name, "@flag.png");
    }
    // The newest copy becomes the one the next spacing is measured from.
    EXPECT_EQ(editor.placed_billboard, 5);
    // A billboard without a width would lay one on every tick.
    get_billboard(5)->width = 0;
    for (int t = 0; t < 10; t++)
        tick(mode_billboards, 90 + t, 50);
    EXPECT_EQ(billboard_list.count, 6);
}

} // namespace
