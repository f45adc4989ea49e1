// The brushes and Snap over the live heights and the editor's height copy.
#include "editor/height_brushes.h"

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "editor/gradients.h"
#include "editor/object_seating.h"
#include "editor/stroke_geometry.h"
#include "editor/triangle_grid.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_shading.h"

#include <cmath>
#include <vector>

namespace {

// Changes the live heights around the cursor, either with a brush swept along a stroke or by
// snapping a block to a coarser level. A brush computes a target for each sample from the height
// copy, the committed surface or the current gradient, blends it by distance from the stroke, and
// passes it through the limits of the gradient step and the submode. Results go through
// store_height, which honours the edit lock, and finish_application then requests an update,
// reshades and reseats objects. Both entry points need a terrain and a height copy.
enum { submode_assign, submode_raise_only, submode_lower_only };
constexpr int max_smooth_reach = 1024;

// Sample indices with both corners included.
struct sample_rect {
    int x0, z0, x1, z1;
};

// The Strength slider is a power of two: 3 gives 8 and -1 gives 0.5. Raise and Lower use the
// result as a height, Smooth as a radius in samples, Smudge as a length in sample spacings, Snap
// as a block size and the gradient modes as a fraction.
float amount() { return exp2f((float)strength_slider.value); }

// A range test, so the four gradient modes must stay next to each other in the mode enumeration.
bool gradient_mode(int mode) { return mode >= mode_linear_paint && mode <= mode_radial_add; }

// Stores a tool's result unless the track is locked.
void store_height(terrain_data* t, size_t sample, float h)
{
    if (t->edit_lock)
        return;
    t->modified = 1;
    // The range is only widened here; lowering the highest sample does not shrink it.
    if (h > t->max_height)
        t->max_height = h;
    if (h < t->min_height)
        t->min_height = h;
    t->heights[sample] = h;
}

void finish_application(terrain_data* t, sample_rect r)
{
    editor.edit_pending = 1;
    editor.status_text = "Update needed!";
    update_terrain_shading(t, r.x0, r.z0, r.x1, r.z1);
    t->heights_generation++;
    // Under the lock no height has changed, so the objects stay where they are.
    if (!t->edit_lock)
        reseat_track_objects(r.x0, r.z0, r.x1, r.z1);
}

// The mean of the height copy over a disc of rows, updated along a row: one column leaves and
// one enters per disc row.
struct disc_mean {
    const terrain_data* t;
    const float* copy;
    int reach; // U
    // Indexed by the row's distance from the centre row, with reach entries. It must be filled
    // before at() is called.
    std::vector<int> half_widths;
    // No sample has a row of -2, so the first call takes the full sum.
    int last_j = -2, last_i = -2;
    double sum = 0;
    int count = 1;

    float h(int j, int i) const
    {
        int last = t->dim - 1;
        // Indices outside the terrain repeat the edge sample, so the disc keeps its full count at
        // the border.
        return copy[(size_t)clamp_int(j, 0, last) + (size_t)t->dim * clamp_int(i, 0, last)];
    }

    float at(int j, int i)
    {
        // One step to the right along the same row can reuse the sum. With w = 2, moving from
        // column 5 to 6 adds column 8 and drops column 3, and count stays the same.
        if (last_i == i && last_j == j - 1) {
            for (int k = -(reach - 1); k <= reach - 1; k++) {
                int w = half_widths[k < 0 ? -k : k];
                sum += (double)h(j + w, i + k) - (double)h(j - w - 1, i + k);
            }
        } else {
            sum = 0;
            count = 0;
            for (int k = -(reach - 1); k <= reach - 1; k++) {
                int w = half_widths[k < 0 ? -k : k];
                for (int c = j - w; c <= j + w; c++)
                    sum += h(c, i + k);
                count += 2 * w + 1;
            }
        }
        last_j = j;
        last_i = i;
        return (float)(sum / (count > 0 ? count : 1));
    }
};

// Smudge: the stroke-start surface along the way from the cursor towards its trailing anchor.
float smudge_target(const terrain_data* t, float qx, float qz, float px, float pz)
{
    float ux = editor.smudge_x - px, uz = editor.smudge_z - pz;
    float length = std::hypot(ux, uz);
    if (length > 0) {
        ux /= length;
        uz /= length;
    }
    float spacing = t->sample_spacing, reach = spacing * amount(), sum = 0;
    int count = 0;
    // Half-spacing steps starting at the sample itself: spacing 1 and amount 2 read at 0, 0.5, 1
    // and 1.5. When the anchor lies on the cursor the direction is zero, so the reads all fall on
    // the sample.
    for (float m = 0; m < reach; m += spacing * 0.5f, count++)
        sum += world_height_at_level(t, t->levels, qx + m * ux, qz + m * uz);
    return count ? sum / (float)count : 0.0f;
}

} // namespace

void apply_height_brush(int mode, float ax, float az, float px, float pz, float outer, float core)
{
    terrain_data* t = editor.terrain;
    const gradient* g = current_gradient_record();
    if (!t || !editor.height_copy || (gradient_mode(mode) && !g))
        return;
    float spacing = t->sample_spacing, a = amount();
    int last = t->dim - 1;
    // The box around both stroke ends, grown by the outer radius and clamped to the grid. With
    // spacing 2, ends at x = 10 and 16 and radius 5, it covers columns 2 to 11.
    sample_rect r = {clamp_int((int)std::floor((std::fmin(ax, px) - outer) / spacing), 0, last),
        clamp_int((int)std::floor((std::fmin(az, pz) - outer) / spacing), 0, last),
        clamp_int((int)std::ceil((std::fmax(ax, px) + outer) / spacing), 0, last),
        clamp_int((int)std::ceil((std::fmax(az, pz) + outer) / spacing), 0, last)};
    disc_mean smooth = {t, editor.height_copy, clamp_int((int)a, 1, max_smooth_reach), {}};
    // Half the width of each disc row, rounded down: a reach of 5 gives 5, 4, 4, 4, 3.
    if (mode == mode_smooth)
        for (int k = 0; k < smooth.reach; k++)
            smooth.half_widths.push_back(
                (int)std::sqrt((float)(smooth.reach * smooth.reach - k * k)));
    // The share of the way a gradient mode moves per application; an amount of 1 or more arrives
    // in one.
    float fraction = std::fmin(std::fmax(a, 0.0f), 1.0f);
    for (int i = r.z0; i <= r.z1; i++) {
        for (int j = r.x0; j <= r.x1; j++) {
            float qx = (float)j * spacing, qz = (float)i * spacing;
            float d = distance_to_stroke(qx, qz, ax, az, px, pz);
            if (d >= outer)
                continue;
            float weight = 1;
            // Full weight inside the core, then a smooth fall to 0 at the outer radius, passing
            // 0.5 halfway. When core equals outer this branch is not reached, so the division is
            // never by zero.
            if (d >= core) {
                float u = (d - core) / (outer - core);
                weight = 1 - 3 * u * u + 2 * u * u * u;
            }
            size_t sample = (size_t)j + (size_t)t->dim * i;
            float h0 = editor.height_copy[sample], live = t->heights[sample], target = h0;
            switch (mode) {
            case mode_raise:
                // Measured from the stroke-start height, so repeated passes do not add up: a start
                // of 10 and an amount of 2 give 12 each time.
                target = h0 + a;
                break;
            case mode_lower:
                target = h0 - a;
                break;
            case mode_smooth:
                // The running sum relies on columns being visited in rising order; after a skipped
                // sample it is rebuilt in full.
                target = smooth.at(j, i);
                break;
            case mode_smudge:
                target = smudge_target(t, qx, qz, px, pz);
                break;
            case mode_linear_paint:
                target = linear_gradient_height(g, qx, qz);
                break;
            case mode_linear_add:
                target = linear_gradient_height(g, qx, qz) + h0;
                break;
            case mode_radial_paint:
                target = radial_gradient_height(g, qx, qz);
                break;
            case mode_radial_add:
                target = radial_gradient_height(g, qx, qz) + h0;
                break;
            }
            float result = h0 + (target - h0) * weight;
            // A sample only moves further from its stroke-start height until the next commit.
            if (!(std::fabs(result - h0) > std::fabs(live - h0)))
                continue;
            if (gradient_mode(mode)) {
                // The step is a share of the whole way and is added to the live height without
                // passing the result. From 0 towards 8 with fraction 0.25 the height goes 2, 4, 6,
                // 8.
                float step = (result - h0) * fraction, candidate = live + step;
                result = step >= 0 ? std::fmin(result, candidate) : std::fmax(result, candidate);
            }
            // The limit is the stroke-start height, not the live one.
            if (submode_choice.current == submode_raise_only)
                result = std::fmax(result, h0);
            else if (submode_choice.current == submode_lower_only)
                result = std::fmin(result, h0);
            store_height(t, sample, result);
        }
    }
    finish_application(t, r);
}

void snap_height_block(float cx, float cz)
{
    terrain_data* t = editor.terrain;
    if (!t || !editor.height_copy)
        return;
    float spacing = t->sample_spacing, a = amount();
    int k = 0;
    // Finds the smallest power-of-two block at least as large as the amount, limited by the number
    // of levels. Spacing 1 and amount 5 pass 2 and 4 and stop at k = 3, a block of 8 samples.
    if (spacing < a)
        for (k = 1; spacing * exp2f((float)k) < a && k < t->levels; k++) {}
    int block = 1 << k, last = t->dim - 1;
    auto first_of = [&](float v) {
        int f = (int)std::floor(v / spacing);
        // Rounds down to a block boundary: with blocks of 8, sample 13 starts at 8. Points outside
        // the terrain are brought to its first or last sample.
        return f < 0 ? 0 : (f / block * block > last ? last : f / block * block);
    };
    int x0 = first_of(cx), z0 = first_of(cz);
    int x1 = x0 + block > last ? last : x0 + block, z1 = z0 + block > last ? last : z0 + block;
    // Both edges are included, so the block's border samples also take the coarser level's
    // heights.
    for (int i = z0; i <= z1; i++)
        for (int j = x0; j <= x1; j++)
            store_height(
                t, (size_t)j + (size_t)t->dim * i, grid_height_at_level(t, t->levels - k, j, i));
    // The rectangle passed on is one sample wider than the block on each side and is not clamped
    // here.
    finish_application(t, {x0 - 1, z0 - 1, x1 + 1, z1 + 1});
}
