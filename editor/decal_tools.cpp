// The decal tools over the terrain's decal list, its grid and the editor's selection.
#include "editor/decal_tools.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "resources/angles.h"
#include "resources/short_random.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain_data.h"

#include <cmath>

namespace {

constexpr double inverse_two_pi = 0.15915494309189535;
// A random angle from a 15-bit value: uniform in -pi..pi.
constexpr float random_scale = 3.0518509e-05f;
// Ground flatter than this (squared horizontal part of the unit normal) has no uphill.
constexpr float flat_ground = 0.0009765625f;
// Serves both as a distance for moves and as radians for turns.
constexpr float drag_still = 0.001f;

terrain_data* terrain() { return editor.terrain; }

// Null without a terrain. at() does not check for that or for the range, so callers go through
// valid() or a loop bounded by the count first.
growable_array* list() { return editor.terrain ? &editor.terrain->decals : nullptr; }

bool has_list() { return list() && list()->items; }

decal* at(int i) { return static_cast<decal*>(list()->items) + i; }

bool valid(int i) { return has_list() && i >= 0 && i < list()->count; }

// Needed by everything that changes decals; picking and selecting ask only for has_list and so
// work on locked terrain.
bool editable() { return has_list() && !terrain()->edit_lock; }

int* selection() { return static_cast<int*>(editor.decal_selection.items); }

bool hide_different() { return hide_different_choice.current == 1; }

float spacing() { return (float)decal_spacing_slider.value; }

bool within(float x, float z, float cx, float cz, float r)
{
    float dx = x - cx, dz = z - cz;
    return dx * dx + dz * dz < r * r;
}

bool handle_within(const decal* d, float cx, float cz, float r)
{
    // The turning handle stands four marker units ahead of the centre. A decal's forward is (-sin,
    // -cos), so angle 0 faces toward smaller z.
    float unit = marker_unit();
    return within(d->x - 4 * unit * d->sin_angle, d->z - 4 * unit * d->cos_angle, cx, cz, r);
}

bool same_image(const decal& a, const decal& b)
{
    // Position, angle and size do not count, so turned or resized copies are still alike.
    return a.pixels == b.pixels && a.texture == b.texture && a.name == b.name;
}

// The decals loader keeps positions within a world size of the terrain.
void keep_in_bounds(decal* d)
{
    float w = terrain()->world_size;
    d->x = d->x < -w ? -w : (d->x > 2 * w ? 2 * w : d->x);
    d->z = d->z < -w ? -w : (d->z > 2 * w ? 2 * w : d->z);
}

void set_angle(decal* d, float angle)
{
    // The sine and cosine are stored beside the angle and read in its place elsewhere, so the
    // three must change together.
    d->angle = angle;
    d->sin_angle = std::sin(angle);
    d->cos_angle = std::cos(angle);
}

// Unlike wrap_angle this rounds to float at each step; kept so a turned decal gets the angle it
// always did.
float wrap_decal_angle(float angle)
{
    if (angle >= -pi_double && angle <= pi_double)
        return angle;
    // An angle of 4 becomes 7.14, then 1.137 turns, of which 0.137 is kept, giving 0.858 and
    // finally -2.283, which is 4 - 2 pi. The floor makes negative angles work too.
    float turns = (float)(angle + pi_double);
    turns = (float)(turns * inverse_two_pi);
    turns = turns - std::floor(turns);
    turns = (float)(turns * (2 * pi_double));
    return (float)(turns - pi_double);
}

float random_angle()
{
    return (float)next_short_random(&editor_random) * random_scale * 6.2831855f - 3.1415927f;
}

int selection_index_of(int i)
{
    for (int k = 0; k < editor.decal_selection.count; k++)
        if (selection()[k] == i)
            return k;
    return -1;
}

// Inserts d at k with everything that refers to the list moved along; 0 when it cannot grow.
int insert_decal(const decal& d, int k)
{
    // Nothing else is touched until the list has grown, so a failure leaves the indices and the
    // grid as they were.
    if (!array_insert(list(), k, &d))
        return 0;
    if (editor.current_decal >= k)
        editor.current_decal++;
    for (int n = 0; n < editor.decal_selection.count; n++)
        if (selection()[n] >= k)
            selection()[n]++;
    // The references are shifted before the new decal enters the grid; the other way round its own
    // entry would be shifted as well.
    renumber_decal_refs(terrain(), k, 1);
    add_decal_to_grid(terrain(), k);
    return 1;
}

void orient_new_decal(decal* made, const decal& current, float cx, float cz, int step)
{
    // Half the distance between the centres of neighbouring decals.
    float reach = current.size * spacing() * 0.5f;
    switch (orientation_choice.current) {
    case orient_random:
        set_angle(made, random_angle());
        break;
    case orient_flow:
        // Both differences are negated because forward is (-sin, -cos); the decal then faces from
        // the current one toward the cursor.
        set_angle(made, std::atan2(-(cx - current.x), -(cz - current.z)));
        break;
    case orient_flow2: {
        // Chain links: the new decal starts at the current one's front end.
        float jx = current.x - current.sin_angle * reach;
        float jz = current.z - current.cos_angle * reach;
        set_angle(made, std::atan2(-(cx - jx), -(cz - jz)));
        // A step sets the centre half a spacing beyond the joint, so the back end meets it.
        // Otherwise the centre is set back from the cursor so that the front end lies on it.
        if (step) {
            made->x = jx - made->sin_angle * reach;
            made->z = jz - made->cos_angle * reach;
        } else {
            made->x = cx + made->sin_angle * reach;
            made->z = cz + made->cos_angle * reach;
        }
        break;
    }
    case orient_uphill: {
        float n[3];
        terrain_normal_at(terrain(), made->x, made->z, n);
        float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float nx = n[0] / length, nz = n[2] / length;
        // The normal leans downhill and forward is the negative of (sin, cos), so its own
        // direction makes the decal face uphill. The limit is 1/32 squared, a slope of about 1.8
        // degrees.
        set_angle(made, nx * nx + nz * nz >= flat_ground ? std::atan2(nx, nz) : random_angle());
        break;
    }
    default:
        break;
    }
}

// Moves or turns the current decal (new values in moved) with the selection.
void change_current(const decal& moved)
{
    decal* d = at(editor.current_decal);
    remove_decal_from_grid(terrain(), editor.current_decal);
    decal old = *d;
    *d = moved;
    keep_in_bounds(d);
    // Read after clamping, so the selection follows the move the current decal really made, not
    // the one asked for.
    decal now = *d;
    add_decal_to_grid(terrain(), editor.current_decal);
    transform_selected_decals(old, now, 1.0f);
}

} // namespace

bool decals_alike(int a, int b) { return valid(a) && valid(b) && same_image(*at(a), *at(b)); }

int decal_insert_index(int i)
{
    int k = i;
    switch (level_choice.current) {
    case level_top:
        return list()->count;
    case level_bottom:
        return 0;
    case level_under_current:
        // Goes below the whole run of the same image: in A B B B with i = 3 it stops at 1, just
        // above A.
        while (k > 0 && decals_alike(k - 1, i))
            k--;
        return k;
    default:
        // Goes above the run instead: in A B B C with i = 1 the result is 3, between the last B
        // and C.
        k = i + 1;
        while (k < list()->count && decals_alike(k, i))
            k++;
        return k;
    }
}

void place_decal(float cx, float cz, int step)
{
    if (!editable() || !valid(editor.current_decal))
        return;
    // Held by value, since the insertions below shift the list while the old position is still
    // needed at the end.
    decal current = *at(editor.current_decal);
    decal made = current;
    if (step) {
        float dx = cx - current.x, dz = cz - current.z;
        float length = std::sqrt(dx * dx + dz * dz);
        if (length == 0.0f)
            return; // no direction to step in
        // Only the direction comes from the cursor: with size 10, spacing 0.5 and a cursor at (30,
        // 40) from the current decal, the step is (3, 4).
        float factor = 1.0f / length, advance = spacing() * current.size;
        made.x = current.x + dx * factor * advance;
        made.z = current.z + dz * factor * advance;
    } else {
        made.x = cx;
        made.z = cz;
    }
    orient_new_decal(&made, current, cx, cz, step);
    keep_in_bounds(&made);
    int k = decal_insert_index(editor.current_decal);
    if (!insert_decal(made, k))
        return;
    editor.current_decal = k;
    // Each selected decal is copied at its own level and the selection passes to the copy, leaving
    // the original in place. Indices are read afresh each round because every insertion may shift
    // them.
    for (int n = 0; n < editor.decal_selection.count; n++) {
        int e = selection()[n];
        decal copy = *at(e);
        int placed = decal_insert_index(e);
        if (insert_decal(copy, placed))
            selection()[n] = placed;
    }
    // The copies still lie on their originals; this carries them along by the move and turn from
    // the old current decal to the new one.
    transform_selected_decals(current, *at(editor.current_decal), 1.0f);
}

void press_decal_tool(float cx, float cz)
{
    if (!has_list())
        return;
    float r = pick_radius();
    int current = editor.current_decal;
    auto considered = [&](int i) { return !hide_different() || decals_alike(i, current); };
    // All centres are tried before any handle, so a centre in reach wins over the handle of a
    // decal earlier in the list. Within a pass the lowest index wins.
    for (int pass = 1; pass <= 2; pass++) {
        for (int i = 0; i < list()->count; i++) {
            const decal* d = at(i);
            bool near = pass == 1 ? within(d->x, d->z, cx, cz, r) : handle_within(d, cx, cz, r);
            if (!near || !considered(i))
                continue;
            // Pressing the current decal keeps the selection so that the group can be dragged;
            // picking another one drops it.
            if (i != editor.current_decal)
                editor.decal_selection.count = 0;
            // drag_decal reads this: 1 moves the decal, 2 turns it, and 0 paints new ones.
            editor.drag_state = pass;
            editor.current_decal = i;
            return;
        }
    }
    editor.drag_state = 0;
    place_decal(cx, cz, 0);
}

void drag_decal(float cx, float cz)
{
    if (!editable() || !valid(editor.current_decal))
        return;
    const decal* d = at(editor.current_decal);
    decal moved = *d;
    if (editor.drag_state == 1) {
        if (std::fabs(d->x - cx) < drag_still && std::fabs(d->z - cz) < drag_still)
            return;
        moved.x = cx;
        moved.z = cz;
        change_current(moved);
    } else if (editor.drag_state == 2) {
        // The handle lies on the forward side, so the angle from the cursor to the centre turns
        // the handle toward the cursor.
        float a = std::atan2(d->x - cx, d->z - cz);
        if (std::fabs(d->angle - a) < drag_still)
            return;
        set_angle(&moved, a);
        change_current(moved);
    } else {
        float reach = spacing() * d->size;
        float distance = std::hypot(cx - d->x, cz - d->z);
        if (orientation_choice.current == orient_flow2) {
            float fx = d->x - d->sin_angle * reach * 0.5f, fz = d->z - d->cos_angle * reach * 0.5f;
            distance = std::fmin(distance, std::hypot(cx - fx, cz - fz));
        }
        // The placed decal becomes the current one, so the next distance is measured from it and a
        // long drag leaves a spaced trail.
        if (distance > reach)
            place_decal(cx, cz, 0);
    }
}

void select_decals(float cx, float cz, int toggle, float radius)
{
    if (!has_list())
        return;
    // The radius can widen the pick radius but not narrow it.
    float reach = std::fmax(pick_radius(), radius);
    int current = editor.current_decal;
    for (int i = 0; i < list()->count; i++) {
        if (i == current || (hide_different() && !decals_alike(i, current)))
            continue;
        const decal* d = at(i);
        if (!within(d->x, d->z, cx, cz, reach) && !handle_within(d, cx, cz, reach))
            continue;
        int k = selection_index_of(i);
        // Without toggle, a decal that is already selected stays so, and sweeping over it again
        // adds no duplicate.
        if (k < 0)
            array_append(&editor.decal_selection, &i);
        else if (toggle)
            array_remove(&editor.decal_selection, k);
    }
}

void delete_decals(float cx, float cz, float radius)
{
    if (!editable())
        return;
    // Unlike in select_decals, a radius other than 0 is used as given, even when smaller than the
    // pick radius.
    float reach = radius == 0.0f ? pick_radius() : radius;
    bool have_model = valid(editor.current_decal);
    // A copy, because the current decal may itself be deleted while its image is still needed for
    // matching and for finding a successor.
    decal model = have_model ? *at(editor.current_decal) : decal{};
    if (!have_model)
        editor.current_decal = -1;
    for (int i = 0; i < list()->count;) {
        const decal* d = at(i);
        bool like = have_model && same_image(*d, model);
        if (!within(d->x, d->z, cx, cz, reach) || (hide_different() && !like)) {
            // i advances only past decals that stay; after a removal the next decal has moved into
            // slot i.
            i++;
            continue;
        }
        // The decal's own selection entry goes first; left in, the shift below would make it point
        // at the neighbour before it.
        int k = selection_index_of(i);
        if (k >= 0)
            array_remove(&editor.decal_selection, k);
        remove_decal_from_grid(terrain(), i);
        array_remove(list(), i);
        for (int n = 0; n < editor.decal_selection.count; n++)
            if (selection()[n] >= i)
                selection()[n]--;
        renumber_decal_refs(terrain(), i, -1);
        if (editor.current_decal > i)
            editor.current_decal--;
        else if (editor.current_decal == i)
            editor.current_decal = -1;
    }
    if (editor.current_decal != -1)
        return;
    // With the current decal gone the selection is emptied, and the last decal in the list with
    // the same image takes over. Without one, current_decal stays -1.
    editor.decal_selection.count = 0;
    for (int i = list()->count - 1; have_model && i >= 0; i--) {
        if (same_image(*at(i), model)) {
            editor.current_decal = i;
            return;
        }
    }
}

void transform_selected_decals(const decal& old, const decal& now, float factor)
{
    if (!editable())
        return;
    float delta = now.angle - old.angle;
    float c = std::cos(delta) * factor, s = std::sin(delta) * factor;
    for (int n = 0; n < editor.decal_selection.count; n++) {
        int i = selection()[n];
        if (!valid(i))
            continue;
        remove_decal_from_grid(terrain(), i);
        decal* d = at(i);
        // Offset and turn are taken relative to the old pose, so the group keeps its arrangement
        // around the current decal.
        float dx = d->x - old.x, dz = d->z - old.z, turn = d->angle - old.angle;
        // Turns the offset by delta in the sense of the decal angles: for a quarter turn and
        // factor 1, offset (1, 0) becomes (0, -1). The factor scales distances, not decal sizes.
        d->x = now.x + s * dz + c * dx;
        d->z = now.z + c * dz - s * dx;
        set_angle(d, wrap_decal_angle(now.angle + turn));
        keep_in_bounds(d);
        add_decal_to_grid(terrain(), i);
    }
}
