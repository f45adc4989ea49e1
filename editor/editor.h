// The track editor's state and its life with a loaded track: set up after the track loads and
// released before it is freed, only when the program runs with --editor. The editor works on
// the live terrain and track lists in place; this record is the editor's own.
#pragma once

#include "editor/undo_ring.h"
#include "platform/growable_array.h"
#include "resources/short_random.h"

struct zepl_display;
struct terrain_data;
struct gradient;

// Editing modes, numbered as the panel's mode buttons.
enum {
    mode_raise,
    mode_lower,
    mode_smooth,
    mode_smudge,
    mode_snap,
    mode_linear_paint,
    mode_linear_add,
    mode_radial_paint,
    mode_radial_add,
    mode_gradient_placement,
    mode_gradient_edit,
    mode_timing_gate,
    mode_billboards,
    mode_statues,
    mode_tilemap_edit,
    mode_decals,
    mode_count
};

// press_state while the select key went down on a panel widget: this OR the widget index.
constexpr int press_on_widget = 0x10000;
constexpr int status_buffer_size = 256;

struct editor_state {
    terrain_data* terrain;
    float* height_copy; // dim x dim heights as they were at the last commit
    int edit_pending;   // a height tool changed something since the last commit
    float view_centre_x, view_centre_z;
    int press_state; // 0 nothing held, 1 a tool runs, press_on_widget | widget held
    int pan_held;
    int tool_ticks; // ticks since the select press
    float pan_last_x, pan_last_y;
    float line_anchor_x, line_anchor_z; // -1 when no stroke segment is anchored
    int mode;
    int selected_gate; // -1 none
    int drag_state;    // 0 nothing, 1 first handle, 2 second handle
    float smudge_x, smudge_z;
    growable_array gradients; // of gradient
    int selected_point;       // profile point of the current gradient, -1 none
    int current_gradient;     // -1 none
    int selected_billboard;
    int placed_billboard; // -1 none
    int selected_statue;
    int current_decal;
    growable_array decal_selection; // of int
    editor_undo_ring undo;
    const char* status_text;
    char status_buffer[status_buffer_size];
    int hovered_widget; // -1 none
    int last_mouse_x, last_mouse_y;
};

// The one editor; its arrays are null while no track is set up for editing.
extern editor_state editor;
// The editor's own random source (random decal angles, tile variants); tests seed it.
extern short_random editor_random;

void init_editor(zepl_display* display, terrain_data* terrain);
// Releases everything init_editor took; safe without a set-up and when repeated.
void free_editor();

// The current gradient, or null when current_gradient is not a valid index.
gradient* current_gradient_record();
// The size of the map's marks, a hundredth of the visible height and at least 1 world unit,
// and the reach of a press on a mark (the marks' ring radius).
float marker_unit();
float pick_radius();
