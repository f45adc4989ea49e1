// The decal tools: placing with orientation and level, the selection that follows the current
// decal, deletion, and a grid that stays the one the list would index.
#include "editor/decal_tools.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/editor_tools.h"
#include "resources/intern.h"
#include "support/editor_fixture.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain_data.h"

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

class decal_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        terrain_data* t = ground();
        init_growable_array(&t->decals, sizeof(decal));
        for (growable_array& cell : t->decal_grid)
            init_growable_array(&cell, sizeof(int));
        for (growable_array& scratch : t->decal_scratch)
            init_growable_array(&scratch, sizeof(int));
        start_editor();
    }
    // Appends a decal of image a or b and enters it in the grid.
    int add(float x, float z, char image = 'a', float angle = 0, float size = 4)
    {
        decal d = make_test_decal(x, z, size, 1, angle);
        d.name = intern_name(image == 'a' ? "@tracks/a.png" : "@tracks/b.png");
        array_append(&ground()->decals, &d);
        add_decal_to_grid(ground(), ground()->decals.count - 1);
        return ground()->decals.count - 1;
    }
    decal* at(int i) { return static_cast<decal*>(ground()->decals.items) + i; }
    int count() { return ground()->decals.count; }
    std::vector<int> selected()
    {
        int* s = static_cast<int*>(editor.decal_selection.items);
        return std::vector<int>(s, s + editor.decal_selection.count);
    }
    std::vector<std::vector<int>> grid()
    {
        std::vector<std::vector<int>> cells;
        for (growable_array& cell : ground()->decal_grid) {
            int* e = static_cast<int*>(cell.items);
            cells.emplace_back(e, e + cell.count);
        }
        return cells;
    }
    // The grid equals the one the list indexes afresh, and the selection names distinct
    // decals of the list other than the current one.
    void expect_consistent(const std::string& step)
    {
        std::vector<std::vector<int>> kept = grid();
        index_decals(ground());
        ASSERT_EQ(kept, grid()) << step;
        std::set<int> seen;
        for (int i : selected()) {
            ASSERT_TRUE(i >= 0 && i < count()) << step;
            ASSERT_NE(i, editor.current_decal) << step;
            ASSERT_TRUE(seen.insert(i).second) << step;
        }
        for (int i = 0; i < count(); i++) {
            ASSERT_FLOAT_EQ(at(i)->sin_angle, std::sin(at(i)->angle)) << step;
            ASSERT_TRUE(at(i)->x >= -256 && at(i)->x <= 512) << step;
            ASSERT_TRUE(at(i)->z >= -256 && at(i)->z <= 512) << step;
        }
    }
};

TEST_F(decal_test, a_press_picks_by_centre_then_by_heading_ring_else_stamps_a_copy)
{
    add(50, 50);
    add(100, 100);
    editor.current_decal = 0;
    int one = 1;
    array_append(&editor.decal_selection, &one);
    press_decal_tool(50.1f, 50); // the current decal: the selection stays
    EXPECT_EQ(editor.drag_state, 1);
    EXPECT_EQ(selected(), std::vector<int>{1});
    press_decal_tool(100, 100 - 4 * 1.28f); // decal 1's heading ring
    EXPECT_EQ(editor.drag_state, 2);
    EXPECT_EQ(editor.current_decal, 1);
    EXPECT_TRUE(selected().empty());
    press_decal_tool(150, 150);
    EXPECT_EQ(editor.drag_state, 0);
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(at(editor.current_decal)->x, 150.0f);
    expect_consistent("press");
}

TEST_F(decal_test, level_puts_the_copy_under_or_over_the_run_of_like_decals)
{
    // [A, B, B', C] with B and B' alike.
    add(10, 10, 'a');
    add(20, 10, 'b');
    add(30, 10, 'b');
    add(40, 10, 'a');
    at(3)->pixels = (unsigned char*)at(3); // C shows another image than A
    struct Case {
        int level, current, index;
    } cases[] = {{level_under_current, 2, 1}, {level_under_current, 1, 1},
        {level_over_current, 1, 3}, {level_over_current, 3, 4}, {level_top, 0, 4},
        {level_bottom, 2, 0}, {level_under_current, 0, 0}};
    for (const Case& c : cases) {
        level_choice.current = c.level;
        EXPECT_EQ(decal_insert_index(c.current), c.index) << c.level << " " << c.current;
    }
    at(3)->pixels = nullptr;
}

TEST_F(decal_test, orientation_turns_each_new_decal)
{
    add(100, 100, 'a', 0.3f);
    editor.current_decal = 0;
    orientation_choice.current = orient_flow;
    place_decal(110, 100, 0); // straight in +x
    EXPECT_FLOAT_EQ(at(editor.current_decal)->angle, -(float)M_PI / 2);
    EXPECT_NEAR(-at(editor.current_decal)->sin_angle, 1, 1e-6); // forward (1, 0)
    orientation_choice.current = orient_copy;
    place_decal(120, 100, 0);
    EXPECT_FLOAT_EQ(at(editor.current_decal)->angle, -(float)M_PI / 2);
    // Random and flat Uphill draw from the editor's generator; a slope faces its rise.
    std::set<float> angles;
    for (int mode : {orient_random, orient_uphill, orient_random, orient_uphill}) {
        orientation_choice.current = mode;
        place_decal(130, 100, 0);
        float a = at(editor.current_decal)->angle;
        EXPECT_TRUE(a >= -M_PI && a <= M_PI);
        angles.insert(a);
    }
    EXPECT_EQ(angles.size(), 4u);
    terrain->set_heights([](int i, int) { return 0.5f * i; }); // rises along +x
    place_decal(130, 100, 0);
    EXPECT_NEAR(at(editor.current_decal)->angle, -M_PI / 2, 1e-5);
    expect_consistent("orientation");
}

TEST_F(decal_test, flow2_joins_decals_end_to_end_and_d_steps_one_spacing)
{
    add(100, 100, 'a', 0);
    editor.current_decal = 0;
    level_choice.current = level_top;
    orientation_choice.current = orient_copy;
    decal_spacing_slider.value = 1;
    place_decal(100, 50, 1); // towards -z, one spacing x size = 4
    EXPECT_FLOAT_EQ(at(1)->x, 100);
    EXPECT_FLOAT_EQ(at(1)->z, 96);
    int before = count();
    place_decal(at(1)->x, at(1)->z, 1); // on the centre: no direction
    EXPECT_EQ(count(), before);
    orientation_choice.current = orient_flow2;
    place_decal(100, 50, 1);
    // The front end of decal 1 is at z 94; the new one starts there, facing the cursor.
    EXPECT_FLOAT_EQ(at(2)->angle, 0);
    EXPECT_FLOAT_EQ(at(2)->z, 92);
    expect_consistent("flow2");
}

TEST_F(decal_test, the_selection_is_copied_moved_and_spread_with_the_current_decal)
{
    add(100, 100);
    add(110, 100);
    add(100, 120);
    editor.current_decal = 0;
    level_choice.current = level_top;
    orientation_choice.current = orient_copy;
    select_decals(110, 100, 1, 0);
    select_decals(100, 120, 1, 0);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    select_decals(100, 120, 1, 0); // 'm' again: out
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    select_decals(100, 100, 0, 30); // 'M' adds all in the radius, never the current one
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    place_decal(200, 50, 0);
    ASSERT_EQ(count(), 6);
    EXPECT_EQ(editor.current_decal, 3);
    EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
    EXPECT_FLOAT_EQ(at(4)->x, 210);
    EXPECT_FLOAT_EQ(at(5)->z, 70);
    // Turning the current decal a quarter turn carries the copies round it.
    editor.drag_state = 2;
    editor.mode = mode_decals;
    run_editor_tool(210, 50, 0.25f); // the ring towards +x: angle -pi/2
    EXPECT_NEAR(at(4)->x, 200, 1e-4);
    EXPECT_NEAR(at(4)->z, 60, 1e-4);
    EXPECT_NEAR(at(4)->angle, -M_PI / 2, 1e-5);
    // '}' four times spreads the selection about the current decal; the sizes stay.
    decal centre = *at(3);
    float before = std::hypot(at(5)->x - centre.x, at(5)->z - centre.z);
    for (int k = 0; k < 4; k++)
        transform_selected_decals(*at(3), *at(3), 1.0666667f);
    float after = std::hypot(at(5)->x - centre.x, at(5)->z - centre.z);
    EXPECT_NEAR(after / before, 1.294, 0.001);
    EXPECT_EQ(at(5)->size, 4.0f);
    expect_consistent("spread");
}

TEST_F(decal_test, deleting_the_current_decal_makes_the_last_like_one_current)
{
    add(10, 10, 'a');
    add(50, 50, 'a');
    add(50.2f, 50, 'b');
    add(90, 90, 'a');
    add(95, 95, 'b');
    editor.current_decal = 1;
    int sel[] = {0, 4};
    for (int s : sel)
        array_append(&editor.decal_selection, &s);
    delete_decals(50.1f, 50, 0); // 'x': both decals under the cursor
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(editor.current_decal, 1); // decal 3 before, the last like the deleted one
    EXPECT_TRUE(selected().empty());
    expect_consistent("x");
    // With Hide different only decals like the current one go.
    hide_different_choice.current = 1;
    delete_decals(90, 90, 20);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(at(1)->name, intern_name("@tracks/b.png"));
    EXPECT_EQ(editor.current_decal, 0);
    select_decals(95, 95, 0, 20); // a decal of the other image is never selected
    EXPECT_TRUE(selected().empty());
    expect_consistent("X");
}

TEST_F(decal_test, seeded_random_runs_keep_the_grid_and_the_selection_sound)
{
    std::mt19937 random(2024);
    auto point = [&]() { return std::uniform_real_distribution<float>(-40, 300)(random); };
    for (int k = 0; k < 12; k++)
        add(point(), point(), k % 3 ? 'a' : 'b', 0.5f * k, 2 + k % 5);
    editor.current_decal = 0;
    editor.mode = mode_decals;
    decal_spacing_slider.value = 0.5;
    for (int step = 0; step < 400; step++) {
        float x = point(), z = point();
        int op = (int)(random() % 12);
        level_choice.current = (int)(random() % 4);
        orientation_choice.current = (int)(random() % 5);
        hide_different_choice.current = (int)(random() % 4 == 0);
        switch (op) {
        case 0:
            press_decal_tool(x, z);
            break;
        case 1:
            place_decal(x, z, 1);
            break;
        case 2: // a trail
            editor.drag_state = 0;
            for (int t = 0; t < 10; t++)
                run_editor_tool(x + t, z, 0.25f);
            break;
        case 3:
        case 4: // a drag or a turn of a picked decal
            if (editor.current_decal >= 0 && editor.current_decal < count()) {
                editor.drag_state = op - 2;
                run_editor_tool(x, z, 0.25f);
            }
            break;
        case 5:
            select_decals(x, z, 1, 0);
            break;
        case 6:
            select_decals(x, z, 0, 40);
            break;
        case 7:
            delete_decals(x, z, 0);
            break;
        case 8:
            delete_decals(x, z, 30);
            break;
        case 9:
        case 10:
            if (editor.current_decal >= 0 && editor.current_decal < count()) {
                decal c = *at(editor.current_decal);
                transform_selected_decals(c, c, op == 9 ? 0.9375f : 1.0666667f);
            }
            break;
        default: // a press on a decal that exists, to pick it
            if (count())
                press_decal_tool(at((int)(random() % count()))->x, at(0)->z);
        }
        ASSERT_NO_FATAL_FAILURE(expect_consistent("step " + std::to_string(step)));
        // Copying a selection doubles it; a wide 'X' keeps the list to a size a test can check.
        if (count() > 150) {
            hide_different_choice.current = 0;
            delete_decals(x, z, 150);
        }
    }
}

TEST_F(decal_test, under_the_edit_lock_no_decal_changes)
{
    add(50, 50);
    add(60, 60);
    editor.current_decal = 0;
    int one = 1;
    array_append(&editor.decal_selection, &one);
    ground()->edit_lock = 1;
    press_decal_tool(150, 150);
    place_decal(150, 150, 1);
    delete_decals(50, 50, 100);
    editor.drag_state = 1;
    editor.mode = mode_decals;
    run_editor_tool(10, 10, 0.25f);
    transform_selected_decals(*at(0), *at(0), 1.0666667f);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(at(0)->x, 50.0f);
    EXPECT_EQ(at(1)->x, 60.0f);
}

TEST_F(decal_test, a_track_without_decals_ignores_every_tool)
{
    free(ground()->decals.items);
    ground()->decals = {};
    editor.current_decal = 0;
    press_decal_tool(10, 10);
    place_decal(10, 10, 1);
    select_decals(10, 10, 0, 50);
    delete_decals(10, 10, 50);
    editor.mode = mode_decals;
    run_editor_tool(10, 10, 0.25f);
    EXPECT_EQ(ground()->decals.count, 0);
}

} // namespace
