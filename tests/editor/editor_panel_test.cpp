// The panel's rows in the window: which entries each mode shows, where the rows fall for a
// window height (one unit a 64th of it, rows 1.5 units apart, 20 wide), and the background
// entry that catches clicks between them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/editor.h"
#include "editor/editor_panel.h"

namespace {

bool placed(const widget_rect& r) { return r.x0 >= 0; }

std::string text(const widget_rect& r)
{
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + "-" + std::to_string(r.x1) + "," +
        std::to_string(r.y1);
}

TEST(editor_panel, EachModeShowsItsOwnRowsBelowTheCommonOnes)
{
    std::set<int> common;
    for (int k = 0; k <= panel_radius; k++)
        common.insert(k);
    struct mode_case {
        int mode;
        std::set<int> own;
    } cases[] = {
        {mode_raise, {}},
        {mode_snap, {}},
        {mode_linear_paint, {}},
        {mode_billboards, {panel_billboard_spacing, panel_billboard_height}},
        {mode_gradient_placement, {panel_new_gradient, panel_copy_gradient}},
        {mode_gradient_edit,
            {panel_segment_type, panel_granularity, panel_set_from_terrain, panel_flatten}},
        {mode_timing_gate, {panel_set_switch_point, panel_clear_switch_point}},
        {mode_tilemap_edit, {panel_tile}},
        {mode_statues, {panel_snap_to_gradient}},
        {mode_decals, {panel_decal_spacing, panel_orientation, panel_hide_different, panel_level}},
    };
    for (const mode_case& c : cases) {
        layout_editor_panel(c.mode, 768);
        std::set<int> shown;
        int last_bottom = 0;
        for (int k = 0; k < panel_dummy; k++) {
            const widget_rect& r = *editor_panel_list[k];
            if (!placed(r)) {
                EXPECT_EQ(text(r), "-1,-1--1,-1") << c.mode << " " << k;
                continue;
            }
            shown.insert(k);
            // One unit is 12 pixels: rows from x 0.5 to 20.5, each below the one before.
            EXPECT_EQ(r.x0, 6) << k;
            EXPECT_EQ(r.x1, 246) << k;
            EXPECT_EQ(r.y1 - r.y0, 12) << k;
            EXPECT_GE(r.y0, last_bottom + 6) << c.mode << " " << k;
            last_bottom = r.y1;
        }
        std::set<int> expected = common;
        expected.insert(c.own.begin(), c.own.end());
        EXPECT_EQ(shown, expected) << c.mode;
        EXPECT_EQ(text(*editor_panel_list[panel_dummy]), "0,0-240,768");
        EXPECT_EQ(editor_panel_list[panel_widget_count], nullptr);
    }
}

TEST(editor_panel, RowsFallWhereThePanelDrawsThem)
{
    struct row_case {
        int mode, height, entry;
        const char* rect;
    } cases[] = {
        {mode_raise, 640, 0, "5,5-205,15"},
        {mode_raise, 640, panel_radius, "5,320-205,330"},
        // After the two text rows of the actual radius and strength.
        {mode_billboards, 640, panel_billboard_spacing, "5,365-205,375"},
        {mode_gradient_edit, 640, panel_granularity, "5,380-205,390"},
        // The extra gap before Set From Terrain.
        {mode_gradient_edit, 640, panel_set_from_terrain, "5,410-205,420"},
        {mode_gradient_edit, 640, panel_flatten, "5,425-205,435"},
        // The switch-point text comes first.
        {mode_timing_gate, 640, panel_set_switch_point, "5,380-205,390"},
        // Pixels are truncated: 600 / 64 = 9.375 per unit.
        {mode_raise, 600, 0, "4,4-192,14"},
        {mode_decals, 600, panel_level, "4,384-192,393"},
    };
    for (const row_case& c : cases) {
        layout_editor_panel(c.mode, c.height);
        EXPECT_EQ(text(*editor_panel_list[c.entry]), c.rect) << c.mode << " " << c.entry;
    }
    // A mode change takes the rows of the mode before away.
    layout_editor_panel(mode_decals, 640);
    layout_editor_panel(mode_raise, 640);
    EXPECT_FALSE(placed(level_choice.rect));
}

} // namespace
