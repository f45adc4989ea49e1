// The key table; see editor_keys.h.
#include "editor/editor_keys.h"

#include "editor/decal_tools.h"
#include "editor/editor.h"
#include "editor/editor_modes.h"
#include "editor/editor_panel.h"
#include "editor/editor_save.h"
#include "editor/editor_view.h"
#include "editor/gradient_editing.h"
#include "editor/map_picks.h"
#include "editor/pov_export.h"
#include "editor/statue_tools.h"
#include "race/widget_keys.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

// Turns a pressed key into an editor action by trying groups in a fixed order: the view keys, the
// keys shared by the modes, the digits, then the current mode's own. The first match ends the
// search, so a mode's own key needs a code that the earlier groups leave free. The mode keys act
// at the cursor's point in the world. A result of 1 means that the key belongs to the table, even
// when it changed nothing.
constexpr int backspace_code = 8;
constexpr int delete_code = 127;
constexpr float zoom_key_step = 0.5f;
constexpr float view_key_share = 0.25f; // of the visible height

int statue_key(int code)
{
    world_point c = cursor_point();
    if (code == delete_code || code == 'x')
        delete_statue(c.x, c.z);
    else if (code == 'd')
        copy_statue(c.x, c.z);
    else
        return 0;
    return 1;
}

// Lower-case 'x' and 'm' pass a reach of 0, their capitals the brush radius.
int decal_key(int code)
{
    world_point c = cursor_point();
    const decal* decals = static_cast<const decal*>(editor.terrain->decals.items);
    int current = editor.current_decal;
    switch (code) {
    case delete_code:
    case 'x':
        delete_decals(c.x, c.z, 0);
        return 1;
    case 'X':
        delete_decals(c.x, c.z, brush_radius());
        return 1;
    case 'd':
        place_decal(c.x, c.z, 1);
        return 1;
    case 'm':
        select_decals(c.x, c.z, 1, 0);
        return 1;
    case 'M':
        select_decals(c.x, c.z, 0, brush_radius());
        return 1;
    case '{':
    case '}':
        if (decals && current >= 0 && current < editor.terrain->decals.count) {
            // Copied first, so that the arguments don't point into the list being transformed. The
            // factors are 15/16 and 16/15, so '{' then '}' multiply to 1 but for rounding.
            decal kept = decals[current];
            transform_selected_decals(kept, kept, code == '{' ? 0.9375f : 1.0666667f);
        }
        return 1;
    }
    return 0;
}

} // namespace

int editor_table_key(int code)
{
    // A quarter of the visible height: a world of 2048 at zoom 1 shows 1024, so a press moves the
    // view by 256.
    float step = editor.terrain
        ? editor.terrain->world_size * exp2f(-(float)zoom_slider.value) * view_key_share
        : 0.0f;
    // The menu keys are looked up at run time, so they can't be case labels, and they win over a
    // letter with the same code.
    if (code == menu_keys[menu_left] || code == menu_keys[menu_right]) {
        editor.view_centre_x += code == menu_keys[menu_left] ? -step : step;
        return 1;
    }
    if (code == menu_keys[menu_up] || code == menu_keys[menu_down]) {
        editor.view_centre_z += code == menu_keys[menu_up] ? -step : step;
        return 1;
    }
    int mode = editor.mode;
    switch (code) {
    case backspace_code:
        undo_height_edit();
        return 1;
    case '-': {
        double zoom = zoom_slider.value - zoom_key_step;
        zoom_slider.value = zoom > zoom_slider.min ? zoom : zoom_slider.min;
        return 1;
    }
    case '=':
        zoom_slider.value += zoom_key_step; // the keys zoom in past the slider's end
        return 1;
    case '[':
    case ']': {
        double s =
            strength_slider.value + (code == '[' ? -strength_slider.step : strength_slider.step);
        strength_slider.value = s < strength_slider.min ? strength_slider.min
            : s > strength_slider.max                   ? strength_slider.max
                                                        : s;
        return 1;
    }
    case 'f':
        flatten_gradient();
        return 1;
    case 'i':
        if (mode == mode_statues)
            interpolate_statues();
        return 1;
    case 'l':
        if (is_line_mode(mode)) {
            // A negative x stands for no anchor, so 'l' sets the anchor at the cursor and a second
            // 'l' drops it.
            if (editor.line_anchor_x >= 0) {
                clear_line_anchor();
            } else {
                world_point c = cursor_point();
                editor.line_anchor_x = c.x;
                editor.line_anchor_z = c.z;
            }
        }
        return 1;
    case 'p':
        editor.status_text = export_track_pov() ? "Pov!" : "Pov failed!";
        return 1;
    case 's':
        save_edited_track();
        return 1;
    case 'u':
        commit_height_edit();
        return 1;
    }
    if (code >= '1' && code <= '9') {
        // Indexed from '1', in an order of its own: '3' takes index 2, linear paint. Raise, lower
        // and smudge are among the modes without a digit.
        static const int digit_modes[] = {mode_smooth, mode_snap, mode_linear_paint,
            mode_linear_add, mode_radial_paint, mode_radial_add, mode_gradient_placement,
            mode_gradient_edit, mode_timing_gate};
        set_editor_mode(digit_modes[code - '1']);
        return 1;
    }
    if (mode == mode_billboards && (code == delete_code || code == 'x')) {
        delete_billboard(cursor_point());
        return 1;
    }
    if (mode == mode_statues)
        return statue_key(code);
    if (mode == mode_decals)
        return decal_key(code);
    return 0;
}
