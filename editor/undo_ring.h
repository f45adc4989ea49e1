// The editor's eight-level undo of heights and shading. Each level keeps only the rectangle of
// samples that its commit changed, with their values from before it, so undo restores heights,
// shading and normal-map bytes bit for bit while a level costs what its stroke touched.
#pragma once

#include <cstddef>

constexpr int undo_level_count = 8;

struct undo_level {
    // Samples x0..x1 by z0..z1 (inclusive) differ from the snapshot before; none when x1 < x0.
    int x0, z0, x1, z1;
    float* heights; // the values from before the commit, rectangle rows along z
    unsigned char* shading;
    unsigned char* normals; // only while the terrain has normal-map bytes
    size_t room;            // samples the buffers hold
};

struct editor_undo_ring {
    undo_level levels[undo_level_count];
    int head;  // the level the next commit writes
    int depth; // levels holding snapshots; depth - 1 undo steps remain
    // The shading and normal-map bytes of the newest snapshot (its heights are height_copy).
    unsigned char* shading_copy;
    unsigned char* normals_copy;
};

// Makes the live heights the new reference and, when an edit is pending, a new undo level.
void commit_height_edit();
// Backspace: steps back to the snapshot before the newest one.
void undo_height_edit();

// Used by the editor's set-up and release.
void start_undo_ring();
void free_undo_ring();
