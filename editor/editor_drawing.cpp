// One frame of the editor view in its fixed order: ground textures for the cursor, the map
// projection, terrain, light, objects, the mode's marks, then the panel.
#include "editor/editor_drawing.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/editor_view.h"
#include "editor/gradients.h"
#include "editor/map_marks.h"
#include "platform/gl_caps.h"
#include "presentation/projection.h"
#include "presentation/widget_drawing.h"
#include "resources/shader_programs.h"
#include "resources/texture_cache.h"
#include "resources/track_lighting.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_object_drawing.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace {

constexpr int ground_updates_per_frame = 8;
constexpr int coarse_ground_level = 6; // the block textures only
constexpr float panel_shade_width = 21.0f;
constexpr float panel_fade_width = 0.25f;
constexpr float tile_swatch_size = 4.0f;
constexpr float choice_split = 0.5f;
const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The half extents of the view at distance 1 that the frame's projection left.
struct half_extents {
    float width, height;
};

half_extents view_extents() { return {view_half_width, view_half_height}; }

void set_map_transform(half_extents view)
{
    const terrain_data* t = editor.terrain;
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, -1, 0);
    float s = 2 * exp2f((float)zoom_slider.value) * view.height / t->world_size;
    glScalef(s, s, s);
    glTranslatef(-editor.view_centre_x, 0, -editor.view_centre_z);
}

void draw_ground()
{
    int level = ground_ring_level;
    if (editor.mode != mode_decals)
        ground_ring_level = coarse_ground_level;
    glColor4f(1, 1, 1, 1);
    draw_terrain(editor.terrain);
    ground_ring_level = level;
    use_shader_program(program_fixed);
}

void set_light()
{
    const track_lighting_state& l = track_lighting;
    const float position[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
    const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
    const float sun[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
    const float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
    glLightfv(GL_LIGHT0, GL_SPECULAR, sun);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_LIGHT0);
}

void draw_objects()
{
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.75f);
    draw_statue_overlay();
    const float eye[3] = {0, 1000, 0};
    draw_track_objects(eye);
    use_shader_program(program_fixed);
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_ALWAYS);
}

void draw_mode_marks(world_point c)
{
    int mode = editor.mode;
    auto all_gradients = [] {
        for (int i = 0; i < editor.gradients.count; i++)
            draw_gradient_overlay(i);
    };
    switch (mode) {
    case mode_raise:
    case mode_lower:
    case mode_smooth:
    case mode_smudge:
    case mode_tilemap_edit:
        draw_brush_area(c);
        break;
    case mode_snap:
        draw_snap_cell(c);
        break;
    case mode_linear_paint:
    case mode_linear_add:
    case mode_radial_paint:
    case mode_radial_add:
        all_gradients();
        draw_brush_area(c);
        break;
    case mode_gradient_placement:
        all_gradients();
        break;
    case mode_gradient_edit:
        if (current_gradient_record()) {
            all_gradients();
            draw_profile_graph();
        }
        break;
    case mode_timing_gate:
        draw_gate_marks();
        break;
    case mode_billboards:
        draw_billboard_marks();
        break;
    case mode_statues:
        draw_statue_marks();
        break;
    case mode_decals:
        draw_decal_overlay(c);
        break;
    }
}

struct panel_drawing {
    world_point cursor;
    float scale; // pixels per panel unit
    char text[256];
};

const char* billboard_texture_text()
{
    int s = editor.selected_billboard;
    // The name the record keeps: a texture's GL name says nothing without a window.
    if (s < first_track_billboard || s >= billboard_list.count || !get_billboard(s)->texture_name)
        return "[none]";
    return get_billboard(s)->texture_name;
}

const char* row_text(int text, panel_drawing* d)
{
    char* out = d->text;
    size_t size = sizeof(d->text);
    const gradient* g = current_gradient_record();
    float wpp = world_per_pixel(), radius = (float)radius_slider.value;
    switch (text) {
    case panel_text_actual_radius:
        snprintf(out, size, "Actual Radius: %.2f (%.2f)", radius * wpp,
            radius * (float)focus_slider.value * wpp);
        break;
    case panel_text_actual_strength:
        snprintf(out, size, "Actual Strength: %.3f", exp2f((float)strength_slider.value));
        break;
    case panel_text_billboard_texture:
        return billboard_texture_text();
    case panel_text_length:
        snprintf(out, size, "Length: %.2f", gradient_length(g));
        break;
    case panel_text_slope: {
        int k = editor.selected_point;
        // A Line point shows the slope of the segment it starts.
        int at = segment_types(g)[k] == segment_curve ? k : k + 1;
        snprintf(out, size, "Slope: %.3f", gradient_slope_at(g, at));
        break;
    }
    case panel_text_point_height:
        snprintf(out, size, "Height: %.2f", profile_points(g)[editor.selected_point].height);
        break;
    case panel_text_switch_point:
        return switch_point_text();
    case panel_text_cursor:
        snprintf(out, size, "%.2f %.2f %.2f", d->cursor.x,
            terrain_height_at(editor.terrain, d->cursor.x, d->cursor.z), d->cursor.z);
        break;
    case panel_text_status:
        return editor.status_text ? editor.status_text : "";
    }
    return out;
}

// The Software ground back end keeps the tile's picture but no texture of it: the swatch then
// takes the picture's texture from the texture cache.
unsigned int tile_swatch_texture(const terrain_data* t, int tile)
{
    if (tile >= t->tile_type_count)
        return 0;
    if (t->tile_textures[tile])
        return t->tile_textures[tile];
    const char* name = t->tile_texture_names[tile];
    return name && t->tile_pixels[tile] ? load_texture(name) : 0;
}

void draw_tile_swatch()
{
    int tile = (int)tile_slider.value;
    tile = tile < 0 ? 0 : tile > max_tile_types - 1 ? max_tile_types - 1 : tile;
    unsigned int texture = tile_swatch_texture(editor.terrain, tile);
    if (!texture)
        return; // a white square would pass for a picture
    glPushMatrix();
    glScalef(tile_swatch_size, tile_swatch_size, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

bool focused(int entry)
{
    return entry == editor.hovered_widget || (entry < mode_count && entry == editor.mode);
}

void draw_panel_widget(int entry, const menu_pen* pen)
{
    int focus = focused(entry);
    if (entry < mode_count) {
        draw_button_widget(&mode_buttons[entry], focus, pen, panel_row_width, 0);
        return;
    }
    button_widget* buttons[panel_widget_count] = {};
    choice_widget* choices[panel_widget_count] = {};
    slider_widget* sliders[panel_widget_count] = {};
    buttons[panel_save] = &save_button;
    buttons[panel_new_gradient] = &new_gradient_button;
    buttons[panel_copy_gradient] = &copy_gradient_button;
    buttons[panel_set_from_terrain] = &set_from_terrain_button;
    buttons[panel_flatten] = &flatten_button;
    buttons[panel_set_switch_point] = &set_switch_point_button;
    buttons[panel_clear_switch_point] = &clear_switch_point_button;
    buttons[panel_snap_to_gradient] = &snap_to_gradient_button;
    choices[panel_submode] = &submode_choice;
    choices[panel_segment_type] = &segment_type_choice;
    choices[panel_orientation] = &orientation_choice;
    choices[panel_hide_different] = &hide_different_choice;
    choices[panel_level] = &level_choice;
    sliders[panel_zoom] = &zoom_slider;
    sliders[panel_strength] = &strength_slider;
    sliders[panel_focus] = &focus_slider;
    sliders[panel_radius] = &radius_slider;
    sliders[panel_billboard_spacing] = &billboard_spacing_slider;
    sliders[panel_billboard_height] = &billboard_height_slider;
    sliders[panel_granularity] = &granularity_slider;
    sliders[panel_tile] = &tile_slider;
    sliders[panel_decal_spacing] = &decal_spacing_slider;
    if (buttons[entry])
        draw_button_widget(buttons[entry], focus, pen, panel_row_width, 0);
    else if (choices[entry])
        draw_choice_widget(choices[entry], focus, pen, panel_row_width, 0, choice_split);
    else if (sliders[entry])
        draw_slider_widget(sliders[entry], focus, pen, panel_row_width, 0, choice_split);
}

void draw_panel_row(const panel_row& row, void* context)
{
    panel_drawing* d = static_cast<panel_drawing*>(context);
    menu_pen pen = {row.x, row.y, d->scale, -d->scale};
    glPushMatrix();
    glTranslatef(row.x, row.y, 0);
    if (row.entry >= 0)
        draw_panel_widget(row.entry, &pen);
    else if (row.text == panel_tile_swatch)
        draw_tile_swatch();
    else
        draw_framed_text(
            row_text(row.text, d), &label_colours.text, &label_colours.box, panel_row_width, 0);
    glPopMatrix();
}

void draw_panel_background()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(0, 0);
    glVertex2f(0, -panel_units_high);
    glVertex2f(panel_shade_width, -panel_units_high);
    glVertex2f(panel_shade_width, 0);
    glVertex2f(panel_shade_width, 0);
    glVertex2f(panel_shade_width, -panel_units_high);
    glColor4f(0, 0, 0, 0);
    glVertex2f(panel_shade_width + panel_fade_width, -panel_units_high);
    glVertex2f(panel_shade_width + panel_fade_width, 0);
    glEnd();
    glDisable(GL_BLEND);
}

void draw_panel(half_extents view, world_point c)
{
    glLoadIdentity();
    glTranslatef(-view.width, view.height, -1);
    float s = 2 * view.height / panel_units_high;
    glScalef(s, s, s);
    layout_editor_panel(editor.mode, window_height);
    draw_panel_background();
    panel_drawing d = {c, (float)window_height / panel_units_high, {}};
    walk_editor_panel(editor.mode, draw_panel_row, &d);
}

} // namespace

void draw_editor()
{
    terrain_data* t = editor.terrain;
    if (!t)
        return;
    world_point c = cursor_point();
    t->eye_position[0] = c.x;
    t->eye_position[1] = 0;
    t->eye_position[2] = c.z;
    t->view_direction[0] = t->view_direction[1] = t->view_direction[2] = 0;
    for (int i = 0; i < ground_updates_per_frame; i++)
        update_ground_textures(t);

    half_extents view = view_extents();
    glViewport(0, 0, window_width, window_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-view.width, view.width, -view.height, view.height, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (gl_caps.has_fragment_shader)
        set_env_matrix(identity3);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    set_map_transform(view);
    draw_ground();
    set_light();
    draw_objects();
    draw_mode_marks(c);
    draw_panel(view, c);
}
