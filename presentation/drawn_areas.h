// What the open menu page drew this frame, as rectangles of the view: draw_menu records them, the
// filled rectangles and the text batches note them, and the messages drawn over the page keep
// clear of all of them, tables and pictures as much as rows.
#pragma once

// In heights of the view from its top-left corner, y down.
struct drawn_area {
    float x0, y0, x1, y1;
};

// Starts (forgetting the last frame's) and stops recording; areas are noted only in between.
void begin_drawn_areas();
void end_drawn_areas();
// The rectangle from (x0, y0) to (x1, y1) of the current GL transform, when recording with a GL
// context: its bounds in the view.
void note_drawn_area(float x0, float y0, float x1, float y1);
// The areas recorded since the last begin_drawn_areas; *count of them.
const drawn_area* recorded_areas(int* count);
