// The 2-D spaces of the menus and overlays over the last projection's view: the transform from
// a page's menu units onto the 4:3 menu area of the window, with the pen that follows it in
// window terms so each row can record its pixel rectangle; the plain row projection of the HUD
// and overlays (one unit one text row); and their filled rectangles.
#pragma once

// The pen in menu units from the window's top-left corner (x right, y up; pages draw at
// negative y) and the pixels per menu unit (y negative).
struct menu_pen {
    float x, y;
    float scale_x, scale_y;
};

// What begin_menu_projection loads: translate, then scale by scale in all three axes, then
// move to the page's start; and the pen there.
struct menu_transform {
    float translate[3];
    float scale;
    menu_pen pen;
};

// The transform of a page of rows rows starting at (x0, y0) for a view of half extents w, h at
// distance 1 in a window of width x height pixels. A window wider than 4:3 gets side bars; an
// exactly 4:3 one counts as not wider.
menu_transform menu_transform_for(
    int rows, float x0, float y0, float w, float h, int width, int height);

// Pushes the modelview matrix and loads the page's transform for the current view and window;
// the pen at (x0, y0).
menu_pen begin_menu_projection(int rows, float x0, float y0);
// Moves the GL transform and the pen together.
void menu_translate(menu_pen* pen, float dx, float dy);
// Pushes the matrix and maps one unit to one text row of a window rows high, origin at the
// window's left edge one row below its top.
void begin_row_projection(int rows);
// Pops the matrix pushed by either projection.
void end_menu_projection();
// Texturing off, blended with source alpha: one quad from (x0, y0) to (x1, y1) in the current
// transform.
void draw_filled_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
// The same over the whole view at distance 1, the model-view reset to identity first.
void shade_whole_view(float r, float g, float b, float a);
