// The tools as the player drives them: events through the display's event ring, the frame
// loop's ticks running update_editor, the pointer over known map points; a press whose release
// goes to a menu or another view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bike/physics_world.h"
#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "platform/memory.h"
#include "presentation/menu_state.h"
#include "race/frame_loop.h"
#include "race/widget_keys.h"
#include "resources/intern.h"
#include "support/editor_fixture.h"
#include "support/file_fixture.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_settings.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

constexpr int backspace = 8;

// The physics world and contact group that the frame loop steps once the map is left, for the
// test's length.
struct physics_for_test {
    physics_for_test()
    {
        dInitODE2(0);
        physics_world = dWorldCreate();
        contact_joint_group = dJointGroupCreate(0);
    }
    ~physics_for_test()
    {
        dJointGroupDestroy(contact_joint_group);
        contact_joint_group = nullptr;
        dWorldDestroy(physics_world);
        physics_world = nullptr;
        dCloseODE();
    }
};

class tools_input_test : public editor_input_test {
  protected:
    void SetUp() override
    {
        editor_input_test::SetUp();
        size_t samples = (size_t)ground()->dim * ground()->dim;
        ground()->shadows = (unsigned char*)xmalloc(samples);
        memset(ground()->shadows, 0, samples);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            run_tick();
    }
    // Select held at world (x, z) for n ticks after the press's own, then released.
    void hold(float x, float z, int n)
    {
        point_at_world(x, z);
        send(select_code(), 1);
        ticks(n);
        send(select_code(), 0);
    }
    void mode(int m) { click_panel(m); }
    float h(int i, int j) { return terrain->height(i, j); }
    std::vector<float> heights()
    {
        return std::vector<float>(
            ground()->heights, ground()->heights + (size_t)ground()->dim * ground()->dim);
    }
    std::vector<unsigned char> shading()
    {
        return std::vector<unsigned char>(
            ground()->shading, ground()->shading + 3 * (size_t)ground()->dim * ground()->dim);
    }
};

TEST_F(tools_input_test, raise_held_still_lifts_8_per_press_and_backspace_takes_it_back)
{
    std::vector<float> flat = heights();
    std::vector<unsigned char> first_shading = shading();
    // Sample (32, 32) lies at world (64, 64); the defaults give Strength 3: 8 ft.
    hold(64, 64, 100);
    EXPECT_EQ(h(32, 32), 8.0f);
    EXPECT_EQ(h(31, 33), 8.0f);
    EXPECT_EQ(h(44, 32), 0.0f); // 24 ft off, past the brush's 17 ft
    std::vector<float> once = heights();
    std::vector<unsigned char> once_shading = shading();
    hold(64, 64, 40);
    EXPECT_EQ(h(32, 32), 16.0f);
    key(backspace);
    EXPECT_EQ(heights(), once);
    EXPECT_EQ(shading(), once_shading);
    key(backspace);
    EXPECT_EQ(heights(), flat);
    EXPECT_EQ(shading(), first_shading);
    key(backspace);
    EXPECT_EQ(editor.status_text, std::string("No more undo levels!"));
}

TEST_F(tools_input_test, the_brushes_act_on_ticks_0_32_64_and_snap_on_0_16)
{
    struct Case {
        int mode, period;
    } cases[] = {{mode_lower, 32}, {mode_smooth, 32}, {mode_snap, 16}};
    for (const Case& c : cases) {
        mode(c.mode);
        point_at_world(100, 100);
        std::vector<int> acted;
        for (int t = 0; t < 70; t++) {
            int before = ground()->heights_generation;
            if (t == 0)
                send(select_code(), 1); // the press's tick is tick 0
            else
                run_tick();
            if (ground()->heights_generation != before)
                acted.push_back(t);
        }
        send(select_code(), 0);
        std::vector<int> expected;
        for (int t = 0; t < 70; t += c.period)
            expected.push_back(t);
        EXPECT_EQ(acted, expected) << c.mode;
    }
}

TEST_F(tools_input_test, a_line_stroke_with_l_is_one_straight_segment)
{
    point_at_world(40, 40);
    key('l');
    hold(120, 80, 0);
    // Halfway along the line from (40, 40) to (120, 80) the ground is up, off the line it is not.
    EXPECT_EQ(h(40, 30), 8.0f);
    EXPECT_EQ(h(40, 10), 0.0f);
    EXPECT_EQ(editor.line_anchor_x, -1.0f); // the release clears the anchor
}

TEST_F(tools_input_test, f_or_9_mid_press_leave_nothing_out_of_range)
{
    add_gradient(20, 60, 70, 60);
    gradient* g = current_gradient_record();
    append_profile_point(g, 0, 0, segment_line);
    append_profile_point(g, 25, 5, segment_curve);
    append_profile_point(g, 50, 0, segment_line);
    key('8');
    point_at_world(45, 55); // point 1 on the graph: (x0 + 25, z0 - 5)
    send(select_code(), 1);
    ASSERT_EQ(editor.selected_point, 1);
    key('f');
    point_at_world(30, 50);
    ticks(5);
    EXPECT_TRUE(profile_is_sound(current_gradient_record()));
    EXPECT_EQ(profile_point_count(current_gradient_record()), 2);
    send(select_code(), 0);
    // A gate drag cut short by a mode key.
    gate gates[1] = {{{100, 0, 100}, {0, 0, 1}, 5, 0}};
    gate_list = gates;
    gate_count = 1;
    key('9');
    point_at_world(100, 100);
    send(select_code(), 1);
    key('7');
    point_at_world(10, 10);
    ticks(3);
    send(select_code(), 0);
    EXPECT_EQ(gates[0].position[0], 100.0f);
    gate_list = nullptr;
    gate_count = 0;
}

TEST_F(tools_input_test, statue_keys_copy_delete_and_space)
{
    add_statue(50, 0, 50, 0, "@rock.qm", "@rock.png", nullptr);
    mode(mode_statues);
    hold(50, 50, 0); // pick it
    ASSERT_EQ(editor.selected_statue, 0);
    for (float x : {60.0f, 80.0f, 110.0f}) {
        point_at_world(x, 50);
        key('d');
    }
    ASSERT_EQ(track_object_list.count, 4);
    get_track_object(1)->z = 70; // out of line
    key('i');
    EXPECT_NEAR(get_track_object(1)->x, 70, 0.3); // the pointer lies on whole pixels
    EXPECT_NEAR(get_track_object(1)->z, 50, 0.3);
    point_at_world(90, 50);
    key('x');
    EXPECT_EQ(track_object_list.count, 3);
    // Dragging moves the picked statue with the pointer.
    point_at_world(50, 50);
    send(select_code(), 1);
    point_at_world(30, 40);
    ticks(2);
    send(select_code(), 0);
    EXPECT_NEAR(get_track_object(0)->x, 30, 0.3);
    EXPECT_NEAR(get_track_object(0)->z, 40, 0.3);
}

TEST_F(tools_input_test, decal_keys_keep_the_grid_in_step)
{
    terrain_data* t = ground();
    init_growable_array(&t->decals, sizeof(decal));
    for (growable_array& cell : t->decal_grid)
        init_growable_array(&cell, sizeof(int));
    for (growable_array& scratch : t->decal_scratch)
        init_growable_array(&scratch, sizeof(int));
    decal d = make_test_decal(100, 100, 4, 1, 0);
    d.name = intern_name("@a.png");
    array_append(&t->decals, &d);
    index_decals(t);
    editor.current_decal = 0;
    mode(mode_decals);
    hold(120, 100, 20); // a press on empty ground and a trail
    int laid = t->decals.count;
    EXPECT_GE(laid, 2);
    for (int k : {'d', 'm', 'M', '}', '}', '{', 'x', 'X'}) {
        point_at_world(110, 100);
        key(k);
        std::vector<std::vector<int>> cells;
        for (growable_array& cell : t->decal_grid)
            cells.emplace_back((int*)cell.items, (int*)cell.items + cell.count);
        index_decals(t);
        for (int c = 0; c < decal_grid_cells; c++) {
            std::vector<int> now((int*)t->decal_grid[c].items,
                (int*)t->decal_grid[c].items + t->decal_grid[c].count);
            ASSERT_EQ(cells[c], now) << (char)k;
        }
    }
    EXPECT_LT(t->decals.count, laid + 1);
}

TEST_F(tools_input_test, p_writes_the_scene_and_says_so)
{
    key('p');
    EXPECT_EQ(editor.status_text, std::string("Pov!"));
    EXPECT_NE(
        read_test_file(folders.user + "t/track.pov").find("#declare ground ="), std::string::npos);
    // A folder where the scene would go: nothing can be written there.
    write_test_file(folders.user + "t/track.pov.new/x", "");
    write_test_file(folders.data + "t/track.pov.new/x", "");
    key('p');
    EXPECT_EQ(editor.status_text, std::string("Pov failed!"));
}

// Esc opens the menu, Tab leaves the view: the select or pan key let go meanwhile never reaches
// the editor, which ends the press when it stops hearing the keys. Back in the map, the ground
// under the pointer stays as it was and the view stays put.
TEST_F(tools_input_test, a_press_ends_when_a_menu_opens_or_the_view_changes)
{
    editor_enabled = 1; // Tab comes round to the map again
    // Leaving the map brings the level of detail up to date; the other views step the world.
    start_terrain_lod(ground());
    physics_for_test physics;
    const int esc = menu_keys[menu_esc];
    struct Case {
        const char* what;
        std::vector<int> away, back; // keys after the press, and after its release
    } cases[] = {
        {"the menu", {esc}, {esc}},
        {"the other views", {'\t'}, {'\t', '\t', '\t'}},
    };
    for (const Case& c : cases) {
        for (int key_code : {select_code(), pan_code()}) {
            float x = editor.view_centre_x, z = editor.view_centre_z;
            point_at_world(64, 64);
            send(key_code, 1);
            for (int code : c.away)
                key(code);
            EXPECT_TRUE(menu_screen >= 0 || view_mode != view_editor) << c.what;
            send(key_code, 0);
            for (int code : c.back)
                key(code);
            ASSERT_EQ(view_mode, view_editor) << c.what;
            ASSERT_EQ(menu_screen, -1) << c.what;
            point_at_world(160, 160);
            ticks(100);
            EXPECT_EQ(h(80, 80), 0.0f) << c.what; // 16 ft from the point, well inside the brush
            EXPECT_EQ(editor.press_state, 0) << c.what;
            EXPECT_EQ(editor.pan_held, 0) << c.what;
            EXPECT_EQ(editor.view_centre_x, x) << c.what;
            EXPECT_EQ(editor.view_centre_z, z) << c.what;
        }
        EXPECT_EQ(h(32, 32), 8.0f) << c.what; // the press itself raised the ground
        key(backspace); // and the stroke ended as a release ends it, committed
        EXPECT_EQ(h(32, 32), 0.0f) << c.what;
    }
    editor_enabled = 0;
}

TEST_F(tools_input_test, under_the_edit_lock_no_tool_changes_the_track)
{
    add_statue(50, 0, 50, 0, "@rock.qm", nullptr, nullptr);
    add_billboard(150, 1, 150, 4, 2, "sign.png");
    const float board_y = get_billboard(0)->y;
    gate gates[1] = {{{100, 0, 100}, {0, 0, 1}, 5, 0}};
    gate_list = gates;
    gate_count = 1;
    ground()->modified = 0;
    ground()->edit_lock = 1;
    std::vector<float> before = heights();
    std::vector<unsigned char> tiles(ground()->tile_map, ground()->tile_map + 64 * 64);
    for (int m : {mode_raise, mode_lower, mode_smooth, mode_smudge, mode_snap, mode_tilemap_edit}) {
        mode(m);
        hold(60, 60, 40);
    }
    mode(mode_timing_gate);
    point_at_world(100, 100);
    send(select_code(), 1);
    point_at_world(20, 20);
    ticks(3);
    send(select_code(), 0);
    mode(mode_statues);
    point_at_world(50, 50);
    send(select_code(), 1);
    point_at_world(20, 20);
    ticks(3);
    send(select_code(), 0);
    key('d');
    key('x');
    // Billboards: the pick still selects, but nothing is copied by a press or a trail, deleted
    // or raised by the Height slider.
    mode(mode_billboards);
    point_at_world(150, 150);
    send(select_code(), 1);
    send(select_code(), 0);
    EXPECT_EQ(editor.selected_billboard, 0);
    point_at_world(180, 180);
    send(select_code(), 1);
    point_at_world(200, 200);
    ticks(3);
    send(select_code(), 0);
    point_at_world(150, 150);
    key('x');
    lay_out();
    const widget_rect& height_row = billboard_height_slider.rect;
    point((height_row.x0 + height_row.x1) / 2, (height_row.y0 + height_row.y1) / 2);
    key(menu_keys[menu_right]);
    EXPECT_EQ(billboard_height_slider.value, 1.0); // it keeps showing the billboard's offset
    ASSERT_EQ(billboard_list.count, 1);
    EXPECT_EQ(get_billboard(0)->x, 150.0f);
    EXPECT_EQ(get_billboard(0)->z, 150.0f);
    EXPECT_EQ(get_billboard(0)->y_offset, 1.0f);
    EXPECT_EQ(get_billboard(0)->y, board_y);
    EXPECT_EQ(heights(), before);
    EXPECT_EQ(std::vector<unsigned char>(ground()->tile_map, ground()->tile_map + 64 * 64), tiles);
    EXPECT_EQ(gates[0].position[0], 100.0f);
    EXPECT_EQ(get_track_object(0)->x, 50.0f);
    EXPECT_EQ(track_object_list.count, 1);
    EXPECT_EQ(ground()->modified, 0);
    gate_list = nullptr;
    gate_count = 0;
}

} // namespace
