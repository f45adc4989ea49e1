// The editor's life with a track: every load starts its state afresh, the Tile slider's range
// follows the track's pure materials, release is safe at any time, and the track loader sets the
// editor up on the sample track with its ramp from the game data.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "support/data_folders_fixture.h"
#include "support/editor_fixture.h"
#include "support/real_hooks.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

namespace {

// Adds nothing to the shared fixture; the name only groups these cases. The tests call
// start_editor and free_editor directly on the fixture's ground, without going through the track
// loader.
class editor_state_test : public editor_test {};

// Dirties the state that a first start set up, then starts again without a free_editor between.
// The values set here differ from the ones expected later, so a field that the second start
// skipped would show.
TEST_F(editor_state_test, EveryLoadStartsAfresh)
{
    first_track_billboard = 7;
    start_editor();
    editor.mode = mode_decals;
    editor.selected_gate = 3;
    editor.view_centre_x = 5;
    editor.line_anchor_x = 9;
    editor.status_text = "Saved!";
    new_gradient(1, 1);
    // The committed 2 stays in the ground, which start_editor does not own. The second start must
    // therefore copy it, so height_copy[3] is expected to be 2 and not 0.
    ground()->heights[3] = 2;
    editor.edit_pending = 1;
    commit_height_edit();

    start_editor();
    EXPECT_EQ(editor.terrain, ground());
    EXPECT_EQ(editor.mode, mode_raise);
    EXPECT_EQ(editor.selected_gate, -1);
    EXPECT_EQ(editor.view_centre_x, 128.0f);
    EXPECT_EQ(editor.view_centre_z, 128.0f);
    EXPECT_EQ(editor.line_anchor_x, -1.0f);
    EXPECT_EQ(editor.line_anchor_z, -1.0f);
    EXPECT_EQ(editor.gradients.count, 0);
    EXPECT_EQ(editor.current_gradient, -1);
    EXPECT_EQ(editor.selected_point, -1);
    EXPECT_EQ(editor.placed_billboard, -1);
    EXPECT_EQ(editor.hovered_widget, -1);
    EXPECT_EQ(editor.press_state, 0);
    // The pick starts past the wheel-particle pool and the flaggers.
    EXPECT_EQ(editor.selected_billboard, 7);
    // A fresh undo history has a depth of 1, not 0.
    EXPECT_EQ(editor.undo.depth, 1);
    EXPECT_EQ(editor.edit_pending, 0);
    EXPECT_EQ(editor.height_copy[3], 2.0f);
    EXPECT_STREQ(editor.status_text, "OK");
}

TEST_F(editor_state_test, TileSliderRangeFollowsThePureMaterials)
{
    // Packs a material code: the first material from bit 16 up, the second in bits 8 to 15, the
    // mask in the low byte. For example, code(1, 1, 0) is 0x10100 and code(0, 1, 5) is 0x105.
    auto code = [](int first, int second, int mask) { return first << 16 | second << 8 | mask; };
    // A type k counts as pure here when both materials are k and the mask is 0. The expected max
    // is the last type of the pure run that starts at type 0, or 0 when there is none: four pure
    // types and a transition give 3.
    struct tile_case {
        const char* what;
        std::vector<int> codes;
        double value_before, max, value;
    } cases[] = {
        {"type 0 names another material", {code(1, 1, 0)}, 0, 0, 0},
        {"four pure, then a transition",
            {code(0, 0, 0), code(1, 1, 0), code(2, 2, 0), code(3, 3, 0), code(0, 1, 5)}, 2, 3, 2},
        {"a larger value from the last track is cut to the range", {code(0, 0, 0), code(1, 1, 0)},
            200, 1, 1},
        {"the second material must name the type too", {code(0, 0, 0), code(1, 2, 0)}, 1, 0, 0},
        {"a value below the range", {code(0, 0, 0), code(1, 1, 0)}, -4, 1, 0},
        {"all pure", {code(0, 0, 0), code(1, 1, 0), code(2, 2, 0)}, 1, 2, 1},
    };
    for (const tile_case& c : cases) {
        // The count has to bound the search, because codes of a longer earlier case stay in the
        // array. The third case writes two codes over five; reading on into the old types 2 and 3
        // would give a max of 3 instead of 1.
        ground()->tile_type_count = (int)c.codes.size();
        for (size_t k = 0; k < c.codes.size(); k++)
            ground()->material_codes[k] = c.codes[k];
        // Set before the start, since the start is what cuts it to the new range: 200 becomes 1
        // and -4 becomes 0.
        tile_slider.value = c.value_before;
        start_editor();
        EXPECT_EQ(tile_slider.max, c.max) << c.what;
        EXPECT_EQ(tile_slider.value, c.value) << c.what;
        EXPECT_EQ(tile_slider.min, 0) << c.what;
    }
    // The slider is a global that outlives the test, so the last case's range must not carry over.
    tile_slider.value = 0;
    tile_slider.max = 255;
}

TEST_F(editor_state_test, ReleaseIsSafeWithoutASetUpAndTwice)
{
    free_editor();
    start_editor();
    // Gives the gradient list something to release.
    new_gradient(0, 0);
    free_editor();
    // The second call in a row finds what the first left, so the first must have cleared its
    // pointers and counts.
    free_editor();
    EXPECT_EQ(editor.gradients.count, 0);
    EXPECT_EQ(editor.gradients.capacity, 0);
    EXPECT_EQ(editor.decal_selection.capacity, 0);
    EXPECT_EQ(editor.height_copy, nullptr);
    EXPECT_EQ(editor.undo.shading_copy, nullptr);
    EXPECT_EQ(current_gradient_record(), nullptr);
    undo_height_edit(); // nothing set up: nothing happens
    commit_height_edit();
}

// Uses no editor fixture, so it sets the globals that the loader reads and puts them back itself.
TEST(editor_sample_track, LoaderSetsUpTheEditorWithTheTabletopRamp)
{
    real_hooks hooks;
    use_game_data_folders();
    terrain_data* previous = active_terrain;
    active_terrain = &terrain_record;
    editor_enabled = 1;
    track_folder = "tracks/riverside";
    ASSERT_EQ(load_track(), 1);
    EXPECT_EQ(editor.terrain, &terrain_record);
    ASSERT_EQ(editor.gradients.count, 1);
    const gradient* ramp = current_gradient_record();
    ASSERT_NE(ramp, nullptr);
    EXPECT_TRUE(profile_is_sound(ramp));
    ASSERT_EQ(profile_point_count(ramp), 5);
    // The length is given on both sides because the types include zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(std::string((const char*)segment_types(ramp), 5), std::string("\0\1\0\1\0", 5));
    // The profile climbs the 6 ft face onto the table and comes down the landing, on ground that
    // falls a little; the linear form follows the ground it was read from.
    const profile_point* p = profile_points(ramp);
    EXPECT_GT(p[2].height - p[1].height, 4.0f);
    EXPECT_GT(p[3].height - p[4].height, 4.0f);
    EXPECT_NEAR(gradient_length(ramp), p[4].distance, 0.01f);
    // Places each profile point on the ground by its share of the whole length, p[4].distance: a
    // point at half that distance lies midway between the gradient's two ends.
    for (int k = 0; k < 5; k++) {
        float x = ramp->x0 + (ramp->x1 - ramp->x0) * p[k].distance / p[4].distance;
        float z = ramp->z0 + (ramp->z1 - ramp->z0) * p[k].distance / p[4].distance;
        EXPECT_NEAR(
            linear_gradient_height(ramp, x, z), terrain_height_at(&terrain_record, x, z), 0.1f)
            << k;
    }
    // Freeing the track releases the editor too. It comes before the globals are put back, while
    // active_terrain still names the record that was loaded.
    free_track();
    EXPECT_EQ(editor.terrain, nullptr);
    EXPECT_EQ(editor.gradients.count, 0);
    editor_enabled = 0;
    track_folder = nullptr;
    active_terrain = previous;
}

} // namespace
