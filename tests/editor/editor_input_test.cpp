// The editor's keys through the event ring and the frame loop's tick: what is consumed, the view
// keys, zoom and strength, the mode keys with their commits, the pan, the held panel widget,
// and a mode change while the select key is held.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/editor.h"
#include "editor/editor_input.h"
#include "editor/editor_panel.h"
#include "platform/input_events.h"
#include "presentation/menu_state.h"
#include "race/frame_loop.h"
#include "race/widget_keys.h"
#include "support/editor_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"

namespace {

class editor_keys_test : public editor_input_test {};

TEST_F(editor_keys_test, TabAndPanelSelectAreLeftToTheLoop)
{
    EXPECT_EQ(editor_key_event('\t', 1), 0);
    const widget_rect& save = *editor_panel_list[panel_save];
    point((save.x0 + save.x1) / 2, (save.y0 + save.y1) / 2);
    EXPECT_EQ(editor_key_event(select_code(), 1), 0);
    EXPECT_EQ(editor.press_state, press_on_widget | panel_save);
    EXPECT_EQ(editor_key_event(select_code(), 0), 1);
    EXPECT_EQ(editor.press_state, 0);
    point(400, 300);
    EXPECT_EQ(editor_key_event(select_code(), 1), 1);
    EXPECT_EQ(editor.press_state, 1);
    EXPECT_EQ(editor_key_event(select_code(), 0), 1);
    EXPECT_EQ(editor_key_event(pan_code(), 1), 1);
    EXPECT_EQ(editor_key_event(pan_code(), 0), 1);
    EXPECT_EQ(editor_key_event('q', 1), 0); // no row of the key table
    EXPECT_EQ(editor.status_text, std::string("Pressed 0x71 ('q')"));
    EXPECT_EQ(editor_key_event(127, 1), 0);
    EXPECT_EQ(editor.status_text, std::string("Pressed 0x7f"));
}

// Esc opens and closes the menu over the editor, each press followed by its character as the
// platform sends it; the status line keeps what the editor said before.
TEST_F(editor_keys_test, EscThroughTheMenuLeavesTheStatusAlone)
{
    editor.status_text = "Saved!";
    for (int i = 0; i < 2; i++) {
        send(menu_keys[menu_esc], 1);
        send(27, 1);
        send(menu_keys[menu_esc], 0);
    }
    EXPECT_EQ(menu_screen, -1);
    EXPECT_EQ(editor.status_text, std::string("Saved!"));
}

TEST_F(editor_keys_test, ZoomStrengthAndViewKeys)
{
    for (int i = 0; i < 20; i++)
        key('=');
    EXPECT_EQ(zoom_slider.value, 11.0); // past the slider's end
    for (int i = 0; i < 40; i++)
        key('-');
    EXPECT_EQ(zoom_slider.value, -3.0);
    zoom_slider.value = 2;
    for (int i = 0; i < 3; i++)
        key(']');
    EXPECT_EQ(strength_slider.value, 3.75);
    for (int i = 0; i < 50; i++)
        key('[');
    EXPECT_EQ(strength_slider.value, -5.0);

    // A quarter of the visible height a press: 256 ft at Zoom 2 shows 64.
    float x = editor.view_centre_x, z = editor.view_centre_z;
    key(menu_keys[menu_left]);
    send(menu_keys[menu_left], 0);
    EXPECT_EQ(editor.view_centre_x, x - 16);
    key(menu_keys[menu_down]);
    key(menu_keys[menu_down]);
    key(menu_keys[menu_up]);
    EXPECT_EQ(editor.view_centre_z, z + 16);
    key(menu_keys[menu_right]);
    EXPECT_EQ(editor.view_centre_x, x);
}

TEST_F(editor_keys_test, DigitKeysCommitAndChangeMode)
{
    ground()->heights[100] += 1;
    editor.edit_pending = 1;
    editor.status_text = "Update needed!";
    key('3');
    EXPECT_EQ(editor.mode, mode_linear_paint);
    EXPECT_EQ(editor.status_text, std::string("OK"));
    EXPECT_EQ(editor.undo.depth, 2);
    // Every character sets its status, even a mode key that changes nothing.
    key('3');
    EXPECT_EQ(editor.mode, mode_linear_paint);
    EXPECT_EQ(editor.status_text, std::string("Pressed 0x33 ('3')"));
    const int modes[] = {mode_smooth, mode_snap, mode_linear_paint, mode_linear_add,
        mode_radial_paint, mode_radial_add, mode_gradient_placement, mode_gradient_edit,
        mode_timing_gate};
    for (int d = 0; d < 9; d++) {
        key('1' + d);
        EXPECT_EQ(editor.mode, modes[d]) << d;
    }
    // Backspace commits nothing new and steps back to the loaded heights.
    key(8);
    EXPECT_EQ(editor.status_text, std::string("Undo!"));
    EXPECT_EQ(ground()->heights[100], 0.0f);
    key(8);
    EXPECT_EQ(editor.status_text, std::string("No more undo levels!"));
}

TEST_F(editor_keys_test, ModeChangeEndsAHeldPress)
{
    float handle_z = 134;
    gate g = {{128, 0, 128}, {0, 0, 1}, 6, 0};
    gate_list = &g;
    gate_count = 1;
    key('9');
    point_at_world(128, handle_z);
    send(select_code(), 1);
    EXPECT_EQ(editor.selected_gate, 0);
    EXPECT_EQ(editor.drag_state, 2);
    EXPECT_EQ(editor.press_state, 1);
    key('7');
    EXPECT_EQ(editor.press_state, 0);
    EXPECT_EQ(editor.drag_state, 0);
    send(select_code(), 0);
    EXPECT_EQ(editor.press_state, 0);
    gate_list = nullptr;
    gate_count = 0;
}

TEST_F(editor_keys_test, PanKeepsTheGroundUnderThePointer)
{
    point(300, 200);
    send(pan_code(), 1);
    point(340, 170);
    run_tick();
    // At Zoom 1 a pixel is 128 / 480 ft.
    float per_pixel = 128.0f / 480.0f;
    EXPECT_FLOAT_EQ(editor.view_centre_x, 128 - 40 * per_pixel);
    EXPECT_FLOAT_EQ(editor.view_centre_z, 128 + 30 * per_pixel);
    send(pan_code(), 0);
    point(0, 0);
    run_tick();
    EXPECT_FLOAT_EQ(editor.view_centre_x, 128 - 40 * per_pixel);
}

TEST_F(editor_keys_test, HeldSliderFollowsThePointerOnlyWhileHovered)
{
    widget_rect& r = radius_slider.rect;
    // The track's columns, as the drawing records them.
    radius_slider.track_x0 = 20;
    radius_slider.track_x1 = 147;
    int y = (r.y0 + r.y1) / 2;
    point(20, y);
    send(select_code(), 1);
    EXPECT_EQ(radius_slider.value, 1.0); // the click places the track's start
    point(83, y);
    run_tick();
    EXPECT_EQ(radius_slider.value, 64.0);
    point(83, r.y1 + 40); // off the row: the slider stays
    run_tick();
    EXPECT_EQ(radius_slider.value, 64.0);
    send(select_code(), 0);
    radius_slider.track_x0 = radius_slider.track_x1 = -1;
}

} // namespace
