// The statue tools over the track's object list.
#include "editor/statue_tools.h"

#include "editor/editor.h"
#include "resources/angles.h"
#include "terrain/object_grid.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Just above pi, so a heading wrapped to -pi..pi cannot reach it by turning.
constexpr float facing_heading = 3.25f;    // and above: turned toward the eye
constexpr float upright_heading = -two_pi; // and below: stands upright
// A start gate stands this far behind its start position, along the heading.
constexpr float start_gate_offset = 3.0f;

// Compares squares to avoid a root; the bound is strict, so a radius of zero holds nothing, not
// even its own centre.
bool within(float x, float z, float cx, float cz, float r)
{
    float dx = x - cx, dz = z - cz;
    return dx * dx + dz * dz < r * r;
}

bool editable() { return editor.terrain && !editor.terrain->edit_lock; }

bool valid_statue(int s) { return s >= 0 && s < track_object_list.count; }

// For changes of position or of the list itself; a pure turn sets only the modified flag, as x and
// z stay put.
void changed_objects()
{
    editor.terrain->modified = 1;
    rebuild_object_grid();
}

// Two statues show the same thing: the same loaded model and texture, or without them (no
// GL context, or a file that failed to load) the same names.
bool same_name(const char* a, const char* b) { return a == b || (a && b && strcmp(a, b) == 0); }

bool alike(const track_object* a, const track_object* b)
{
    if (a->model != b->model || a->texture != b->texture)
        return false;
    return same_name(a->model_name, b->model_name) && same_name(a->texture_name, b->texture_name);
}

} // namespace

// Counts whole turns from -pi and drops them; floor, unlike truncation, also wraps negative
// headings upward. For example 4.0 gives 1.137 turns, keeps 0.137 and returns about -2.283. An
// input of pi comes out as -pi.
float wrap_editor_heading(float heading)
{
    float turns = (heading + (float)M_PI) / two_pi;
    return (turns - std::floor(turns)) * two_pi - (float)M_PI;
}

// Looks through every start position, since the link is stored there and not on the object; for an
// ordinary statue no entry matches and nothing happens. Callers that reseat the object do so
// first, because its y_offset is copied here.
void follow_start_gate(int index)
{
    const track_object* o = get_track_object(index);
    for (int k = 0; k < start_position_count; k++) {
        start_position* start = &start_positions[k];
        if (start->object_index != index)
            continue;
        // As the loader places the gate from the start line, read backwards.
        start->position[0] = o->x + start_gate_offset * std::sin(o->heading);
        // With heading 0 a gate at x 10, z 20 puts its start at x 10, z 23.
        start->position[1] = o->y_offset;
        start->position[2] = o->z + start_gate_offset * std::cos(o->heading);
        start->heading = o->heading;
    }
}

// Works under the edit lock too, since it changes only the selection. Where rings overlap, the
// lowest index wins.
void pick_statue(float cx, float cz)
{
    float r = pick_radius(), unit = marker_unit();
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        if (within(o->x, o->z, cx, cz, r)) {
            editor.drag_state = 1;
            editor.selected_statue = i;
            return;
        }
    }
    // A second pass, so that a position ring anywhere in the list wins over a heading ring that
    // overlaps it. The heading ring sits four marker units behind the statue, against its heading.
    for (int i = 0; i < track_object_list.count; i++) {
        const track_object* o = get_track_object(i);
        float hx = o->x - 4 * unit * std::sin(o->heading);
        float hz = o->z - 4 * unit * std::cos(o->heading);
        if (within(hx, hz, cx, cz, r)) {
            editor.drag_state = 2;
            editor.selected_statue = i;
            return;
        }
    }
    editor.drag_state = 0;
    editor.selected_statue = -1;
}

void drag_statue(float cx, float cz)
{
    if (!editable() || !valid_statue(editor.selected_statue))
        return;
    track_object* o = get_track_object(editor.selected_statue);
    if (editor.drag_state == 1) {
        o->x = cx;
        o->z = cz;
        drop_to_ground(o);
        changed_objects();
    } else if (editor.drag_state == 2) {
        // The value marks a statue turned toward the eye; writing an angle over it would lose that
        // mark.
        if (o->heading >= facing_heading)
            return;
        // The vector runs from cursor to statue, which keeps the heading ring on the cursor's
        // side: a cursor straight toward -z gives heading 0.
        float heading = wrap_editor_heading(std::atan2(o->x - cx, o->z - cz));
        // Two full turns down keep the direction and the upright mark. A new angle of 1.0 is
        // stored as about -11.57; one turn would give -5.28, which is above the upright limit.
        o->heading = o->heading <= upright_heading ? heading - 2 * two_pi : heading;
        drop_to_ground(o);
        editor.terrain->modified = 1;
    } else {
        return;
    }
    follow_start_gate(editor.selected_statue);
}

void delete_statue(float cx, float cz)
{
    if (!editable())
        return;
    float r = pick_radius();
    // Starts past the start gates, so they cannot be deleted.
    for (int i = first_track_object; i < track_object_list.count; i++) {
        track_object* o = get_track_object(i);
        if (!within(o->x, o->z, cx, cz, r))
            continue;
        // Freed before the entry goes, as the entry holds the pointer.
        free(o->shape);
        array_remove(&track_object_list, i);
        break;
    }
    changed_objects();
}

void copy_statue(float cx, float cz)
{
    if (!editable() || !valid_statue(editor.selected_statue))
        return;
    // By value: the list may move when it grows.
    track_object s = *get_track_object(editor.selected_statue);
    // The heading is passed on unwrapped, so a copy keeps the facing or upright mark it may carry.
    add_statue(cx, s.y_offset, cz, s.heading, s.model_name, s.texture_name, s.shape_name);
    changed_objects();
}

void interpolate_statues()
{
    int s = editor.selected_statue, n = track_object_list.count;
    // At least one statue must lie between the two ends: with n = 5, s = 2 is accepted and s = 3
    // refused.
    if (!editable() || s < 0 || s > n - 3)
        return;
    const track_object* first = get_track_object(s);
    // The whole run is checked before anything moves, so a mismatch leaves the track untouched.
    for (int i = s + 1; i < n; i++) {
        if (!alike(get_track_object(i), first)) {
            editor.status_text = "Bad match for interpolate!";
            return;
        }
    }
    const track_object* last = get_track_object(n - 1);
    for (int i = s + 1; i < n - 1; i++) {
        track_object* o = get_track_object(i);
        // With s = 2 and n = 6, statues 3 and 4 get u = 1/3 and 2/3; the ends keep their places.
        // Headings are not interpolated.
        float u = (float)(i - s) / (float)(n - 1 - s);
        o->x = first->x + u * (last->x - first->x);
        o->z = first->z + u * (last->z - first->z);
        drop_to_ground(o);
        follow_start_gate(i);
    }
    changed_objects();
}
