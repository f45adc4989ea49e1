// The per-tick tools of the editing modes.
#include "editor/editor_tools.h"

#include "editor/decal_tools.h"
#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "editor/height_brushes.h"
#include "editor/statue_tools.h"
#include "editor/tile_painting.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstring>

namespace {

// Applies the current mode's tool at the cursor for each tick that the select is held on the
// track. run_editor_tool picks the tool by mode. The painting modes are paced by tool_ticks, which
// a press resets to 0, and all but snap draw a segment from the line anchor, set while its x is
// not negative. The gradient and gate tools move what is already selected, and drag_state tells
// them which part. Billboard mode instead leaves a trail of copies behind the cursor.
bool line_anchored() { return editor.line_anchor_x >= 0; }

// The stroke segment's start: the line anchor, else the cursor; the anchor moves to the cursor.
void stroke_start(float cx, float cz, float* ax, float* az)
{
    *ax = line_anchored() ? editor.line_anchor_x : cx;
    *az = line_anchored() ? editor.line_anchor_z : cz;
    // Moved after the old anchor is read, so successive steps join into one unbroken stroke. The
    // release clears the anchor, or the next stroke would start from this one's end.
    editor.line_anchor_x = cx;
    editor.line_anchor_z = cz;
}

void brush_step(float cx, float cz, float world_per_pixel)
{
    if (editor.mode == mode_smudge) {
        float sx = editor.smudge_x - cx, sz = editor.smudge_z - cz;
        float length = std::sqrt(sx * sx + sz * sz);
        // Under one unit the cursor has hardly moved, and the test also keeps a zero length out of
        // the divisions below.
        if (length * length < 1)
            return;
        // The anchor trails one unit behind the cursor.
        editor.smudge_x = cx + sx / length;
        editor.smudge_z = cz + sz / length;
    }
    float ax, az;
    stroke_start(cx, cz, &ax, &az);
    float radius = (float)radius_slider.value * world_per_pixel;
    // With radius 64, focus 0.5 and 2 world units to a pixel, the radius is 128 and the core 64.
    float core = (float)(radius_slider.value * focus_slider.value) * world_per_pixel;
    apply_height_brush(editor.mode, ax, az, cx, cz, radius, core);
}

void place_gradient(float cx, float cz)
{
    gradient* g = current_gradient_record();
    if (!g)
        return;
    bool flat = is_flat_profile(g);
    if (editor.drag_state == 1) {
        // A ramp with a profile moves as a whole, while a flat one keeps its second end and
        // stretches. The second end must move first, as the shift is measured from the old x0 and
        // z0.
        if (!flat) {
            g->x1 += cx - g->x0;
            g->z1 += cz - g->z0;
        }
        g->x0 = cx;
        g->z0 = cz;
    } else if (editor.drag_state == 2) {
        if (flat) {
            g->x1 = cx;
            g->z1 = cz;
            return;
        }
        // The ramp turns about its first end and keeps its length; a cursor on that end gives
        // no direction.
        float dx = cx - g->x0, dz = cz - g->z0, length = std::sqrt(dx * dx + dz * dz);
        int n = profile_point_count(g);
        if (length < pick_radius() || n == 0)
            return;
        // The last profile point's distance is the ramp's length. With the first end at (0, 0), a
        // reach of 100 and the cursor at (30, 40), length 50, the second end lands on (60, 80).
        float reach = profile_points(g)[n - 1].distance;
        g->x1 = g->x0 + dx / length * reach;
        g->z1 = g->z0 + dz / length * reach;
    }
}

void edit_profile_point(float cx, float cz)
{
    gradient* g = current_gradient_record();
    int k = editor.selected_point, n = g ? profile_point_count(g) : 0;
    if (!g || editor.drag_state != 1 || k < 0 || k >= n)
        return;
    // The cursor's offset from the ramp's first end is read as a side view: rightwards is distance
    // along the ramp and towards smaller z is height, whichever way the ramp itself points.
    float d = cx - g->x0, h = g->z0 - cz, step = (float)granularity_slider.value;
    if (step != 0) {
        // Rounds to the nearest multiple: 3.3 with a step of 0.25 gives floor(13.7) = 13 steps, or
        // 3.25.
        d = std::floor(d / step + 0.5f) * step;
        h = std::floor(h / step + 0.5f) * step;
    }
    profile_point* p = profile_points(g);
    // The end points change in height but not in distance, so the ramp keeps its length.
    if (k == 0 || k == n - 1) {
        p[k].height = h;
    } else if (d > p[k - 1].distance && d < p[k + 1].distance) {
        p[k] = {d, h};
    } else {
        // Dragged past a neighbour: the point goes.
        remove_profile_point(g, k);
        // The index now belongs to another point or to none, so the drag must end here or the next
        // tick would move the wrong one.
        editor.drag_state = 0;
        editor.selected_point = -1;
    }
}

void drag_gate(float cx, float cz)
{
    int s = editor.selected_gate;
    if (editor.terrain->edit_lock || s < 0 || s >= gate_count)
        return;
    gate* g = &gate_list[s];
    if (editor.drag_state == 1) {
        g->position[0] = cx;
        g->position[1] = 0;
        g->position[2] = cz;
    } else if (editor.drag_state == 2) {
        float dx = cx - g->position[0], dz = cz - g->position[2];
        float length = std::sqrt(dx * dx + dz * dz);
        // A direction dragged onto the gate would leave it one that no rider can pass.
        if (length < pick_radius())
            return;
        // The direction is stored at full length, and the same drag sets the radius: a gate at
        // (10, 20) with the cursor at (40, 60) gets (30, 0, 40) and radius 50.
        g->direction[0] = dx;
        g->direction[1] = 0;
        g->direction[2] = dz;
        g->radius = length;
    } else {
        // Leaves before the terrain is marked as modified, since nothing moved.
        return;
    }
    editor.terrain->modified = 1;
}

bool billboard_near(float cx, float cz, float reach)
{
    for (int i = 0; i < billboard_list.count; i++) {
        const billboard* b = get_billboard(i);
        float dx = b->x - cx, dz = b->z - cz;
        if (dx * dx + dz * dz < reach * reach)
            return true;
    }
    return false;
}

void billboard_trail(float cx, float cz)
{
    int p = editor.placed_billboard;
    if (p < 0 || p >= billboard_list.count)
        return;
    const billboard* placed = get_billboard(p);
    float reach = placed->width * (float)billboard_spacing_slider.value;
    float dx = placed->x - cx, dz = placed->z - cz;
    // Without a width every tick would add a copy on the last.
    if (!(reach > 0) || dx * dx + dz * dz < reach * reach || billboard_near(cx, cz, reach))
        return;
    int made = copy_selected_billboard(cx, cz);
    // The next distance is measured from the new copy, which keeps the trail spaced. After a
    // failed copy the old one stays the reference.
    if (made >= 0)
        editor.placed_billboard = made;
}

// With a period of 4 this holds at ticks 0, 4 and 8, so a fresh press acts on its first tick.
bool paced(int period, int ticks) { return ticks % period == 0; }

} // namespace

int copy_selected_billboard(float x, float z)
{
    int s = editor.selected_billboard;
    // Entries below first_track_billboard can't be copied, and the edit lock stops copying too.
    if (s < first_track_billboard || s >= billboard_list.count ||
        (editor.terrain && editor.terrain->edit_lock))
        return -1;
    // By value, as the list may move; the record's own name, as the texture's GL name is 0
    // without a window.
    billboard from = *get_billboard(s);
    int count = billboard_list.count;
    int added = add_billboard(x, from.y_offset, z, from.width, from.height, from.texture_name);
    // The count tells whether a record was really added; without that check the colour below could
    // overwrite an existing billboard's.
    if (billboard_list.count != count + 1)
        return -1;
    // add_billboard takes no colour, so its three bytes are carried over here.
    memcpy(get_billboard(added)->colour, from.colour, 3);
    return added;
}

void run_editor_tool(float cx, float cz, float world_per_pixel)
{
    if (!editor.terrain)
        return;
    int mode = editor.mode;
    switch (mode) {
    case mode_raise:
    case mode_lower:
    case mode_smooth:
    case mode_smudge:
    case mode_linear_paint:
    case mode_linear_add:
    case mode_radial_paint:
    case mode_radial_add:
        // The count goes up on skipped ticks too, since the increment is part of the test.
        if (paced(brush_period, editor.tool_ticks++))
            brush_step(cx, cz, world_per_pixel);
        break;
    case mode_snap:
        if (paced(snap_period, editor.tool_ticks++))
            snap_height_block(cx, cz);
        break;
    case mode_tilemap_edit:
        if (paced(brush_period, editor.tool_ticks++)) {
            float ax, az;
            stroke_start(cx, cz, &ax, &az);
            paint_tilemap(ax, az, cx, cz, (float)radius_slider.value * world_per_pixel);
        }
        break;
    // The modes from here on run on every tick, so that what is dragged keeps up with the cursor.
    case mode_gradient_placement:
        place_gradient(cx, cz);
        break;
    case mode_gradient_edit:
        edit_profile_point(cx, cz);
        break;
    case mode_timing_gate:
        drag_gate(cx, cz);
        break;
    case mode_billboards:
        billboard_trail(cx, cz);
        break;
    case mode_statues:
        drag_statue(cx, cz);
        break;
    case mode_decals:
        drag_decal(cx, cz);
        break;
    }
}
