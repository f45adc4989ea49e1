// The editor's state and its set-up and release with each track load.
#include "editor/editor.h"

#include "editor/edinfo.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "platform/memory.h"
#include "terrain/terrain_data.h"
#include "terrain/track_loader.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

editor_state editor;
short_random editor_random = {1};

namespace {

// Leading tile types whose material code names the type itself for both materials: the pure
// materials that Tilemap Edit paints.
int pure_tile_types(const terrain_data* terrain)
{
    int count = 0;
    while (count < terrain->tile_type_count) {
        int code = terrain->material_codes[count];
        if ((code >> 16 & 0xff) != count || (code >> 8 & 0xff) != count)
            break;
        count++;
    }
    return count;
}

void limit_tile_slider(const terrain_data* terrain)
{
    int top = pure_tile_types(terrain) - 1;
    tile_slider.max = top > 0 ? top : 0;
    // The value stays from the last track, which may have had more materials.
    if (tile_slider.value > tile_slider.max)
        tile_slider.value = tile_slider.max;
    if (!(tile_slider.value >= tile_slider.min))
        tile_slider.value = tile_slider.min;
}

} // namespace

void init_editor(zepl_display*, terrain_data* terrain)
{
    free_editor();
    editor_state& e = editor;
    e = {};
    e.terrain = terrain;
    e.view_centre_x = e.view_centre_z = terrain->world_size * 0.5f;
    e.line_anchor_x = e.line_anchor_z = -1.0f;
    e.mode = mode_raise;
    e.selected_gate = -1;
    e.selected_point = -1;
    e.current_gradient = -1;
    // The billboard list starts with the wheel-particle pool and the flaggers' billboards.
    e.selected_billboard = first_track_billboard;
    e.placed_billboard = -1;
    e.hovered_widget = -1;
    init_growable_array(&e.gradients, sizeof(gradient));
    init_growable_array(&e.decal_selection, sizeof(int));

    size_t samples = (size_t)terrain->dim * terrain->dim;
    e.height_copy = (float*)xmalloc(sizeof(float) * samples);
    memcpy(e.height_copy, terrain->heights, sizeof(float) * samples);
    start_undo_ring();
    e.status_text = "OK";
    e.edit_pending = 1;
    commit_height_edit();
    limit_tile_slider(terrain);
    read_edinfo();
    e.status_text = "OK";
}

void free_editor()
{
    gradient* list = static_cast<gradient*>(editor.gradients.items);
    for (int i = 0; i < editor.gradients.count; i++)
        free_gradient(&list[i]);
    free(editor.gradients.items);
    free(editor.decal_selection.items);
    free(editor.height_copy);
    free_undo_ring();
    editor.gradients = {};
    editor.decal_selection = {};
    editor.height_copy = nullptr;
    editor.terrain = nullptr;
    editor.current_gradient = -1;
}

gradient* current_gradient_record()
{
    if (editor.current_gradient < 0 || editor.current_gradient >= editor.gradients.count)
        return nullptr;
    return static_cast<gradient*>(editor.gradients.items) + editor.current_gradient;
}

float marker_unit()
{
    float visible = editor.terrain ? editor.terrain->world_size : 0.0f;
    float unit = visible * exp2f(-(float)zoom_slider.value) * 0.01f;
    return unit > 1.0f ? unit : 1.0f;
}

float pick_radius() { return marker_unit() * 0.5f; }
