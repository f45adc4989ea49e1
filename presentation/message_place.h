// Where the newest messages stand over an open page: of the places the page's drawn areas leave
// clear, the one that shows the most of them, oldest first. The results overlay draws them there.
#pragma once
#include "presentation/drawn_areas.h"

// In rows of the overlay from the window's top-left corner. The messages' column runs from left
// to right; their first row from first_top down, tried from preferred_top first; their last
// row ends at bottom at the latest. margin stays clear around them, and no place is narrower
// than narrowest.
struct message_room {
    float left, right;
    float first_top, preferred_top, bottom;
    float margin, narrowest;
    int message_count;
    // rows[m]: rows message m (0 the oldest) takes wrapped at width, for the first count.
    void (*message_rows)(float width, int* rows, int count);
};

// In rows of the overlay; rows is how many of the messages' rows, wrapped at width, are drawn
// from the oldest: whole messages, or the oldest one's first rows where no place holds it
// whole; 0 where nothing is clear.
struct message_place {
    float x, top, width;
    int rows;
};

// The place showing the most whole messages (else the most rows of the oldest), then the widest,
// then the first from preferred_top down, from the left. areas are what the page drew, in
// heights of the view (scale rows to a height).
message_place find_message_place(
    const message_room& room, const drawn_area* areas, int area_count, float scale);
