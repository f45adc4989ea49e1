// The widget kit's drawing: one record drawn as one row of a menu page or of the editor's panel,
// in the current menu transform, recording the row's window rectangle for the hit tests.
#pragma once

#include "race/setting_records.h"

struct menu_colour {
    float r, g, b, a;
};

// A row's box colour and the colour of its text.
struct colour_pair {
    menu_colour box;
    menu_colour text;
};

extern const colour_pair label_colours;
extern const colour_pair value_colours;
extern const colour_pair focus_colours;

constexpr float frame_thickness = 0.125f; // menu units

// The pen in menu units from the window's top-left corner (x right, y up) and the pixels per
// unit (y negative).
struct menu_pen {
    float x, y;
    float scale_x, scale_y;
};

// Moves the transform and the pen together.
void menu_translate(menu_pen* pen, float dx, float dy);
// The window rectangle of a row one unit high and width units wide at the pen.
void record_widget_rect(widget_rect* rect, const menu_pen* pen, float width);

void draw_filled_rect(const menu_colour* colour, float x0, float y0, float x1, float y1);
// A box at least width wide with a darker frame, and the text in it aligned by align (0 left,
// 0.5 centred, 1 right).
void draw_framed_text(const char* text, const menu_colour* text_colour, const menu_colour* box,
    float width, float align);

void draw_button_widget(
    button_widget* button, int focus, const menu_pen* pen, float width, float align);
// Two-part rows: the label takes the share split of the width, the value the rest.
void draw_choice_widget(
    choice_widget* choice, int focus, const menu_pen* pen, float width, float align, float split);
void draw_slider_widget(
    slider_widget* slider, int focus, const menu_pen* pen, float width, float align, float split);
