// The undo ring: commits compare the live heights and shading with the newest snapshot and keep
// the changed rectangle's old values in the next level; undo writes them back.
#include "editor/undo_ring.h"

#include "editor/editor.h"
#include "editor/object_seating.h"
#include "platform/memory.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_shading.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int shading_bytes = 3; // per sample, also for the normal-map bytes

// The live maps and their references of the newest snapshot; normal bytes only when both exist.
struct sample_maps {
    float* live_heights;
    float* copy_heights;
    unsigned char* live_shading;
    unsigned char* copy_shading;
    unsigned char* live_normals;
    unsigned char* copy_normals;
};

// Gathers the pointers afresh for each use. A live pointer and its copy are set together or both
// stay null, so later code tests only the live one.
sample_maps current_maps()
{
    terrain_data* t = editor.terrain;
    editor_undo_ring& ring = editor.undo;
    sample_maps m = {t->heights, editor.height_copy, nullptr, nullptr, nullptr, nullptr};
    if (t->shading && ring.shading_copy) {
        m.live_shading = t->shading;
        m.copy_shading = ring.shading_copy;
    }
    if (t->normal_bytes && ring.normals_copy) {
        m.live_normals = t->normal_bytes;
        m.copy_normals = ring.normals_copy;
    }
    return m;
}

// Compares bytes, not float values, so even 0.0 against -0.0 counts as a change and undo can
// restore exact bits.
bool sample_differs(const sample_maps& m, size_t k)
{
    if (memcmp(m.live_heights + k, m.copy_heights + k, sizeof(float)) != 0)
        return true;
    if (m.live_shading &&
        memcmp(m.live_shading + shading_bytes * k, m.copy_shading + shading_bytes * k,
            shading_bytes) != 0)
        return true;
    return m.live_normals &&
        memcmp(m.live_normals + shading_bytes * k, m.copy_normals + shading_bytes * k,
            shading_bytes) != 0;
}

// Tests a whole row at once, so that find_changed_rect searches sample by sample only in rows that
// hold a change.
bool row_differs(const sample_maps& m, size_t first, int dim)
{
    if (memcmp(m.live_heights + first, m.copy_heights + first, sizeof(float) * dim) != 0)
        return true;
    size_t bytes = (size_t)shading_bytes * dim, at = shading_bytes * first;
    if (m.live_shading && memcmp(m.live_shading + at, m.copy_shading + at, bytes) != 0)
        return true;
    return m.live_normals && memcmp(m.live_normals + at, m.copy_normals + at, bytes) != 0;
}

struct sample_rect {
    int x0, z0, x1, z1; // inclusive; empty when x1 < x0
};

// The bounding rectangle of every sample where the live maps differ from the references.
sample_rect find_changed_rect(const sample_maps& m, int dim)
{
    // Starts inside out: the first changed row is searched from both sides in full, and without
    // changes the rectangle stays empty.
    sample_rect r = {dim, dim, -1, -1};
    for (int z = 0; z < dim; z++) {
        size_t row = (size_t)dim * z;
        if (!row_differs(m, row, dim))
            continue;
        // Only columns outside the bounds found so far can widen them. If an earlier row gave
        // 3..5, this row is searched left of 3 and right of 5, and a change at 4 alone extends
        // just z1.
        for (int x = 0; x < r.x0; x++) {
            if (sample_differs(m, row + x)) {
                r.x0 = x;
                break;
            }
        }
        for (int x = dim - 1; x > r.x1; x--) {
            if (sample_differs(m, row + x)) {
                r.x1 = x;
                break;
            }
        }
        // Still dim only until the first changed row is met.
        if (r.z0 == dim)
            r.z0 = z;
        r.z1 = z;
    }
    return r;
}

void release_level(undo_level* level)
{
    free(level->heights);
    free(level->shading);
    free(level->normals);
    *level = {};
    // Zeroed bounds would mean the single sample (0, 0), so x1 has to be set to -1 to make the
    // level empty.
    level->x1 = -1;
}

// Keeps the level's buffers when they are large enough and include one for each map in use;
// otherwise replaces them, discarding their contents. The caller sets the rectangle afterwards,
// because releasing the level clears it.
void make_room(undo_level* level, size_t samples, const sample_maps& m)
{
    if (level->room >= samples && (!m.live_shading || level->shading) &&
        (!m.live_normals || level->normals))
        return;
    release_level(level);
    level->heights = (float*)xmalloc(sizeof(float) * samples);
    if (m.live_shading)
        level->shading = (unsigned char*)xmalloc(shading_bytes * samples);
    if (m.live_normals)
        level->normals = (unsigned char*)xmalloc(shading_bytes * samples);
    level->room = samples;
}

// Copies the rectangle's rows between the maps (at sample offsets of the grid) and the level's
// buffers. to_level: references into the level, then live into the references. Else the level
// into both.
void copy_rect(undo_level* level, const sample_maps& m, int dim, bool to_level)
{
    int width = level->x1 - level->x0 + 1;
    for (int z = level->z0; z <= level->z1; z++) {
        // The level's rows are packed without gaps. With dim 513 and a rectangle of x 10..12, z
        // 5..6, row 6 starts at grid sample 3088 and at saved sample 3.
        size_t grid = (size_t)dim * z + level->x0, saved = (size_t)width * (z - level->z0);
        size_t h_bytes = sizeof(float) * width, s_bytes = (size_t)shading_bytes * width;
        if (to_level) {
            // The reference must be saved before the next line overwrites it, or the old heights
            // would be lost.
            memcpy(level->heights + saved, m.copy_heights + grid, h_bytes);
            memcpy(m.copy_heights + grid, m.live_heights + grid, h_bytes);
        } else {
            memcpy(m.live_heights + grid, level->heights + saved, h_bytes);
            // The reference follows the live map, so the next commit does not see the undo itself
            // as an edit.
            memcpy(m.copy_heights + grid, level->heights + saved, h_bytes);
        }
        struct {
            unsigned char *live, *copy, *kept;
        } bytes[] = {{m.live_shading, m.copy_shading, level->shading},
            {m.live_normals, m.copy_normals, level->normals}};
        for (auto& b : bytes) {
            // A map that is absent now, or that the level has no buffer for, is left alone in both
            // directions.
            if (!b.live || !b.kept)
                continue;
            unsigned char* g_live = b.live + shading_bytes * grid;
            unsigned char* g_copy = b.copy + shading_bytes * grid;
            unsigned char* kept = b.kept + shading_bytes * saved;
            if (to_level) {
                memcpy(kept, g_copy, s_bytes);
                memcpy(g_copy, g_live, s_bytes);
            } else {
                memcpy(g_live, kept, s_bytes);
                memcpy(g_copy, kept, s_bytes);
            }
        }
    }
}

} // namespace

// Needs a loaded terrain. Levels are cleared without freeing, so buffers of an earlier ring must
// have gone through free_undo_ring first. The height reference is not set up here.
void start_undo_ring()
{
    terrain_data* t = editor.terrain;
    editor_undo_ring& ring = editor.undo;
    size_t samples = (size_t)t->dim * t->dim;
    for (undo_level& level : ring.levels) {
        level = {};
        level.x1 = -1;
    }
    ring.head = 0;
    ring.depth = 0;
    ring.shading_copy = nullptr;
    ring.normals_copy = nullptr;
    if (t->shading) {
        ring.shading_copy = (unsigned char*)xmalloc(shading_bytes * samples);
        memcpy(ring.shading_copy, t->shading, shading_bytes * samples);
    }
    if (t->normal_bytes) {
        ring.normals_copy = (unsigned char*)xmalloc(shading_bytes * samples);
        memcpy(ring.normals_copy, t->normal_bytes, shading_bytes * samples);
    }
}

// Leaves an empty ring with null pointers, so a second call does no harm. The height copy is not
// freed here.
void free_undo_ring()
{
    editor_undo_ring& ring = editor.undo;
    for (undo_level& level : ring.levels)
        release_level(&level);
    free(ring.shading_copy);
    free(ring.normals_copy);
    ring.shading_copy = nullptr;
    ring.normals_copy = nullptr;
    ring.head = 0;
    ring.depth = 0;
}

// Sets the status even when nothing is pending, so undo_height_edit writes its own message after
// calling this.
void commit_height_edit()
{
    editor.status_text = "OK";
    if (!editor.edit_pending || !editor.terrain)
        return;
    editor.edit_pending = 0;
    int dim = editor.terrain->dim;
    sample_maps maps = current_maps();
    editor_undo_ring& ring = editor.undo;
    undo_level* level = &ring.levels[ring.head];
    sample_rect changed = find_changed_rect(maps, dim);
    // An edit that changed nothing needs no buffers but still takes a level, and undoing it writes
    // back no samples.
    if (changed.x1 >= changed.x0) {
        size_t width = (size_t)(changed.x1 - changed.x0 + 1);
        make_room(level, width * (size_t)(changed.z1 - changed.z0 + 1), maps);
    }
    level->x0 = changed.x0;
    level->z0 = changed.z0;
    level->x1 = changed.x1;
    level->z1 = changed.z1;
    if (level->x1 >= level->x0)
        copy_rect(level, maps, dim, true);
    // Once all eight levels are in use, head points at the oldest, which the next commit
    // overwrites.
    ring.head = (ring.head + 1) % undo_level_count;
    if (ring.depth < undo_level_count)
        ring.depth++;
}

void undo_height_edit()
{
    terrain_data* t = editor.terrain;
    if (!t)
        return;
    // Checked before the commit, so a refused undo leaves the ring and the pending edit as they
    // were.
    if (t->edit_lock) {
        editor.status_text = "Undo refused: the track is locked";
        return;
    }
    // A pending edit becomes a level of its own first, so it is the one undone. With depth 2 the
    // commit makes it 3 and the undo brings it back to 2.
    commit_height_edit();
    editor_undo_ring& ring = editor.undo;
    // The oldest level counts as the base and is not undone, so eight levels give at most seven
    // steps back.
    if (ring.depth < 2) {
        editor.status_text = "No more undo levels!";
        return;
    }
    // The newest level holds what its commit changed; writing that back gives the one before.
    ring.head = (ring.head + undo_level_count - 1) % undo_level_count;
    ring.depth--;
    editor.edit_pending = 0;
    undo_level* level = &ring.levels[ring.head];
    if (level->x1 >= level->x0) {
        copy_rect(level, current_maps(), t->dim, false);
        // The objects are reseated after the heights are back, so they rest on the restored
        // ground.
        reseat_track_objects(level->x0, level->z0, level->x1, level->z1);
    }
    t->heights_generation++;
    invalidate_ground_textures(t, 0, 0, t->dim, t->dim);
    editor.status_text = "Undo!";
}
