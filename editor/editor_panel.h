// The editor's side panel: its 39 widgets, which are also the editor's settings (they keep
// their values across track loads), the hit-test list in panel order, and where each row lies
// in the window for a window height and an editing mode.
#pragma once

#include "race/setting_records.h"

// Panel entries by index; 0..15 are the mode buttons, numbered as the modes.
enum {
    panel_submode = 16,
    panel_save,
    panel_zoom,
    panel_strength,
    panel_focus,
    panel_radius,
    panel_billboard_spacing,
    panel_billboard_height,
    panel_new_gradient,
    panel_copy_gradient,
    panel_segment_type,
    panel_granularity,
    panel_set_from_terrain,
    panel_flatten,
    panel_set_switch_point,
    panel_clear_switch_point,
    panel_tile,
    panel_snap_to_gradient,
    panel_decal_spacing,
    panel_orientation,
    panel_hide_different,
    panel_level,
    panel_dummy,
    panel_widget_count
};

extern button_widget mode_buttons[16];
extern choice_widget submode_choice;
extern button_widget save_button;
extern slider_widget zoom_slider;
extern slider_widget strength_slider;
extern slider_widget focus_slider;
extern slider_widget radius_slider;
extern slider_widget billboard_spacing_slider;
extern slider_widget billboard_height_slider;
extern button_widget new_gradient_button;
extern button_widget copy_gradient_button;
extern choice_widget segment_type_choice;
extern slider_widget granularity_slider;
extern button_widget set_from_terrain_button;
extern button_widget flatten_button;
extern button_widget set_switch_point_button;
extern button_widget clear_switch_point_button;
extern slider_widget tile_slider;
extern button_widget snap_to_gradient_button;
extern slider_widget decal_spacing_slider;
extern choice_widget orientation_choice;
extern choice_widget hide_different_choice;
extern choice_widget level_choice;
extern button_widget dummy_button;

// The rectangles of the entries in panel order, then null.
extern widget_rect* const editor_panel_list[panel_widget_count + 1];

// One panel unit is 1/64 of the window height; rows are 20 units wide, the panel 20.
constexpr float panel_units_high = 64.0f;
constexpr float panel_width = 20.0f;
constexpr float panel_row_width = 20.0f;

// The text rows between the widgets, and the Tile swatch.
enum {
    panel_text_actual_radius,
    panel_text_actual_strength,
    panel_text_billboard_texture,
    panel_text_length,
    panel_text_slope,
    panel_text_point_height,
    panel_text_switch_point,
    panel_tile_swatch,
    panel_text_cursor,
    panel_text_status,
};

// One row of the panel: a widget (entry, text -1) or a text row (entry -1), whose top-left
// corner is (x, y + 1) in panel units from the panel's top-left corner, y upwards.
struct panel_row {
    int entry;
    int text;
    float x, y;
};

// Visits the rows the mode shows, top to bottom, as the panel is drawn; the text rows that need
// a current gradient or a selected point only when there is one.
void walk_editor_panel(int mode, void (*visit)(const panel_row& row, void* context), void* context);
// Records every entry's rectangle as the panel is drawn in a window of that height in that
// mode: the rows the mode shows get theirs, the others none; the dummy covers the panel
// background.
void layout_editor_panel(int mode, int window_height);

// Timing Gate mode's text on the selected gate's entries in the lap lists: "Switch Point: Yes",
// "No" or "Mixed", or "Gate not referenced".
const char* switch_point_text();
