// The statue tools: picks, drags, delete, copy, interpolation, and start gates that carry their
// start positions along.
#include "editor/statue_tools.h"

#include "editor/editor.h"
#include "editor/editor_tools.h"
#include "support/editor_fixture.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cmath>

namespace {

// At Zoom 1 on the 256 ft fixture the marker unit is 1.28 and the pick radius 0.64.
constexpr float unit = 1.28f;

// Runs the statue tools against a live editor on a small test terrain and checks the statue list
// they leave behind. A pick sets the selected statue and the drag state: 1 moves it, 2 turns it, 0
// does neither. A tool tick then acts on that state, so a test either picks first or writes the
// state itself. Copy and interpolation start from the selection, while delete takes a position.
// Statues below first_track_object belong to the start gates and can be dragged but not deleted.
class statue_test : public editor_test {
  protected:
    void SetUp() override
    {
        editor_test::SetUp();
        start_editor();
    }
    // The defaults give every statue the same model and texture, so they count as alike for
    // interpolation. The 0.5 is the offset above the ground that shows up in the expected y
    // values.
    int statue(float x, float z, float heading = 0, const char* model = "@rock.qm",
        const char* texture = "@rock.png")
    {
        return add_statue(x, 0.5f, z, heading, model, texture, nullptr);
    }
    track_object* at(int i) { return get_track_object(i); }
    // One tool tick with the cursor at (x, z). The mode must be set first, since the tick is
    // shared by the editor's tools.
    void drag(float x, float z)
    {
        editor.mode = mode_statues;
        run_editor_tool(x, z, 0.25f);
    }
};

TEST_F(statue_test, a_centre_beats_an_earlier_statues_heading_ring)
{
    // Statue 0 faces -z: its heading handle lies 4 marker units towards -z.
    statue(50, 50, 0);
    // The handle is 4 * 1.28 = 5.12 ft from the centre, at z = 44.88.
    float hx = 50, hz = 50 - 4 * unit;
    pick_statue(hx, hz);
    EXPECT_EQ(editor.selected_statue, 0);
    EXPECT_EQ(editor.drag_state, 2);
    // This centre is 0.3 ft from the press, inside the 0.64 radius. The press is still exactly on
    // statue 0's handle, so neither distance nor list order may decide.
    statue(hx, hz + 0.3f);
    pick_statue(hx, hz);
    EXPECT_EQ(editor.selected_statue, 1);
    EXPECT_EQ(editor.drag_state, 1);
    pick_statue(120, 120);
    EXPECT_EQ(editor.selected_statue, -1);
    EXPECT_EQ(editor.drag_state, 0);
}

TEST_F(statue_test, a_held_press_moves_or_turns_the_statue)
{
    statue(50, 50);
    terrain->set_heights([](int i, int) { return 0.5f * i; }); // rises along +x
    pick_statue(50, 50);
    drag(80, 60);
    EXPECT_EQ(at(0)->x, 80.0f);
    EXPECT_EQ(at(0)->z, 60.0f);
    // Samples are 2 ft apart, so x = 80 is sample 40: height 0.5 * 40 = 20, plus the offset 0.5.
    EXPECT_FLOAT_EQ(at(0)->y, 20.5f);
    EXPECT_EQ(ground()->modified, 1);
    // Turned so that its heading handle points at the cursor.
    struct Case {
        // The statue now stands at (80, 60), so cursor (80, 70) lies straight towards +z and (70,
        // 60) straight towards -x.
        float heading, cx, cz, expected;
    } cases[] = {{0, 80, 70, -(float)M_PI}, // the wrap takes pi to -pi
        {0, 70, 60, (float)M_PI / 2}, {3.5f, 70, 60, 3.5f},
        {-7.0f, 70, 60, (float)M_PI / 2 - 4 * (float)M_PI}};
    for (const Case& c : cases) {
        at(0)->heading = c.heading;
        // Written directly in place of a pick on the handle, whose position changes with each
        // heading.
        editor.drag_state = 2;
        drag(c.cx, c.cz);
        EXPECT_NEAR(at(0)->heading, c.expected, 1e-5) << c.heading;
    }
}

TEST_F(statue_test, interpolation_spaces_alike_statues_between_the_selected_and_the_last)
{
    terrain->set_heights([](int, int j) { return 0.25f * j; });
    statue(10, 10); // not in the run
    statue(30, 30, 1.0f);
    statue(200, 5, 2.0f);
    statue(0, 250, -1.0f);
    statue(90, 60, 0.5f);
    editor.selected_statue = 1;
    interpolate_statues();
    // The run goes from (30, 30) to (90, 60) in three steps of (20, 10), which puts statue 2 at
    // (50, 40) and statue 3 at (70, 50).
    EXPECT_FLOAT_EQ(at(2)->x, 50);
    EXPECT_FLOAT_EQ(at(2)->z, 40);
    EXPECT_FLOAT_EQ(at(3)->x, 70);
    EXPECT_FLOAT_EQ(at(3)->z, 50);
    // The height is read again at the new place: z = 50 is sample 25.
    EXPECT_FLOAT_EQ(at(3)->y, 0.25f * 25 + 0.5f);
    EXPECT_EQ(at(2)->heading, 2.0f); // headings stay
    EXPECT_EQ(at(1)->x, 30.0f);
    EXPECT_EQ(at(4)->x, 90.0f);
    EXPECT_EQ(at(0)->x, 10.0f);
}

TEST_F(statue_test, interpolation_refuses_a_mixed_run_and_a_run_too_short)
{
    statue(30, 30);
    statue(40, 40, 0, "@tree.qm");
    statue(50, 50);
    editor.selected_statue = 0;
    interpolate_statues();
    EXPECT_EQ(editor.status_text, std::string("Bad match for interpolate!"));
    EXPECT_EQ(at(1)->x, 40.0f);
    editor.status_text = "OK";
    // Statues 1 and 2 differ in model but have none between them, so the call ends without the
    // mismatch message.
    editor.selected_statue = 1;
    interpolate_statues();
    EXPECT_EQ(editor.status_text, std::string("OK"));
    // No selection, and an index one past the last statue.
    for (int s : {-1, 3})
        editor.selected_statue = s, interpolate_statues();
    EXPECT_EQ(editor.status_text, std::string("OK"));
}

TEST_F(statue_test, delete_and_copy_work_on_the_tracks_own_statues)
{
    statue(20, 20); // stands for a start gate
    first_track_object = 1;
    statue(60, 60, 1.5f);
    statue(60.2f, 60);
    // Statue 0 is below first_track_object, so a direct hit leaves it in place.
    delete_statue(20, 20);
    EXPECT_EQ(track_object_list.count, 3);
    // Both remaining statues are about 0.1 ft away. Only one goes, and the other moves down to
    // index 1.
    delete_statue(60.1f, 60);
    ASSERT_EQ(track_object_list.count, 2);
    EXPECT_EQ(at(1)->x, 60.2f);
    editor.selected_statue = 1;
    copy_statue(100, 110);
    ASSERT_EQ(track_object_list.count, 3);
    EXPECT_EQ(at(2)->x, 100.0f);
    EXPECT_EQ(at(2)->z, 110.0f);
    EXPECT_EQ(at(2)->y_offset, 0.5f);
    EXPECT_STREQ(at(2)->model_name, "@rock.qm");
    // The copy does not take over the selection, so repeated copies keep the same source.
    EXPECT_EQ(editor.selected_statue, 1);
    // A pick on empty ground selects nothing, and 'd' then adds nothing.
    pick_statue(200, 200);
    copy_statue(100, 110);
    EXPECT_EQ(track_object_list.count, 3);
}

TEST_F(statue_test, under_the_edit_lock_nothing_moves_or_changes)
{
    statue(30, 30);
    statue(40, 40);
    statue(50, 50);
    ground()->modified = 0;
    ground()->edit_lock = 1;
    pick_statue(30, 30);
    drag(100, 100);
    // The first drag tried a move; this one tries a turn.
    editor.drag_state = 2;
    drag(100, 100);
    copy_statue(100, 100);
    delete_statue(40, 40);
    editor.selected_statue = 0;
    interpolate_statues();
    EXPECT_EQ(track_object_list.count, 3);
    EXPECT_EQ(at(0)->x, 30.0f);
    EXPECT_EQ(at(0)->heading, 0.0f);
    EXPECT_EQ(at(1)->x, 40.0f);
    EXPECT_EQ(ground()->modified, 0);
}

TEST_F(statue_test, a_moved_start_gate_reloads_where_it_was_moved)
{
    put("t/timing_gates", "startinggate:\n[100 2 100] 0\n");
    parse_timing_gates("@t/timing_gates");
    // Set after the gate has loaded, so the gate's own statue counts as no statue of the track and
    // the delete below must spare it.
    first_track_object = track_object_list.count;
    ASSERT_EQ(start_position_count, 1);
    // The gate stands 3 ft behind its start position.
    ASSERT_FLOAT_EQ(at(0)->z, 97);
    pick_statue(100, 97);
    drag(150, 120);
    editor.drag_state = 2;
    drag(160, 120); // faces -x: heading -pi/2
    delete_statue(150, 120);
    ASSERT_EQ(track_object_list.count, 1);
    ASSERT_EQ(save_timing_gates(), 1);
    // Everything loaded is cleared, so the values checked below can come only from the saved file.
    reset_track_lists();
    free_timing_gates();
    start_position_count = 0;
    parse_timing_gates("@t/timing_gates");
    ASSERT_EQ(start_position_count, 1);
    EXPECT_NEAR(start_positions[0].heading, -M_PI / 2, 1e-5);
    // The start position is saved, not the gate, and the 3 ft between them follows the heading.
    // The gate returns to (150, 120) only if the start position took part in both the move and the
    // turn.
    EXPECT_NEAR(at(0)->x, 150, 1e-4);
    EXPECT_NEAR(at(0)->z, 120, 1e-4);
    EXPECT_EQ(at(0)->y_offset, 2.0f);
}

} // namespace
