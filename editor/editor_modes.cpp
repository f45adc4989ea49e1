// The editing mode, the line anchor and the edit lock; see editor_modes.h.
#include "editor/editor_modes.h"

#include "editor/editor.h"
#include "terrain/terrain_data.h"

void set_editor_mode(int mode)
{
    if (mode == editor.mode)
        return;
    commit_height_edit();
    // A tool held across the change would act on the new mode's selections with the old grab.
    if (editor.press_state == 1) {
        editor.press_state = 0;
        editor.drag_state = 0;
    }
    editor.mode = mode;
}

bool is_line_mode(int mode)
{
    return mode <= mode_smudge || (mode >= mode_linear_paint && mode <= mode_gradient_edit) ||
        mode == mode_tilemap_edit;
}

void clear_line_anchor() { editor.line_anchor_x = editor.line_anchor_z = -1.0f; }

bool editing_locked() { return editor.terrain && editor.terrain->edit_lock; }
