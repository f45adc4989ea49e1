// The per-tick steps of the editor view, in their fixed order.
#include "editor/editor_tick.h"

#include "editor/editor.h"
#include "editor/editor_input.h"
#include "editor/editor_panel.h"
#include "editor/editor_tools.h"
#include "editor/editor_view.h"
#include "editor/panel_actions.h"
#include "race/widget_keys.h"

// Refreshes the hover, moves the view for a held pan, and then serves a held select, so the tool
// gets a cursor point taken after the view has moved.
void update_editor()
{
    if (!editor.terrain)
        return;
    refresh_editor_hover();
    if (editor.pan_held) {
        // The ground under the pointer follows it.
        float step = world_per_pixel();
        editor.view_centre_x += (editor.pan_last_x - (float)pointer_x) * step;
        editor.view_centre_z += (editor.pan_last_y - (float)pointer_y) * step;
        editor.pan_last_x = (float)pointer_x;
        editor.pan_last_y = (float)pointer_y;
    }
    if (editor.press_state == 0)
        return;
    if (editor.press_state & press_on_widget) {
        // The held code repeats while the pointer is on the widget first pressed; it pauses when
        // the pointer slides off and resumes when it comes back.
        if ((editor.press_state & ~press_on_widget) == editor.hovered_widget)
            editor_panel_click(held_select_code);
        return;
    }
    world_point c = cursor_point();
    run_editor_tool(c.x, c.z, world_per_pixel());
}
