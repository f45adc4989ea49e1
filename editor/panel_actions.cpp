// The panel's widgets and what their buttons do; see panel_actions.h.
#include "editor/panel_actions.h"

#include "editor/editor.h"
#include "editor/editor_modes.h"
#include "editor/editor_panel.h"
#include "editor/editor_save.h"
#include "editor/editor_view.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "editor/map_picks.h"
#include "editor/statue_tools.h"
#include "presentation/projection.h"
#include "race/widget_keys.h"
#include "resources/angles.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cmath>

namespace {

// Routes a control code to the widget under the cursor and carries out what the widget stands for.
// editor_panel_click lets the widget handle the code first; a button's action runs only if its
// press is reported, while the height slider and the segment type choice are applied after every
// code. The actions work on the shared editor state: the current gradient and the selected gate,
// statue, billboard or profile point. Several refuse or do nothing under the edit lock, and some
// report the reason through status_text.
constexpr float copy_offset = 10.0f;    // Copy Gradient's sideways shift
constexpr float facing_heading = 3.25f; // and above: a statue turned toward the eye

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
        // The shift is the unit axis turned a quarter turn: an axis from (0, 0) to (0, 20) moves
        // the copy by (10, 0), one from (0, 0) to (20, 0) by (0, -10).
        sx = (from.z1 - from.z0) / length * copy_offset;
        sz = -(from.x1 - from.x0) / length * copy_offset;
    }
    if (!add_gradient(from.x0 + sx, from.z0 + sz, from.x1 + sx, from.z1 + sz))
        return;
    // Relies on add_gradient having made the new gradient the current one. The points are then
    // appended in their old order, each with its segment type.
    gradient* copy = current_gradient_record();
    for (int k = 0; k < profile_point_count(&from); k++)
        append_profile_point(copy, profile_points(&from)[k].distance,
            profile_points(&from)[k].height, segment_types(&from)[k]);
    editor.selected_point = -1;
}

// Every lap entry equal to from becomes to.
void replace_lap_entries(int from, int to)
{
    // gate_sequence holds the first lap's entries followed by the normal lap's, so one loop covers
    // both.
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
        // A lap without entries never sets kept, so it makes the answer false as well.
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
        // A lap entry is g where gate g ends a segment and g + gate_no_segment where it doesn't,
        // so switching on or off rewrites the value and leaves the lap's order alone.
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
    // Radius 0 with error d makes the first end itself a candidate; a profile point wins only if
    // its distance is closer to d than 0 is. On a tie the earlier one stays.
    float radius = 0, error = d;
    for (int k = 0; k < profile_point_count(g); k++) {
        float e = fabsf(profile_points(g)[k].distance - d);
        if (e < error) {
            error = e;
            radius = profile_points(g)[k].distance;
        }
    }
    // t isn't limited to 0..1, so the statue can land on the extension of the axis past either
    // end.
    float t = (dx * ax + dz * az) / axis2;
    float px = ax * t, pz = az * t;
    float p = hypotf(dx - px, dz - pz);
    float heading;
    // The shorter move wins, a tie going to the circle. With an axis from (0, 0) to (100, 0), a
    // profile point at 50 and the statue at (48, 10), d is about 49.03: the circle is 0.97 away
    // and the axis 10, so the statue moves to about (48.95, 10.20).
    if (p >= fabsf(radius - d)) {
        heading = atan2f(-dz, dx);
        statue->x = g->x0 + dx * radius / d;
        statue->z = g->z0 + dz * radius / d;
    } else {
        // For the same vector this heading is a quarter turn from the circle's, so the statue is
        // turned along the axis here and across the radius there.
        heading = atan2f(-px, -pz);
        statue->x = g->x0 + px;
        statue->z = g->z0 + pz;
    }
    heading = wrap_editor_heading(heading);
    // The heading's range also tells the kind of statue. Taking off two full turns keeps the
    // direction but leaves the value in the upright range; at facing_heading and above nothing is
    // written, so the statue goes on turning toward the eye.
    if (statue->heading <= -two_pi)
        statue->heading = heading - 2 * two_pi; // stays upright
    else if (statue->heading < facing_heading)
        statue->heading = heading;
    // The ground height and the grid depend on the statue's position, so these calls come after x
    // and z are written.
    drop_to_ground(statue);
    follow_start_gate(s);
    rebuild_object_grid();
    if (editor.terrain)
        editor.terrain->modified = 1;
}

void set_billboard_height()
{
    int b = editor.selected_billboard;
    if (!is_track_billboard(b))
        return;
    billboard* board = get_billboard(b);
    // Locked, the slider keeps showing where the billboard stays.
    if (editing_locked()) {
        billboard_height_slider.value = board->y_offset;
        return;
    }
    board->y_offset = (float)billboard_height_slider.value;
    // y is absolute, so it has to be worked out again from the ground whenever the offset changes.
    board->y = terrain_height_at(editor.terrain, board->x, board->z) + board->y_offset;
}

void set_segment_type()
{
    gradient* g = current_gradient_record();
    int k = editor.selected_point;
    // selected_point can be -1, and is checked against the current gradient's own point count
    // before it is used as an index.
    if (g && k >= 0 && k < profile_point_count(g))
        segment_types(g)[k] = (unsigned char)segment_type_choice.current;
}

} // namespace

void editor_panel_click(int code)
{
    int w = editor.hovered_widget;
    // Widget codes 0 to mode_count - 1 are the mode buttons, and the code doubles as the mode
    // number.
    if (w >= 0 && w < mode_count) {
        if (button_key_pressed(&mode_buttons[w], code))
            set_editor_mode(w);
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
        // Indexed by w - panel_zoom, so these five widget codes must stay consecutive and in this
        // order. The other three sliders are picked by name before the index is used.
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
        // Runs after the slider has taken the key, so it reads the new value, or puts the
        // billboard's own back under the lock.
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
