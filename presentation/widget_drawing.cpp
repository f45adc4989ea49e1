// Rows of the widget kit in immediate mode: translucent framed boxes and their texts.
#include "presentation/widget_drawing.h"

#include "platform/gl_caps.h"
#include "presentation/text_drawing.h"
#include "resources/text_layout.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float t = frame_thickness;

const char* text_or_empty(const char* text) { return text ? text : ""; }

const colour_pair& focus_or_value(int focus) { return focus ? focus_colours : value_colours; }

// A framed text at x in the current transform.
void framed_text_at(float x, const char* text, const colour_pair& colours, float width, float align)
{
    glPushMatrix();
    glTranslatef(x, 0, 0);
    draw_framed_text(text, &colours.text, &colours.box, width, align);
    glPopMatrix();
}

// Every slider up to 1000 reserves the width of "1000.00", so their tracks line up.
float slider_value_width(const slider_widget* slider)
{
    char text[64];
    // A maximum of 200 still measures "1000.00", while one of 5000 measures "5000.00".
    snprintf(text, sizeof text, "%.2f", slider->max > 1000 ? slider->max : 1000.0);
    return text_width(text);
}

} // namespace

void fill_rect_colour(const menu_colour* c, float x0, float y0, float x1, float y1)
{
    draw_filled_rect(c->r, c->g, c->b, c->a, x0, y0, x1, y1);
}

void draw_frame(const menu_colour* c, float left, float top, float right, float bottom)
{
    fill_rect_colour(c, left - t, top + t, right + t, top);
    fill_rect_colour(c, left - t, bottom, right + t, bottom - t);
    // The side bars stop at top and bottom because the horizontal bars already cover the corners;
    // overlapping there would blend the corners once more. With an alpha of 0.5, a bar and the
    // fill below together cover 0.75 of the background.
    fill_rect_colour(c, left - t, top, left, bottom);
    fill_rect_colour(c, right, top, right + t, bottom);
    fill_rect_colour(c, left - t, top + t, right + t, bottom - t);
}

void draw_framed_text(const char* text, const menu_colour* text_colour, const menu_colour* box,
    float width, float align)
{
    float text_w = text_width(text);
    // The box grows to fit a longer text, which leaves no room to shift, so align then has no
    // effect. A text 4 wide in a box 10 wide, centred, moves by (10 - 4) * 0.5 = 3.
    float w = width > text_w ? width : text_w;
    draw_frame(box, 0, 1, w, 0);
    glPushMatrix();
    glTranslatef((w - text_w) * align, 0, 0);
    const menu_colour* c = text_colour;
    draw_text_rgba(c->r, c->g, c->b, c->a, text);
    glPopMatrix();
}

void record_widget_rect(widget_rect* rect, const menu_pen* pen, float width)
{
    rect->x0 = int(pen->x * pen->scale_x);
    // y0 comes from the row's upper edge and y1 from its lower one. With pen y 3 and scale_y 20,
    // y0 is 80 and y1 is 60.
    rect->y0 = int((pen->y + 1) * pen->scale_y);
    rect->x1 = int(pen->scale_x * (pen->x + width));
    rect->y1 = int(pen->y * pen->scale_y);
}

void draw_button_widget(
    button_widget* button, int focus, const menu_pen* pen, float width, float align)
{
    draw_label_widget(button, &focus_or_value(focus), pen, width, align);
}

void draw_label_widget(button_widget* button, const colour_pair* colours, const menu_pen* pen,
    float width, float align)
{
    // The rectangle keeps the width passed in, even where a longer text widens the drawn box.
    record_widget_rect(&button->rect, pen, width);
    if (have_gl_context())
        framed_text_at(0, text_or_empty(button->label), *colours, width, align);
}

void draw_toggle_widget(
    button_widget* button, int state, int focus, const menu_pen* pen, float width, float align)
{
    // Focus overrides the stripe. A negative odd state also counts as odd, since its remainder is
    // -1 and not 0.
    const colour_pair& colours = focus ? focus_colours
        : state % 2                    ? list_colours_odd
                                       : list_colours_even;
    draw_label_widget(button, &colours, pen, width, align);
}

void draw_choice_widget(
    choice_widget* choice, int focus, const menu_pen* pen, float width, float align, float split)
{
    record_widget_rect(&choice->rect, pen, width);
    if (!have_gl_context())
        return;
    // Without names, or with current out of range, the value box is drawn empty instead of reading
    // outside the array.
    const char* name = choice->names && choice->current >= 0 && choice->current < choice->count
        ? choice->names[choice->current]
        : "";
    // The two boxes touch at width x split.
    float l = width * split;
    // The label's right bar fills l - t to l and the value's left bar l to l + t, so the bars meet
    // without overlapping.
    framed_text_at(0, text_or_empty(choice->label), label_colours, l - t, align);
    framed_text_at(l + t, text_or_empty(name), focus_or_value(focus), width - l - t, align);
}

void draw_slider_widget(
    slider_widget* slider, int focus, const menu_pen* pen, float width, float align, float split)
{
    record_widget_rect(&slider->rect, pen, width);
    float l = width * split;
    // These are the ends of the track filled below, l + t to width, in window units. They have to
    // change together with the drawing, or pointer positions no longer match the bar.
    slider->track_x0 = int(pen->scale_x * (pen->x + l + t));
    slider->track_x1 = int(pen->scale_x * (pen->x + width));
    if (!have_gl_context())
        return;
    float value_w = slider_value_width(slider);
    char value[64];
    snprintf(value, sizeof value, "%.2f", slider->value);
    // The 3 * t leaves room for the label's right bar, the value's left bar and the value's right
    // bar, which ends at l where the track's frame begins.
    framed_text_at(0, text_or_empty(slider->label), label_colours, l - value_w - 3 * t, align);
    framed_text_at(l - value_w - t, value, label_colours, value_w, 1);

    const colour_pair& colours = focus_or_value(focus);
    float track_w = width - l - t;
    framed_text_at(l + t, "", colours, track_w, 0);
    double span = slider->max - slider->min;
    // An empty or reversed range gives an empty track instead of a division by zero. With a range
    // of 0 to 200, a value of 50 fills a quarter; 250 fills the whole track, though the number
    // still reads 250.00.
    double f = span > 0 ? (slider->value - slider->min) / span : 0;
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    fill_rect_colour(&colours.text, l + t, 0, l + t + track_w * float(f), 1);
}

void draw_text_field_widget(
    text_field_widget* field, int focus, const menu_pen* pen, float width, float align, float split)
{
    record_widget_rect(&field->rect, pen, width);
    if (!have_gl_context())
        return;
    float l = width * split;
    const colour_pair& colours = focus_or_value(focus);
    framed_text_at(0, text_or_empty(field->label), label_colours, l - t, align);
    glPushMatrix();
    glTranslatef(l + t, 0, 0);
    float box = width - l - t;
    // Drawn before the clip planes are enabled, because its frame bars lie outside 0 to box and
    // would be cut off.
    draw_framed_text("", &colours.text, &colours.box, box, 0);
    // A text longer than the box (a long server address) ends at the box's edge.
    const double from_left[4] = {1, 0, 0, 0}, to_right[4] = {-1, 0, 0, box};
    // GL transforms a plane by the modelview matrix current at this call, so the planes must be
    // set after the translation to the value box. They keep x >= 0 and box - x >= 0: in a box 12
    // wide, x = 13 gives -1 and is cut.
    glClipPlane(GL_CLIP_PLANE0, from_left);
    glClipPlane(GL_CLIP_PLANE1, to_right);
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
    // Drawn before the text, so the character shows over it.
    if (focus)
        draw_text_cursor(field, 0.5f, field->cursor);
    const menu_colour& c = colours.text;
    draw_text_rgba(c.r, c.g, c.b, c.a, field->buffer);
    // Left enabled, the planes would also cut whatever is drawn after this row.
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glPopMatrix();
}

void draw_text_cursor(const text_field_widget* field, float grey, int position)
{
    int length = int(strlen(field->buffer));
    if (position < 0 || position > length)
        return;
    // The cursor's place is the measured width of the text before it. In "abc", position 1
    // measures "a" and covers "b"; position 3 measures all of it and covers a blank.
    std::string before(field->buffer, size_t(position));
    char at[2] = {position < length ? field->buffer[position] : ' ', 0};
    float x0 = text_width(before.c_str()), x1 = x0 + text_width(at);
    // The block is plain opaque grey. Both states stay off here, and draw_text enables them again
    // when it has something to draw.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(grey, grey, grey, 1);
    glBegin(GL_QUADS);
    glVertex2f(x0, 0);
    glVertex2f(x0, 1);
    glVertex2f(x1, 1);
    glVertex2f(x1, 0);
    glEnd();
}
