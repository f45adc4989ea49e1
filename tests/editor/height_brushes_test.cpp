// The height brushes and Snap, applied tick by tick as a held select key applies them.
#include "editor/height_brushes.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/editor_tools.h"
#include "editor/gradient_editing.h"
#include "editor/undo_ring.h"
#include "platform/memory.h"
#include "support/editor_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_shading.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// 0.25 world units a pixel: the default Radius 64 and Focus 0.5 give R 16 and a core of 8.
constexpr float wpp = 0.25f;

class brush_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        size_t samples = (size_t)ground()->dim * ground()->dim;
        // Shadows make the shading follow the heights, so undo has shading to restore.
        ground()->shadows = (unsigned char*)xmalloc(samples);
        memset(ground()->shadows, 0, samples);
        start_editor();
    }
    // A press in the mode at (x, z) held for ticks ticks, then released; the press and the
    // release commit as the input does for the height modes.
    void stroke(int mode, float x, float z, int ticks, float to_x = -1, float to_z = -1)
    {
        editor.mode = mode;
        editor.tool_ticks = 0;
        editor.smudge_x = x;
        editor.smudge_z = z;
        commit_height_edit();
        for (int t = 0; t < ticks; t++) {
            float u = ticks > 1 ? (float)t / (float)(ticks - 1) : 0.0f;
            float cx = to_x < 0 ? x : x + (to_x - x) * u, cz = to_z < 0 ? z : z + (to_z - z) * u;
            run_editor_tool(cx, cz, wpp);
        }
        editor.line_anchor_x = editor.line_anchor_z = -1;
        commit_height_edit();
    }
    float h(int i, int j) { return terrain->height(i, j); }
    std::vector<float> heights()
    {
        return std::vector<float>(
            ground()->heights, ground()->heights + (size_t)ground()->dim * ground()->dim);
    }
    void random_heights(unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> height(-20, 20);
        terrain->set_heights([&](int, int) { return height(random); });
        // The editor's reference follows the new ground, as after a load.
        free_editor();
        start_editor();
    }
};

TEST_F(brush_test, raise_held_still_lifts_the_core_once_per_press)
{
    // Sample (32, 32) is at world (64, 64).
    stroke(mode_raise, 64, 64, 100);
    EXPECT_EQ(h(32, 32), 8.0f);
    EXPECT_EQ(h(34, 32), 8.0f); // 4 units off, inside the core
    EXPECT_EQ(h(40, 32), 0.0f); // 16 units off: the rim is left alone
    float edge = h(36, 32);     // 8 units: the core's edge, full weight
    EXPECT_EQ(edge, 8.0f);
    float fall = h(38, 32); // 12 units: u = 0.5, weight 0.5
    EXPECT_FLOAT_EQ(fall, 4.0f);
    stroke(mode_raise, 64, 64, 40);
    EXPECT_EQ(h(32, 32), 16.0f);
    EXPECT_FLOAT_EQ(h(38, 32), 8.0f);
    EXPECT_EQ(editor.status_text, std::string("OK"));
    EXPECT_EQ(ground()->modified, 1);
}

TEST_F(brush_test, tools_act_on_the_first_tick_and_then_once_per_period)
{
    struct Case {
        int mode, period;
    } cases[] = {{mode_raise, brush_period}, {mode_lower, brush_period},
        {mode_smooth, brush_period}, {mode_snap, snap_period}};
    for (const Case& c : cases) {
        editor.mode = c.mode;
        editor.tool_ticks = 0;
        std::vector<int> acted;
        for (int t = 0; t < 70; t++) {
            int before = ground()->heights_generation;
            run_editor_tool(64, 64, wpp);
            if (ground()->heights_generation != before)
                acted.push_back(t);
        }
        std::vector<int> expected;
        for (int t = 0; t < 70; t += c.period)
            expected.push_back(t);
        EXPECT_EQ(acted, expected) << c.mode;
        commit_height_edit();
    }
}

TEST_F(brush_test, raise_only_and_lower_only_never_cross_the_stroke_start_height)
{
    struct Case {
        int submode, mode;
    } cases[] = {{1, mode_smooth}, {1, mode_lower}, {2, mode_smooth}, {2, mode_raise}};
    for (const Case& c : cases) {
        random_heights(7);
        std::vector<float> start = heights();
        submode_choice.current = c.submode;
        stroke(c.mode, 100, 100, 65, 140, 120);
        std::vector<float> after = heights();
        int moved = 0;
        for (size_t k = 0; k < start.size(); k++) {
            if (c.submode == 1)
                ASSERT_GE(after[k], start[k]) << k;
            else
                ASSERT_LE(after[k], start[k]) << k;
            moved += after[k] != start[k];
        }
        // Smooth moves samples both ways, so the sub-mode still lets half of them change.
        EXPECT_EQ(moved > 0, c.mode == mode_smooth) << c.submode << " " << c.mode;
    }
}

TEST_F(brush_test, raise_only_sets_a_sample_raised_earlier_back_to_its_start_height)
{
    stroke(mode_raise, 64, 64, 1);
    editor.edit_pending = 0;
    // Without a commit the raised samples still measure from the flat ground.
    terrain->height(32, 32) = 8.0f;
    memset(editor.height_copy, 0, sizeof(float) * ground()->dim * ground()->dim);
    submode_choice.current = 1;
    editor.mode = mode_lower;
    editor.tool_ticks = 0;
    strength_slider.value = 4; // target -16: further from h0 than the raised +8
    run_editor_tool(64, 64, wpp);
    EXPECT_EQ(h(32, 32), 0.0f);
}

TEST_F(brush_test, gradient_paint_moves_the_fraction_of_the_change_and_never_past_the_target)
{
    // A flat gradient at height 10 over the whole map.
    new_gradient(0, 64);
    gradient* g = current_gradient_record();
    for (int k = 0; k < profile_point_count(g); k++)
        profile_points(g)[k].height = 10;
    struct Case {
        double strength;
        float first, second;
    } cases[] = {{-1, 5, 10}, {0, 10, 10}, {2, 10, 10}};
    for (const Case& c : cases) {
        terrain->set_heights([](int, int) { return 0.0f; });
        free_editor();
        start_editor();
        add_gradient(0, 64, 50, 64);
        append_profile_point(current_gradient_record(), 0, 10, 0);
        append_profile_point(current_gradient_record(), 50, 10, 0);
        strength_slider.value = c.strength;
        editor.mode = mode_linear_paint;
        editor.tool_ticks = 0;
        run_editor_tool(64, 64, wpp);
        EXPECT_EQ(h(32, 32), c.first) << c.strength;
        for (int t = 1; t <= brush_period; t++)
            run_editor_tool(64, 64, wpp);
        EXPECT_EQ(h(32, 32), c.second) << c.strength;
    }
}

TEST_F(brush_test, gradient_modes_without_a_gradient_do_nothing)
{
    for (int mode : {mode_linear_paint, mode_linear_add, mode_radial_paint, mode_radial_add}) {
        stroke(mode, 64, 64, 1);
        EXPECT_EQ(h(32, 32), 0.0f);
        EXPECT_EQ(editor.edit_pending, 0);
    }
}

TEST_F(brush_test, snap_at_the_finest_level_restores_its_2_by_2_block)
{
    random_heights(3);
    std::vector<float> start = heights();
    // A stroke not yet committed changed the block; Snap puts back the stroke-start surface.
    for (int j = 30; j <= 35; j++)
        for (int i = 30; i <= 35; i++)
            terrain->height(i, j) += 3;
    strength_slider.value = 1; // amount 2 = the spacing: k = 0
    editor.mode = mode_snap;
    editor.tool_ticks = 0;
    run_editor_tool(65, 65, wpp); // sample (32.5, 32.5): block 32..33
    int dim = ground()->dim;
    for (int j = 30; j <= 35; j++) {
        for (int i = 30; i <= 35; i++) {
            bool in_block = i >= 32 && i <= 33 && j >= 32 && j <= 33;
            EXPECT_EQ(h(i, j), start[i + dim * j] + (in_block ? 0 : 3)) << i << " " << j;
        }
    }
    EXPECT_EQ(editor.status_text, std::string("Update needed!"));
}

TEST_F(brush_test, snap_at_a_coarser_level_flattens_the_block_onto_its_triangles)
{
    random_heights(5);
    std::vector<float> start = heights();
    strength_slider.value = 3; // amount 8 over spacing 2: k = 2, blocks of 4 samples
    editor.mode = mode_snap;
    editor.tool_ticks = 0;
    run_editor_tool(70, 70, wpp); // sample 35: block 32..36
    int dim = ground()->dim;
    auto start_h = [&](int i, int j) { return start[i + dim * j]; };
    // Block (8, 8) has even parity: the diagonal runs from (32, 32) to (36, 36).
    EXPECT_EQ(h(32, 32), start_h(32, 32));
    EXPECT_EQ(h(36, 36), start_h(36, 36));
    EXPECT_FLOAT_EQ(h(34, 34), (start_h(32, 32) + start_h(36, 36)) / 2);
    EXPECT_FLOAT_EQ(h(34, 32), (start_h(32, 32) + start_h(36, 32)) / 2);
    EXPECT_EQ(h(37, 34), start_h(37, 34));
}

TEST_F(brush_test, a_brush_on_the_terrain_edge_clamps_to_the_grid)
{
    stroke(mode_raise, 0, 0, 1);
    stroke(mode_raise, 256, 256, 1);
    EXPECT_EQ(h(0, 0), 8.0f);
    EXPECT_EQ(h(128, 128), 8.0f);
    EXPECT_EQ(h(64, 64), 0.0f);
}

TEST_F(brush_test, an_anchored_stroke_is_a_straight_capsule)
{
    // 'l' anchors the line at (40, 40); one application reaches from there to (120, 80).
    editor.line_anchor_x = 40;
    editor.line_anchor_z = 40;
    editor.mode = mode_raise;
    editor.tool_ticks = 0;
    commit_height_edit();
    run_editor_tool(120, 80, wpp);
    EXPECT_EQ(editor.line_anchor_x, 120.0f); // the next segment starts at the cursor
    int dim = ground()->dim;
    for (int j = 0; j < dim; j++) {
        for (int i = 0; i < dim; i++) {
            float qx = 2.0f * i, qz = 2.0f * j;
            // Distance to the segment (40, 40)-(120, 80).
            float vx = 80, vz = 40, t = ((qx - 40) * vx + (qz - 40) * vz) / (vx * vx + vz * vz);
            t = std::fmin(std::fmax(t, 0.0f), 1.0f);
            float d = std::hypot(qx - (40 + vx * t), qz - (40 + vz * t));
            if (d < 7.99f) {
                ASSERT_EQ(h(i, j), 8.0f) << i << " " << j;
            } else if (d > 16.01f) {
                ASSERT_EQ(h(i, j), 0.0f) << i << " " << j;
            }
        }
    }
}

TEST_F(brush_test, smooth_gives_the_clamped_disc_mean_of_the_stroke_start_heights)
{
    for (double strength : {0.0, 1.0, 2.5, 4.0, 5.0}) {
        random_heights(11);
        std::vector<float> start = heights();
        strength_slider.value = strength;
        int reach = (int)std::exp2(strength);
        focus_slider.value = 1; // full weight over the whole disc
        // Near the corner, so the disc reaches past the edges.
        editor.mode = mode_smooth;
        editor.tool_ticks = 0;
        run_editor_tool(6, 10, wpp);
        int dim = ground()->dim;
        auto clamped = [&](int i, int j) {
            i = std::min(std::max(i, 0), dim - 1);
            j = std::min(std::max(j, 0), dim - 1);
            return (double)start[i + dim * j];
        };
        for (int j = 0; j < 14; j++) {
            for (int i = 0; i < 12; i++) {
                if (std::hypot(2.0f * i - 6, 2.0f * j - 10) >= 16)
                    continue;
                double sum = 0;
                int count = 0;
                for (int k = -(reach - 1); k <= reach - 1; k++) {
                    int w = (int)std::sqrt((float)(reach * reach - k * k));
                    for (int c = i - w; c <= i + w; c++, count++)
                        sum += clamped(c, j + k);
                }
                ASSERT_NEAR(h(i, j), sum / count, 1e-4) << strength << " " << i << " " << j;
            }
        }
        commit_height_edit();
    }
}

TEST_F(brush_test, smudge_near_its_anchor_does_nothing)
{
    editor.mode = mode_smudge;
    editor.tool_ticks = 0;
    editor.smudge_x = 64.5f;
    editor.smudge_z = 64;
    run_editor_tool(64, 64, wpp);
    EXPECT_EQ(editor.edit_pending, 0);
    EXPECT_EQ(editor.line_anchor_x, -1.0f);
}

TEST_F(brush_test, smudge_drags_the_stroke_start_surface_along)
{
    // A step in x: ground at 10 for x below 60. Dragging from the step towards +x pulls the
    // high ground behind the cursor over the low one.
    terrain->set_heights([](int i, int) { return i < 30 ? 10.0f : 0.0f; });
    free_editor();
    start_editor();
    strength_slider.value = 3;
    stroke(mode_smudge, 56, 64, 33, 70, 64);
    EXPECT_GT(h(33, 32), 0.5f);
    EXPECT_LE(h(33, 32), 10.0f);
}

TEST_F(brush_test, undo_after_strokes_restores_heights_and_shading_bit_for_bit)
{
    random_heights(13);
    size_t samples = (size_t)ground()->dim * ground()->dim;
    update_terrain_shading(ground(), 0, 0, ground()->dim - 1, ground()->dim - 1);
    editor.edit_pending = 1;
    commit_height_edit();
    std::vector<float> start = heights();
    std::vector<unsigned char> shading(ground()->shading, ground()->shading + 3 * samples);
    stroke(mode_raise, 60, 60, 40, 90, 70);
    stroke(mode_smooth, 70, 66, 33);
    ASSERT_NE(heights(), start);
    undo_height_edit();
    undo_height_edit();
    EXPECT_EQ(heights(), start);
    EXPECT_EQ(memcmp(ground()->shading, shading.data(), 3 * samples), 0);
}

TEST_F(brush_test, under_the_edit_lock_brushes_change_no_height_but_ask_for_an_update)
{
    ground()->edit_lock = 1;
    for (int mode : {mode_raise, mode_lower, mode_smooth, mode_snap}) {
        editor.mode = mode;
        editor.tool_ticks = 0;
        run_editor_tool(64, 64, wpp);
        EXPECT_EQ(h(32, 32), 0.0f);
        EXPECT_EQ(editor.status_text, std::string("Update needed!"));
    }
    EXPECT_EQ(ground()->modified, 0);
}

TEST_F(brush_test, statues_and_billboards_on_changed_ground_are_seated_again)
{
    int statue = add_statue(64, 1, 64, 0, nullptr, nullptr, nullptr);
    int far = add_statue(200, 0, 200, 0, nullptr, nullptr, nullptr);
    int board = add_billboard(66, 2, 64, 1, 1, "@flag.png");
    stroke(mode_raise, 64, 64, 1);
    EXPECT_EQ(get_track_object(statue)->y, 9.0f);
    EXPECT_EQ(get_track_object(far)->y, 0.0f);
    EXPECT_EQ(get_billboard(board)->y, 10.0f);
    undo_height_edit();
    EXPECT_EQ(get_track_object(statue)->y, 1.0f);
    EXPECT_EQ(get_billboard(board)->y, 2.0f);
}

} // namespace
