// The map's marks. Every loop over distances or angles counts whole steps, so a long or hostile
// extent costs a bounded number of vertices and never stalls on float increments.
#include "editor/map_marks.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "editor/map_picks.h"
#include "presentation/text_drawing.h"
#include "resources/angles.h"
#include "resources/model_draw.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

// Draws the editor's marks over the map with immediate-mode GL, nearly all flat in the plane y =
// 0. Most marks are drawn in two passes, a wide ring or arrow in a pair's first colour and a
// narrower one in its second, so the colour pair tells selected, chosen and other items apart. The
// drawing functions read the editor's selections, modes and sliders and change none of them.
// draw_gradient_overlay restores the GL attributes it changes, while the others leave texturing
// and lighting disabled, so later drawing must set what it needs.
const mark_colours selected_marks = {{0, 0, 0}, {1, 1, 1}};
const mark_colours chosen_marks = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
const mark_colours other_marks = {{0.5f, 0.5f, 0.5f}, {0, 0, 0}};

namespace {

constexpr int ring_segments = 64;
// Must change together with ring_segments, or the rings no longer close after one turn.
constexpr float segment_angle = 0.09817477042468103f; // 2 pi / 64
constexpr float radians_to_degrees = 57.29577951308232f;
// The height range covered by the graph's panel and grid. The profile line itself is not cut off
// at it.
constexpr float graph_height = 100.0f;
constexpr float graph_coarse_step = 10.0f;
constexpr float graph_fine_step = 2.5f;
constexpr float curve_step = 0.25f;
constexpr float gate_number_scale = 25.0f;
// Half the side of the square searched for decals, and the radius that the hits are then cut to.
constexpr float decal_reach = 100.0f;
// More steps than any mark needs on a track; a bound for extents that no track has.
constexpr long max_steps = 1 << 20;

const float white[3] = {1, 1, 1};
const float black[3] = {0, 0, 0};
const float grey[3] = {0.5f, 0.5f, 0.5f};

// In marker units the outline ring covers radii 0.3125 to 0.6875 and the inner ring 0.375 to
// 0.625, so a border of 0.0625 shows on both sides.
float outline_width() { return marker_unit() * 0.375f; }
float inner_width() { return marker_unit() * 0.25f; }
float ring_radius() { return marker_unit() * 0.5f; }

void plain_lines()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

// Whole steps of size step from 0 while below (or, with inclusive, up to) span.
long step_count(float span, float step, bool inclusive)
{
    // Written as negated tests so that a NaN span or step also gives 0.
    if (!(span >= 0) || !(step > 0))
        return 0;
    // Span 1 with step 0.25 gives 5 steps when inclusive (0 to 1) and 4 otherwise (0 to 0.75). A
    // span of 0 gives 1 or 0. The count stays a double until it has been compared with the bound,
    // so a huge extent cannot overflow the conversion to long.
    double n = std::floor((double)span / step);
    if (!inclusive && n * step >= span)
        n -= 1;
    n += 1;
    return n > max_steps ? max_steps : (long)n;
}

void circle_loop(float cx, float cz, float radius)
{
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < ring_segments; i++) {
        // Angle 0 points along +z and a quarter turn along +x, which matches the atan2f(x, z)
        // calls for gate and brush directions.
        float a = (float)i * segment_angle;
        glVertex3f(cx + sinf(a) * radius, 0, cz + cosf(a) * radius);
    }
    glEnd();
}

// Arc vertices about (cx, cz) from start in whole steps, ending exactly on end.
void arc_vertices(float cx, float cz, float radius, float start, float end)
{
    // Brings the end angle round to at or after the start, so the arc runs towards growing angles.
    // The vertices go into a primitive that the caller has already begun.
    while (end < start)
        end += 2 * pi;
    // The count leaves out a step that would land on the end, because the end vertex is added
    // separately below.
    long n = step_count(end - start, segment_angle, false);
    for (long i = 0; i < n; i++) {
        float a = start + (float)i * segment_angle;
        glVertex3f(cx + sinf(a) * radius, 0, cz + cosf(a) * radius);
    }
    glVertex3f(cx + sinf(end) * radius, 0, cz + cosf(end) * radius);
}

void two_pass_ring(float x, float z, const mark_colours& c, float alpha = 1)
{
    glColor4f(c.first[0], c.first[1], c.first[2], alpha);
    draw_ground_ring(x, z, ring_radius(), outline_width());
    glColor4f(c.second[0], c.second[1], c.second[2], alpha);
    // Comes second because it has to lie over the wider ring.
    draw_ground_ring(x, z, ring_radius(), inner_width());
}

// Adds one vertex pair, so it belongs between glBegin(GL_LINES) and glEnd.
void line(float x0, float z0, float x1, float z1)
{
    glVertex3f(x0, 0, z0);
    glVertex3f(x1, 0, z1);
}

// The grid lines of the graph every step, at the alpha given, from d0 over span.
void graph_grid(float d0, float span, float step, float alpha)
{
    glColor4f(0, 0, 0, alpha);
    glBegin(GL_LINES);
    // Heights run along -z. The coarse step of 10 gives 11 lines from 0 to 100 and the fine step
    // of 2.5 gives 41, a quarter of which strengthen coarse ones.
    long heights = step_count(graph_height, step, true);
    for (long j = 0; j < heights; j++)
        line(d0, -(float)j * step, d0 + span, -(float)j * step);
    // The last line falls on the final whole step, not on the end of the span: a span of 35 with
    // step 10 has lines at 0, 10, 20 and 30.
    long distances = step_count(span, step, true);
    for (long j = 0; j < distances; j++)
        line(d0 + (float)j * step, 0, d0 + (float)j * step, -graph_height);
    glEnd();
}

void heading_marks(float x, float z, float heading, const mark_colours& c)
{
    glPushMatrix();
    glTranslatef(x, 0, z);
    // The marker is modelled pointing along -z, and the heading in radians turns it about the
    // vertical axis.
    glRotatef(heading * radians_to_degrees, 0, 1, 0);
    float unit = marker_unit();
    glScalef(unit, unit, unit);
    glColor3fv(c.first);
    // The same proportions as ring_radius, outline_width and inner_width, here in units because
    // the matrix already scales by marker_unit.
    draw_heading_marker(0.5f, 4, 0.375f);
    glColor3fv(c.second);
    draw_heading_marker(0.5f, 4, 0.25f);
    glPopMatrix();
}

// Position and angle play no part, so copies of one decal placed around the track count as alike.
bool decal_like(const decal* a, const decal* b)
{
    return a->pixels == b->pixels && a->texture == b->texture;
}

} // namespace

void draw_ground_ring(float cx, float cz, float radius, float width)
{
    float inner = radius - width / 2, outer = radius + width / 2;
    glBegin(GL_QUAD_STRIP);
    // The loop includes ring_segments itself: the 65th vertex pair returns to the starting angle
    // and closes the strip.
    for (int i = 0; i <= ring_segments; i++) {
        float a = (float)i * segment_angle;
        glVertex3f(cx + sinf(a) * inner, 0, cz + cosf(a) * inner);
        glVertex3f(cx + sinf(a) * outer, 0, cz + cosf(a) * outer);
    }
    glEnd();
}

// Draws two rings of radius a, one at the origin and one b further along -z, joined by a shaft
// with an arrowhead at the far end. The stroke width is c throughout. With a = 0.5 and b = 4 the
// shaft runs from z = -0.5 to -3.5, from circle to circle.
void draw_heading_marker(float a, float b, float c)
{
    draw_ground_ring(0, 0, a, c);
    draw_ground_ring(0, -b, a, c);
    // The arrowhead's arms run at 45 degrees, so shifting their edges by s along an axis, c times
    // about 0.707, gives them a width of c measured across.
    float s = c * 1.4142135f / 2;
    const float v[12][2] = {{c / 2, -a}, {c / 2, a - b}, {-c / 2, a - b}, {-c / 2, -a},
        {0, a - b + s}, {0, a - b - s}, {-b / 4 - s, a - 3 * b / 4}, {-b / 4, a - 3 * b / 4 + s},
        {0, a - b - s}, {0, a - b + s}, {b / 4, a - 3 * b / 4 + s}, {b / 4 + s, a - 3 * b / 4}};
    glBegin(GL_QUADS);
    for (const auto& p : v)
        glVertex3f(p[0], 0, p[1]);
    glEnd();
}

void draw_gradient_overlay(int index)
{
    if (index < 0 || index >= editor.gradients.count)
        return;
    const gradient* g = static_cast<const gradient*>(editor.gradients.items) + index;
    bool current = index == editor.current_gradient;
    // Full strength is kept for the current gradient in Gradient Placement; otherwise the overlay
    // is faint.
    float alpha = current && editor.mode == mode_gradient_placement ? 1.0f : 0.25f;
    // Saves the blending, colour and enable state changed below; the early return above comes
    // before it, so push and pop stay paired.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float arm = 2 * marker_unit();
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_LINES);
    line(g->x0, g->z0, g->x1, g->z1);
    // The cross marks the first end point, where the profile's distance 0 lies, and so tells the
    // two ends apart.
    line(g->x0 - arm, g->z0, g->x0 + arm, g->z0);
    line(g->x0, g->z0 - arm, g->x0, g->z0 + arm);
    glEnd();
    const mark_colours ends = {{0, 0, 0}, {1, 1, 1}};
    two_pass_ring(g->x0, g->z0, ends, alpha);
    two_pass_ring(g->x1, g->z1, ends, alpha);
    if (current) {
        // The circle shows how far a radial gradient reaches: the gradient's length, or in
        // Gradient Edit the distance of the selected point.
        float radius = gradient_length(g);
        int k = editor.selected_point;
        bool shown = true;
        if (editor.mode == mode_gradient_edit && k >= 0) {
            // A selected index past the end of the profile draws no circle instead of reading
            // beyond the points.
            shown = k < profile_point_count(g);
            radius = shown ? profile_points(g)[k].distance : 0;
        }
        if (shown) {
            glColor4f(1, 1, 1, 0.25f);
            circle_loop(g->x0, g->z0, radius);
        }
    }
    glPopAttrib();
}

void draw_profile_graph()
{
    const gradient* g = current_gradient_record();
    if (!g || profile_point_count(g) == 0)
        return;
    int n = profile_point_count(g);
    const profile_point* p = profile_points(g);
    const unsigned char* t = segment_types(g);
    float d0 = p[0].distance, span = p[n - 1].distance - d0;
    glPushMatrix();
    // From here x is the distance and -z the height, measured from the first end point.
    // edit_gradient_point tests the cursor against the same layout, so both must change together
    // or clicks miss the drawn points.
    glTranslatef(g->x0, 0, g->z0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.25f);
    glBegin(GL_QUADS);
    glVertex3f(d0, 0, -graph_height);
    glVertex3f(d0, 0, 0);
    glVertex3f(p[n - 1].distance, 0, 0);
    glVertex3f(p[n - 1].distance, 0, -graph_height);
    glEnd();
    graph_grid(d0, span, graph_coarse_step, 0.25f);
    graph_grid(d0, span, graph_fine_step, 0.0625f);
    glDisable(GL_BLEND);

    glColor3fv(black);
    // The outline starts on the base line, follows the profile and returns to the base line, and
    // the loop closes it along the bottom.
    glBegin(GL_LINE_LOOP);
    glVertex3f(d0, 0, 0);
    for (int k = 0; k < n; k++) {
        // A Line segment needs just its starting vertex, since the next point supplies its end.
        // The last point starts no segment, whatever its type says.
        if (t[k] != segment_curve || k == n - 1) {
            glVertex3f(p[k].distance, 0, -p[k].height);
            continue;
        }
        float length = p[k + 1].distance - p[k].distance;
        // Stops short of the next point, which adds its own vertex: a segment of length 1 has
        // vertices at 0, 0.25, 0.5 and 0.75.
        long steps = step_count(length, curve_step, false);
        for (long m = 0; m < steps; m++) {
            float d = p[k].distance + (float)m * curve_step;
            glVertex3f(d, 0, -hermite_profile_height(g, k, (d - p[k].distance) / length));
        }
    }
    glVertex3f(p[n - 1].distance, 0, 0);
    glEnd();
    // The rings come after the line so that they lie over it.
    for (int k = 0; k < n; k++)
        two_pass_ring(
            p[k].distance, -p[k].height, k == editor.selected_point ? selected_marks : other_marks);
    glPopMatrix();
}

void draw_gate_marks()
{
    plain_lines();
    for (int k = 0; k < gate_count; k++) {
        const gate& g = gate_list[k];
        float x = g.position[0], z = g.position[2];
        float a = atan2f(g.direction[0], g.direction[2]);
        glColor3fv(k == editor.selected_gate ? white : black);
        glBegin(GL_LINE_LOOP);
        // Half a circle centred on the gate's direction. With the centre vertex added, the closed
        // loop has its straight side through the gate's position.
        arc_vertices(x, z, g.radius, a - pi / 2, a + pi / 2);
        glVertex3f(x, 0, z);
        glEnd();
        float hx, hz;
        gate_handle(&g, &hx, &hz);
        const mark_colours& c = k == editor.selected_gate ? selected_marks : other_marks;
        two_pass_ring(x, z, c);
        two_pass_ring(hx, hz, c);
    }
    // The numbers wait for a second loop, so no gate's rings are drawn after a number.
    for (int k = 0; k < gate_count; k++) {
        char number[16];
        snprintf(number, sizeof(number), "%d", k);
        glPushMatrix();
        glTranslatef(gate_list[k].position[0], gate_list[k].position[1], gate_list[k].position[2]);
        // Lays the text flat with its upward direction along -z, which is up on the map. The
        // number sits at the gate's own height, unlike the rings.
        glRotatef(-90, 1, 0, 0);
        glScalef(gate_number_scale, gate_number_scale, gate_number_scale);
        draw_text_white(number);
        glPopMatrix();
    }
}

void draw_billboard_marker(const billboard* b, const float first[3], const float second[3])
{
    // The width as loaded is the board's full width.
    glColor3fv(first);
    circle_loop(b->x, b->z, b->width * 0.5f);
    glColor3fv(second);
    draw_ground_ring(b->x, b->z, ring_radius(), outline_width());
    glColor3fv(first);
    draw_ground_ring(b->x, b->z, ring_radius(), inner_width());
}

void draw_billboard_marks()
{
    plain_lines();
    // Entries before first_track_billboard get no mark.
    for (int i = first_track_billboard; i < billboard_list.count; i++)
        draw_billboard_marker(get_billboard(i), black, grey);
    // The selected board is drawn again after the others with its colours changed, so it stays
    // visible where marks overlap. The range test also covers having no selection.
    int s = editor.selected_billboard;
    if (s >= first_track_billboard && s < billboard_list.count)
        draw_billboard_marker(get_billboard(s), white, black);
}

void draw_statue_marks()
{
    plain_lines();
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        heading_marks(
            o->x, o->z, o->heading, i == editor.selected_statue ? selected_marks : other_marks);
    }
}

// Draws the models as wireframes at their real position and height with their full orientation,
// where draw_statue_marks shows just the heading on the ground plane. Objects without a model are
// passed over.
void draw_statue_overlay()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3fv(black);
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        if (!o->model)
            continue;
        const float* r = o->orientation;
        // Stored by rows for column vectors; GL takes the columns in turn.
        const float m[16] = {
            r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, 0, 0, 0, 1};
        glPushMatrix();
        glTranslatef(o->x, o->y, o->z);
        glMultMatrixf(m);
        draw_mesh_wireframe(o->model);
        glPopMatrix();
    }
}

void draw_decal_overlay(world_point c)
{
    terrain_data* terrain = editor.terrain;
    if (!terrain || !terrain->decals.items)
        return;
    const decal* decals = static_cast<const decal*>(terrain->decals.items);
    int count = terrain->decals.count;
    // Null when the current index is outside the list, so the comparisons below need no index
    // check of their own.
    const decal* current = editor.current_decal >= 0 && editor.current_decal < count
        ? &decals[editor.current_decal]
        : nullptr;
    bool hide_different = hide_different_choice.current == 1;
    const growable_array* found = find_decals_in_rect(
        terrain, c.x - decal_reach, c.z - decal_reach, c.x + decal_reach, c.z + decal_reach);
    const int* chosen = static_cast<const int*>(editor.decal_selection.items);
    plain_lines();
    for (int k = 0; k < found->count; k++) {
        int index = static_cast<const int*>(found->items)[k];
        // The search result holds indices into the decal list, which are checked before use.
        if (index < 0 || index >= count)
            continue;
        const decal* d = &decals[index];
        // The search covers a square, and this cuts its corners off to leave a circle around the
        // cursor.
        if (hypotf(d->x - c.x, d->z - c.z) > decal_reach)
            continue;
        // With hiding on and no current decal there is nothing to compare with, so no decal is
        // shown.
        if (hide_different && (!current || !decal_like(d, current)))
            continue;
        bool in_selection = false;
        for (int s = 0; s < editor.decal_selection.count; s++)
            in_selection = in_selection || chosen[s] == index;
        // The current decal keeps its own colours even when it is also part of the selection.
        const mark_colours& colours = d == current ? selected_marks
            : in_selection                         ? chosen_marks
                                                   : other_marks;
        heading_marks(d->x, d->z, d->angle, colours);
    }
}

void draw_brush_area(world_point c)
{
    plain_lines();
    glColor3fv(white);
    float r = brush_radius(), f = (float)focus_slider.value;
    // Focus is the share of the radius that forms the inner circle: a radius of 20 with focus 0.25
    // draws circles of 5 and 20. At focus 0 the first pass is skipped, since its circle would
    // shrink to a point.
    float radii[2] = {f * r, r};
    for (int pass = f > 0 ? 0 : 1; pass < 2; pass++) {
        // A negative x means that no line anchor is set, so the area is a plain circle.
        if (editor.line_anchor_x < 0) {
            circle_loop(c.x, c.z, radii[pass]);
            continue;
        }
        float ax = editor.line_anchor_x, az = editor.line_anchor_z;
        // The angle from the cursor to the anchor. The cursor's arc is the half facing away from
        // the anchor and the anchor's arc the half facing away from the cursor. The loop joins
        // them with two straight sides, which outlines a stroke with rounded ends.
        float a = atan2f(ax - c.x, az - c.z);
        glBegin(GL_LINE_LOOP);
        arc_vertices(c.x, c.z, radii[pass], a + pi / 2, a + 3 * pi / 2);
        arc_vertices(ax, az, radii[pass], a - pi / 2, a + pi / 2);
        glEnd();
    }
}

void draw_snap_cell(world_point c)
{
    // Reads the terrain without a null test, so the caller must have one loaded.
    float cell = editor.terrain->sample_spacing;
    float wanted = exp2f((float)strength_slider.value);
    // Doubles the cell until it is at least the wanted size; the limit of 32 rounds ends the loop
    // whatever the values. Spacing 1 and a wanted size of 5 give 8.
    for (int i = 0; i < 32 && cell < wanted; i++)
        cell *= 2;
    float f = 1 / cell;
    // Rounds down to the cell's lower corner: with cells of 8, a cursor at x = 13 outlines 8 to
    // 16.
    float x = floorf(f * c.x) * cell, z = floorf(f * c.z) * cell;
    plain_lines();
    glColor3fv(white);
    glBegin(GL_LINE_LOOP);
    glVertex3f(x, 0, z);
    glVertex3f(x, 0, z + cell);
    glVertex3f(x + cell, 0, z + cell);
    glVertex3f(x + cell, 0, z);
    glEnd();
}
