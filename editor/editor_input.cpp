// The editor's events: the select and pan keys' presses and releases, the hover over the panel,
// and every other key to the panel or the key table.
#include "editor/editor_input.h"

#include "editor/decal_tools.h"
#include "editor/editor.h"
#include "editor/editor_keys.h"
#include "editor/editor_modes.h"
#include "editor/editor_panel.h"
#include "editor/editor_view.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "editor/map_picks.h"
#include "editor/panel_actions.h"
#include "editor/statue_tools.h"
#include "race/widget_keys.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr int tab_code = 9;
constexpr int escape_character = 27;

// The modes whose press and release commit a height edit.
bool brush_commit_mode(int mode) { return mode <= mode_snap; }

void set_key_status(int code)
{
    if (isprint(code))
        snprintf(editor.status_buffer, sizeof(editor.status_buffer), "Pressed 0x%02x ('%c')", code,
            code);
    else
        snprintf(editor.status_buffer, sizeof(editor.status_buffer), "Pressed 0x%02x", code);
    editor.status_text = editor.status_buffer;
}

// 0 when the press went to a panel widget.
int press_select()
{
    editor.tool_ticks = 0;
    if (editor.hovered_widget >= 0) {
        editor.press_state = press_on_widget | editor.hovered_widget;
        editor_panel_click(menu_keys[menu_cursor_left]);
        return 0;
    }
    editor.press_state = 1;
    world_point c = cursor_point();
    switch (editor.mode) {
    case mode_smudge:
        editor.smudge_x = c.x;
        editor.smudge_z = c.z;
        commit_height_edit();
        break;
    case mode_raise:
    case mode_lower:
    case mode_smooth:
    case mode_snap:
        commit_height_edit();
        break;
    case mode_gradient_placement:
        press_gradient_placement(c);
        break;
    case mode_gradient_edit:
        edit_gradient_point(c.x, c.z);
        break;
    case mode_timing_gate:
        press_gates(c);
        break;
    case mode_billboards:
        press_billboards(c);
        break;
    case mode_statues:
        pick_statue(c.x, c.z);
        break;
    case mode_decals:
        press_decal_tool(c.x, c.z);
        break;
    }
    return 1;
}

void release_select()
{
    if (editor.press_state == 1) {
        if (is_line_mode(editor.mode))
            clear_line_anchor();
        if (brush_commit_mode(editor.mode))
            commit_height_edit();
        const gradient* g = current_gradient_record();
        if (editor.mode == mode_gradient_placement && editor.drag_state != 0 && g &&
            is_flat_profile(g))
            flatten_gradient();
    }
    editor.press_state = 0;
}

} // namespace

void refresh_editor_hover()
{
    if (pointer_x == editor.last_mouse_x && pointer_y == editor.last_mouse_y)
        return;
    editor.last_mouse_x = pointer_x;
    editor.last_mouse_y = pointer_y;
    editor.hovered_widget = find_widget_under_mouse(editor_panel_list);
}

void end_editor_press()
{
    release_select();
    editor.drag_state = 0;
    editor.pan_held = 0;
    clear_line_anchor();
}

int editor_key_event(int code, int pressed)
{
    // The Esc key's character follows the press that opened or closed a menu: a menu key, none
    // of the editor's, so the status line keeps what the editor last said.
    if (code == tab_code || code == escape_character || !editor.terrain)
        return 0;
    if (pressed && code >= 0 && code < 256)
        set_key_status(code);
    refresh_editor_hover();
    if (code == menu_keys[menu_cursor_left]) {
        if (!pressed) {
            release_select();
            return 1;
        }
        return press_select();
    }
    if (code == menu_keys[menu_cursor_right]) {
        editor.pan_held = pressed;
        if (pressed) {
            editor.pan_last_x = (float)pointer_x;
            editor.pan_last_y = (float)pointer_y;
        }
        return 1;
    }
    if (editor.hovered_widget < 0)
        return pressed ? editor_table_key(code) : 0;
    if (pressed)
        editor_panel_click(code);
    return 1;
}
