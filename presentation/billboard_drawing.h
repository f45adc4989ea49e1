// The billboards and wheel particles of the scene, drawn together after everything opaque: keyed
// by depth, only those in front of the eye listed, put far to near by a stable radix sort,
// regrouped by texture where that changes nothing on screen, and drawn upright facing the eye in
// batches of quads.
#pragma once

// The entries' depth keys have this resolution (1/1024 ft) and this offset, so that keys stay
// positive over any terrain.
constexpr double billboard_key_scale = 1024.0;
constexpr double billboard_key_offset = 16777216.0;

// Billboards drawn by the last scene.
extern int billboards_drawn;

// floor(depth x 1024 + 16777216), clamped to 0..INT_MAX before the conversion; -1 for a depth
// that is not a number.
int billboard_sort_key(float depth);
// Writes each drawable entry's key along the rotation's third column (rows first) and lists in
// order the indices of those in front of the eye; returns their count.
int list_billboards_in_front(const float rotation[9], const float eye[3], int* order);
// Sorts order by the entries' keys, smallest (farthest) first, keeping the order of equal keys;
// spare holds as many ints. Ends with order[count] = -1.
void sort_billboard_order(int* order, int* spare, int count);
// Moves a later entry of the same texture up behind each entry when it lies within lookahead
// places and no entry it passes overlaps it as seen from the eye along the horizontal right
// vector (x, z).
void group_billboard_textures(
    int* order, int count, int lookahead, const float right[2], const float eye[3]);
// The whole pass over the billboard pool for the camera rotation (rows first) and eye.
void draw_billboards(const float rotation[9], const float eye[3]);
