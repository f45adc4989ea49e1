// The picks at the cursor point; see map_picks.h.
#include "editor/map_picks.h"

#include "editor/editor.h"
#include "editor/editor_modes.h"
#include "editor/editor_panel.h"
#include "editor/editor_tools.h"
#include "editor/gradient_editing.h"
#include "editor/gradients.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstring>

namespace {

// Turns a cursor position on the ground plane into a selection, a drag or an edit of the
// billboards, gates and current gradient. Hits are judged by x/z distance against pick_radius(),
// and the outcome is left in the shared editor state: a selected index and, for gates and
// gradients, a drag_state of 0 for no drag, 1 for the centre or first end, 2 for the handle or
// second end. A billboard press that hits nothing copies the selected billboard, while a delete
// closes the gap in the list and so moves later indices down.
float distance(float x0, float z0, float x1, float z1) { return hypotf(x1 - x0, z1 - z0); }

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
    // Starts one past the selection and reaches it last, so repeated presses walk through
    // overlapping billboards: with first 10, n 3 and 11 selected, the order is 12, 10, 11.
    for (int step = 1; step <= n; step++) {
        int i = first + (from - first + step) % n;
        const billboard* b = get_billboard(i);
        if (distance(b->x, b->z, c.x, c.z) < r)
            return i;
    }
    return -1;
}

} // namespace

bool is_track_billboard(int index)
{
    return index >= first_track_billboard && index < billboard_list.count;
}

void press_billboards(world_point c)
{
    int near = find_billboard_near(c, pick_radius());
    if (near >= 0) {
        editor.selected_billboard = near;
        editor.placed_billboard = -1;
        // The slider takes over this billboard's offset; otherwise the next key on it would start
        // from another billboard's height.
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
    // Indices above the removed entry drop by one: with 7 placed and 5 deleted, the placed
    // billboard is now 6.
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
        // The centre is tested before the handle, so a gate without a horizontal direction, whose
        // handle lies on its centre, is grabbed by the centre.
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
        // Negative once c lies on the side the direction points to: a gate at x 0 with direction
        // (1, 0) gives -3 for c at x 3, and is selected if its radius exceeds 3.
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
