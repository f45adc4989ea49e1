// The editor's operations on its gradient list and the current gradient's profile.
#include "editor/gradient_editing.h"

#include "editor/editor.h"
#include "editor/gradients.h"
#include "editor/triangle_grid.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

constexpr float new_gradient_length = 50.0f;
// Set From Terrain drops a point this close to the line through its neighbours, and then a
// point between two Curve segments this close.
constexpr float straight_tolerance = 1.0f / 1024.0f;
constexpr float curve_tolerance = 0.0625f;

// How far point i lies from the straight line through its two neighbours.
float off_line(const profile_point* p, int i)
{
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
        free_gradient(&g);
        return 0;
    }
    editor.current_gradient = editor.gradients.count - 1;
    return 1;
}

void new_gradient(float x, float z)
{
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
        if (!(along < length))
            break;
        float x = g->x0 + dx * along / length, z = g->z0 + dz * along / length;
        append_profile_point(
            g, along, world_height_at_level(terrain, terrain->levels, x, z), segment_line);
    }
    append_profile_point(
        g, length, world_height_at_level(terrain, terrain->levels, g->x1, g->z1), segment_line);

    profile_point* p = profile_points(g);
    unsigned char* t = segment_types(g);
    for (int k = 0; k < profile_point_count(g); k++)
        t[k] = segment_curve;
    for (int i = profile_point_count(g) - 2; i >= 1; i--) {
        if (off_line(p, i) < straight_tolerance) {
            remove_profile_point(g, i);
            t[i - 1] = segment_line;
        }
    }
    for (int i = profile_point_count(g) - 2; i >= 1; i--)
        if (t[i - 1] == segment_curve && t[i] == segment_curve && off_line(p, i) < curve_tolerance)
            remove_profile_point(g, i);
    editor.selected_point = -1;
}
