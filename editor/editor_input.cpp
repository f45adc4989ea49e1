// The editor's key table, its presses and releases of the select and pan keys, the panel's
// actions, and the picks of gates and billboards at the cursor point.
#include "editor/editor_input.h"

#include "editor/decal_tools.h"
#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/editor_save.h"
#include "editor/editor_tools.h"
#include "editor/editor_view.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "editor/pov_export.h"
#include "editor/statue_tools.h"
#include "presentation/projection.h"
#include "race/widget_keys.h"
#include "resources/angles.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int tab_code = 9;
constexpr int backspace_code = 8;
constexpr int delete_code = 127;
constexpr int escape_character = 27;
constexpr float zoom_key_step = 0.5f;
constexpr float view_key_share = 0.25f; // of the visible height
constexpr float copy_offset = 10.0f;    // Copy Gradient's sideways shift
constexpr float facing_heading = 3.25f; // and above: a statue turned toward the eye

// The modes whose strokes run from a line anchor.
bool line_mode(int mode)
{
    return mode <= mode_smudge || (mode >= mode_linear_paint && mode <= mode_gradient_edit) ||
        mode == mode_tilemap_edit;
}

// The modes whose press and release commit a height edit.
bool brush_commit_mode(int mode) { return mode <= mode_snap; }

float distance(float x0, float z0, float x1, float z1) { return hypotf(x1 - x0, z1 - z0); }

void clear_line_anchor() { editor.line_anchor_x = editor.line_anchor_z = -1.0f; }

bool editing_locked() { return editor.terrain && editor.terrain->edit_lock; }

void set_mode(int mode)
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

void set_key_status(int code)
{
    if (isprint(code))
        snprintf(editor.status_buffer, sizeof(editor.status_buffer), "Pressed 0x%02x ('%c')", code,
            code);
    else
        snprintf(editor.status_buffer, sizeof(editor.status_buffer), "Pressed 0x%02x", code);
    editor.status_text = editor.status_buffer;
}

// Track billboards only: the wheel-particle pool and the flaggers' billboards come before them.
bool track_billboard(int index)
{
    return index >= first_track_billboard && index < billboard_list.count;
}

// The first track billboard strictly within r of c, searching once round from the one after the
// selected billboard; -1 when none is.
int find_billboard_near(world_point c, float r)
{
    int first = first_track_billboard, n = billboard_list.count - first;
    if (n <= 0)
        return -1;
    int from = editor.selected_billboard < first            ? first
        : editor.selected_billboard >= billboard_list.count ? billboard_list.count - 1
                                                            : editor.selected_billboard;
    for (int step = 1; step <= n; step++) {
        int i = first + (from - first + step) % n;
        const billboard* b = get_billboard(i);
        if (distance(b->x, b->z, c.x, c.z) < r)
            return i;
    }
    return -1;
}

void press_billboards(world_point c)
{
    int near = find_billboard_near(c, pick_radius());
    if (near >= 0) {
        editor.selected_billboard = near;
        editor.placed_billboard = -1;
        billboard_height_slider.value = get_billboard(near)->y_offset;
        return;
    }
    int added = copy_selected_billboard(c.x, c.z);
    if (added >= 0)
        editor.placed_billboard = added;
}

void delete_billboard(world_point c)
{
    int near = editing_locked() ? -1 : find_billboard_near(c, pick_radius());
    if (near < 0)
        return;
    billboard* list = get_billboard(0);
    memmove(list + near, list + near + 1,
        sizeof(billboard) * (size_t)(billboard_list.count - near - 1));
    billboard_list.count--;
    billboard_sort_scratch.count = 2 * billboard_list.count;
    if (editor.placed_billboard == near)
        editor.placed_billboard = -1;
    else if (editor.placed_billboard > near)
        editor.placed_billboard--;
    if (editor.terrain)
        editor.terrain->modified = 1;
    editor.status_text = "Billboard deleted";
}

void press_gates(world_point c)
{
    float r = pick_radius();
    for (int k = 0; k < gate_count; k++) {
        const gate& g = gate_list[k];
        float hx, hz;
        gate_handle(&g, &hx, &hz);
        if (distance(g.position[0], g.position[2], c.x, c.z) <= r) {
            editor.drag_state = 1;
            editor.selected_gate = k;
            return;
        }
        if (distance(hx, hz, c.x, c.z) <= r) {
            editor.drag_state = 2;
            editor.selected_gate = k;
            return;
        }
    }
    editor.drag_state = 0;
    editor.selected_gate = -1;
    for (int k = 0; k < gate_count; k++) {
        const gate& g = gate_list[k];
        float ahead =
            (g.position[0] - c.x) * g.direction[0] + (g.position[2] - c.z) * g.direction[2];
        if (distance(g.position[0], g.position[2], c.x, c.z) < g.radius && ahead < 0) {
            editor.selected_gate = k;
            return;
        }
    }
}

void press_gradient_placement(world_point c)
{
    const gradient* g = current_gradient_record();
    if (!g)
        return;
    float r = pick_radius();
    if (distance(g->x0, g->z0, c.x, c.z) <= r) {
        editor.drag_state = 1;
    } else if (distance(g->x1, g->z1, c.x, c.z) <= r) {
        editor.drag_state = 2;
    } else {
        editor.drag_state = 0;
        pick_gradient_end(c.x, c.z);
    }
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
        if (line_mode(editor.mode))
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
            decal kept = decals[current];
            transform_selected_decals(kept, kept, code == '{' ? 0.9375f : 1.0666667f);
        }
        return 1;
    }
    return 0;
}

// The key table, with the pointer off the panel: 1 when the key is one of the editor's.
int table_key(int code)
{
    float step = editor.terrain
        ? editor.terrain->world_size * exp2f(-(float)zoom_slider.value) * view_key_share
        : 0.0f;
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
        if (line_mode(mode)) {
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
        static const int digit_modes[] = {mode_smooth, mode_snap, mode_linear_paint,
            mode_linear_add, mode_radial_paint, mode_radial_add, mode_gradient_placement,
            mode_gradient_edit, mode_timing_gate};
        set_mode(digit_modes[code - '1']);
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

void copy_gradient()
{
    gradient* g = current_gradient_record();
    if (!g) {
        editor.status_text = "No gradient selected";
        return;
    }
    gradient from = *g; // the list may move when it grows
    float length = gradient_length(&from);
    float sx = 0, sz = 0;
    // A gradient without length has no side to copy it to: the copy lies on it.
    if (length > 0 && std::isfinite(length)) {
        sx = (from.z1 - from.z0) / length * copy_offset;
        sz = -(from.x1 - from.x0) / length * copy_offset;
    }
    if (!add_gradient(from.x0 + sx, from.z0 + sz, from.x1 + sx, from.z1 + sz))
        return;
    gradient* copy = current_gradient_record();
    for (int k = 0; k < profile_point_count(&from); k++)
        append_profile_point(copy, profile_points(&from)[k].distance,
            profile_points(&from)[k].height, segment_types(&from)[k]);
    editor.selected_point = -1;
}

// Every lap entry equal to from becomes to.
void replace_lap_entries(int from, int to)
{
    int n = first_lap_entries + normal_lap_entries;
    for (int i = 0; i < n; i++) {
        if (gate_sequence[i] == from) {
            gate_sequence[i] = to;
            editor.terrain->modified = 1;
        }
    }
}

// 1 when each lap keeps an entry that ends a segment once gate's entries no longer do.
bool laps_keep_a_switch_point(int gate_index)
{
    int parts[2][2] = {
        {0, first_lap_entries}, {first_lap_entries, first_lap_entries + normal_lap_entries}};
    for (auto& part : parts) {
        bool kept = false;
        for (int i = part[0]; i < part[1]; i++)
            kept = kept || (gate_sequence[i] < gate_no_segment && gate_sequence[i] != gate_index);
        if (!kept)
            return false;
    }
    return true;
}

void set_switch_point(int on)
{
    if (editing_locked()) {
        editor.status_text = "Refused: the track is locked";
        return;
    }
    int g = editor.selected_gate;
    if (!gate_sequence)
        return;
    if (on) {
        replace_lap_entries(g + gate_no_segment, g);
        return;
    }
    // The track loader drops a course with a lap of no segment end, so such a save would lose
    // the track's timing.
    if (!laps_keep_a_switch_point(g)) {
        editor.status_text = "Refused: every lap needs a switch point";
        return;
    }
    replace_lap_entries(g, g + gate_no_segment);
}

void snap_statue_to_gradient()
{
    const gradient* g = current_gradient_record();
    int s = editor.selected_statue;
    if (editing_locked() || !g || s < 0 || s >= track_object_list.count)
        return;
    track_object* statue = get_track_object(s);
    float dx = statue->x - g->x0, dz = statue->z - g->z0;
    float d = hypotf(dx, dz);
    float ax = g->x1 - g->x0, az = g->z1 - g->z0;
    float axis2 = ax * ax + az * az;
    // Neither a circle about the first end nor an axis to project on: the statue stays.
    if (!(d > 0) || !(axis2 > 0) || !std::isfinite(d) || !std::isfinite(axis2))
        return;
    float radius = 0, error = d;
    for (int k = 0; k < profile_point_count(g); k++) {
        float e = fabsf(profile_points(g)[k].distance - d);
        if (e < error) {
            error = e;
            radius = profile_points(g)[k].distance;
        }
    }
    float t = (dx * ax + dz * az) / axis2;
    float px = ax * t, pz = az * t;
    float p = hypotf(dx - px, dz - pz);
    float heading;
    if (p >= fabsf(radius - d)) {
        heading = atan2f(-dz, dx);
        statue->x = g->x0 + dx * radius / d;
        statue->z = g->z0 + dz * radius / d;
    } else {
        heading = atan2f(-px, -pz);
        statue->x = g->x0 + px;
        statue->z = g->z0 + pz;
    }
    heading = wrap_editor_heading(heading);
    if (statue->heading <= -two_pi)
        statue->heading = heading - 2 * two_pi; // stays upright
    else if (statue->heading < facing_heading)
        statue->heading = heading;
    drop_to_ground(statue);
    follow_start_gate(s);
    rebuild_object_grid();
    if (editor.terrain)
        editor.terrain->modified = 1;
}

void set_billboard_height()
{
    int b = editor.selected_billboard;
    if (!track_billboard(b))
        return;
    billboard* board = get_billboard(b);
    // Locked, the slider keeps showing where the billboard stays.
    if (editing_locked()) {
        billboard_height_slider.value = board->y_offset;
        return;
    }
    board->y_offset = (float)billboard_height_slider.value;
    board->y = terrain_height_at(editor.terrain, board->x, board->z) + board->y_offset;
}

void set_segment_type()
{
    gradient* g = current_gradient_record();
    int k = editor.selected_point;
    if (g && k >= 0 && k < profile_point_count(g))
        segment_types(g)[k] = (unsigned char)segment_type_choice.current;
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

void gate_handle(const gate* g, float* x, float* z)
{
    float dx = g->direction[0], dz = g->direction[2];
    float length = hypotf(dx, dz);
    *x = g->position[0];
    *z = g->position[2];
    if (length > 0 && std::isfinite(length)) {
        *x += dx / length * g->radius;
        *z += dz / length * g->radius;
    }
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
        return pressed ? table_key(code) : 0;
    if (pressed)
        editor_panel_click(code);
    return 1;
}

void editor_panel_click(int code)
{
    int w = editor.hovered_widget;
    if (w >= 0 && w < mode_count) {
        if (button_key_pressed(&mode_buttons[w], code))
            set_mode(w);
        return;
    }
    switch (w) {
    case panel_submode:
        choice_key_pressed(&submode_choice, code);
        break;
    case panel_save:
        if (button_key_pressed(&save_button, code))
            save_edited_track();
        break;
    case panel_zoom:
    case panel_strength:
    case panel_focus:
    case panel_radius:
    case panel_billboard_spacing:
    case panel_granularity:
    case panel_tile:
    case panel_decal_spacing: {
        static slider_widget* const sliders[] = {&zoom_slider, &strength_slider, &focus_slider,
            &radius_slider, &billboard_spacing_slider};
        slider_widget* slider = w == panel_granularity ? &granularity_slider
            : w == panel_tile                          ? &tile_slider
            : w == panel_decal_spacing                 ? &decal_spacing_slider
                                                       : sliders[w - panel_zoom];
        slider_key_pressed(slider, code);
        break;
    }
    case panel_billboard_height:
        slider_key_pressed(&billboard_height_slider, code);
        set_billboard_height();
        break;
    case panel_new_gradient:
        if (button_key_pressed(&new_gradient_button, code)) {
            world_point c = screen_to_world((float)(window_width / 2), (float)(window_height / 2));
            new_gradient(c.x, c.z);
        }
        break;
    case panel_copy_gradient:
        if (button_key_pressed(&copy_gradient_button, code))
            copy_gradient();
        break;
    case panel_segment_type:
        choice_key_pressed(&segment_type_choice, code);
        set_segment_type();
        break;
    case panel_set_from_terrain:
        if (button_key_pressed(&set_from_terrain_button, code))
            set_gradient_from_terrain();
        break;
    case panel_flatten:
        if (button_key_pressed(&flatten_button, code))
            flatten_gradient();
        break;
    case panel_set_switch_point:
        if (button_key_pressed(&set_switch_point_button, code))
            set_switch_point(1);
        break;
    case panel_clear_switch_point:
        if (button_key_pressed(&clear_switch_point_button, code))
            set_switch_point(0);
        break;
    case panel_snap_to_gradient:
        if (button_key_pressed(&snap_to_gradient_button, code))
            snap_statue_to_gradient();
        break;
    case panel_orientation:
        choice_key_pressed(&orientation_choice, code);
        break;
    case panel_hide_different:
        choice_key_pressed(&hide_different_choice, code);
        break;
    case panel_level:
        choice_key_pressed(&level_choice, code);
        break;
    }
}
