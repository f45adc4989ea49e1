// The editor's operations on its gradient list and the current gradient's profile.
#include "editor/gradient_editing.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "editor/triangle_grid.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

// Creates gradients, chooses the current one and rewrites its profile, which is a list of distance
// and height points. A new record is appended to the editor's list and becomes current, and the
// profile operations then fetch it through current_gradient_record and return at once when there
// is none. The selected point is an index into the current profile, so choosing another gradient
// or rebuilding the profile resets it to -1. A press on the graph also sets drag_state and the
// Segment Type choice.
constexpr float new_gradient_length = 50.0f;
// Set From Terrain drops a point this close to the line through its neighbours, and then a
// point between two Curve segments this close.
constexpr float straight_tolerance = 1.0f / 1024.0f;
constexpr float curve_tolerance = 0.0625f;

bool within(float x, float z, float cx, float cz, float r)
{
    float dx = x - cx, dz = z - cz;
    return sqrtf(dx * dx + dz * dz) <= r;
}

// How far point i lies from the straight line through its two neighbours.
float off_line(const profile_point* p, int i)
{
    // Needs a neighbour on both sides, so i runs from 1 to count - 2. With neighbours (0, 0) and
    // (10, 5), the point (4, 3) has the line at 2 below it and is off by 1.
    const profile_point &a = p[i - 1], &b = p[i + 1];
    float line =
        a.height + (p[i].distance - a.distance) * (b.height - a.height) / (b.distance - a.distance);
    return fabsf(p[i].height - line);
}

} // namespace

int add_gradient(float x0, float z0, float x1, float z1)
{
    if (editor.gradients.count >= max_gradients)
        return 0;
    gradient g;
    init_gradient(&g, x0, z0, x1, z1);
    if (!array_append(&editor.gradients, &g)) {
        // The record did not reach the list, so its arrays are still owned here and must be
        // released. After a successful append they belong to the list's record.
        free_gradient(&g);
        return 0;
    }
    editor.current_gradient = editor.gradients.count - 1;
    return 1;
}

void new_gradient(float x, float z)
{
    // Flattening works on the current gradient, so it must wait for a successful append; otherwise
    // it would wipe the profile that was current before.
    if (add_gradient(x, z, x + new_gradient_length, z))
        flatten_gradient();
}

void flatten_gradient()
{
    gradient* g = current_gradient_record();
    if (!g)
        return;
    clear_profile(g);
    float length = gradient_length(g);
    append_profile_point(g, 0.0f, 0.0f, segment_line);
    // Two points at one distance would make a segment without width.
    if (length > 0.0f && std::isfinite(length))
        append_profile_point(g, length, 0.0f, segment_line);
    editor.selected_point = -1;
}

void pick_gradient_end(float cx, float cz)
{
    float r = pick_radius();
    const gradient* list = static_cast<const gradient*>(editor.gradients.items);
    for (int i = 0; i < editor.gradients.count; i++) {
        // The loop runs on after a hit, so the highest index wins where end points overlap.
        // Without a hit the current gradient and the selected point stay as they are.
        const gradient& g = list[i];
        if (within(g.x0, g.z0, cx, cz, r) || within(g.x1, g.z1, cx, cz, r)) {
            editor.current_gradient = i;
            editor.selected_point = -1;
        }
    }
}

void edit_gradient_point(float cx, float cz)
{
    gradient* g = current_gradient_record();
    if (!g)
        return;
    float r = pick_radius();
    int n = profile_point_count(g);
    const profile_point* p = profile_points(g);
    const unsigned char* t = segment_types(g);
    for (int k = 0; k < n; k++) {
        // The profile is laid out on the map from the first end point: with that at (100, 200), a
        // point at distance 30 and height 5 lies at (130, 195). Here the first hit wins.
        if (within(g->x0 + p[k].distance, g->z0 - p[k].height, cx, cz, r)) {
            editor.selected_point = k;
            editor.drag_state = 1;
            segment_type_choice.current = t[k];
            return;
        }
    }
    // Cleared before the search for a segment, so a press that neither hits nor inserts a point
    // starts no drag.
    editor.drag_state = 0;
    for (int k = 1; k < n; k++) {
        if (!(g->x0 + p[k - 1].distance < cx && cx < g->x0 + p[k].distance))
            continue;
        // The distance as stored must fall between the neighbours too, whatever the rounding.
        float distance = cx - g->x0;
        // The new point takes the type of the segment it splits, so both halves keep that type.
        int type = t[k - 1];
        if (!(p[k - 1].distance < distance && distance < p[k].distance) ||
            !insert_profile_point(g, k, distance, g->z0 - cz, type))
            return;
        editor.selected_point = k;
        editor.drag_state = 1;
        segment_type_choice.current = type;
        return;
    }
}

void set_gradient_from_terrain()
{
    gradient* g = current_gradient_record();
    if (!g || !editor.terrain)
        return;
    const terrain_data* terrain = editor.terrain;
    float dx = g->x1 - g->x0, dz = g->z1 - g->z0;
    float length = gradient_length(g);
    if (!std::isfinite(length))
        return;
    clear_profile(g);
    float spacing = terrain->sample_spacing;
    // Counting samples keeps the steps even and the loop finite on any length.
    for (int i = 0; i < max_profile_points - 1; i++) {
        float along = (float)i * spacing;
        // The strict test keeps the last sample short of the end point's distance, so distances go
        // on increasing. With spacing 4 and length 10 the samples fall at 0, 4 and 8, followed by
        // the end at 10. A length of 0 takes no samples and so divides by nothing.
        if (!(along < length))
            break;
        float x = g->x0 + dx * along / length, z = g->z0 + dz * along / length;
        append_profile_point(
            g, along, world_height_at_level(terrain, terrain->levels, x, z), segment_line);
    }
    append_profile_point(
        g, length, world_height_at_level(terrain, terrain->levels, g->x1, g->z1), segment_line);

    // Taken after the appends, because growing the arrays can move their storage. The removals
    // below shift entries in place.
    profile_point* p = profile_points(g);
    unsigned char* t = segment_types(g);
    for (int k = 0; k < profile_point_count(g); k++)
        t[k] = segment_curve;
    // Walking backwards means a removal shifts just the points already visited. Heights 0, 1, 2 at
    // even steps lose the middle point, and the joined segment that starts at i - 1 becomes a
    // Line.
    for (int i = profile_point_count(g) - 2; i >= 1; i--) {
        if (off_line(p, i) < straight_tolerance) {
            remove_profile_point(g, i);
            t[i - 1] = segment_line;
        }
    }
    // A point that touches a Line segment is kept, since dropping it would change where that
    // straight part ends.
    for (int i = profile_point_count(g) - 2; i >= 1; i--)
        if (t[i - 1] == segment_curve && t[i] == segment_curve && off_line(p, i) < curve_tolerance)
            remove_profile_point(g, i);
    editor.selected_point = -1;
}
