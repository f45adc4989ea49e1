// The widget kit's drawing: one record drawn as one row of a menu page or of the editor's panel,
// in the current menu transform. Each row first records its window rectangle in the record (for
// the pointer's hit tests until the next frame), then draws; without a GL context it only
// records.
#pragma once
#include "presentation/menu_colours.h"
#include "presentation/menu_projection.h"
#include "race/setting_records.h"

// Primitives, in menu units of the current transform.
void fill_rect_colour(const menu_colour* colour, float x0, float y0, float x1, float y1);
// The framed box of draw_framed_text around any rectangle (y up: top above bottom).
void draw_frame(const menu_colour* colour, float left, float top, float right, float bottom);
// One row box at least width wide with the text inside, shifted by align (0 left, 0.5 centred,
// 1 right). The translucent box colour covers the frame bars twice, so they show darker.
void draw_framed_text(const char* text, const menu_colour* text_colour, const menu_colour* box,
    float width, float align);

// The window rectangle of a row one unit high and width units wide at the pen.
void record_widget_rect(widget_rect* rect, const menu_pen* pen, float width);

// Rows: width in menu units, align for the texts, split the label part's share of two-part rows.
void draw_button_widget(
    button_widget* button, int focus, const menu_pen* pen, float width, float align);
// In a colour pair of the caller's (the green start buttons).
void draw_label_widget(button_widget* button, const colour_pair* colours, const menu_pen* pen,
    float width, float align);
// A list entry striped by its state number.
void draw_toggle_widget(
    button_widget* button, int state, int focus, const menu_pen* pen, float width, float align);
void draw_choice_widget(
    choice_widget* choice, int focus, const menu_pen* pen, float width, float align, float split);
void draw_slider_widget(
    slider_widget* slider, int focus, const menu_pen* pen, float width, float align, float split);
// The text, and the cursor, end at the value box's edge however long the text is.
void draw_text_field_widget(text_field_widget* field, int focus, const menu_pen* pen, float width,
    float align, float split);
// The edit cursor under the character at position (a blank's width at the end of the text);
// nothing beyond the text.
void draw_text_cursor(const text_field_widget* field, float grey, int position);
