// Rows of the widget kit in immediate mode: translucent framed boxes and their texts.
#include "presentation/widget_drawing.h"

#include "presentation/text_drawing.h"
#include "presentation/text_layout.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>

const colour_pair label_colours = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}};
const colour_pair value_colours = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const colour_pair focus_colours = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};

namespace {

// Where the slider's value box lies: every slider up to 1000 reserves the width of "1000.00".
float slider_value_width(const slider_widget* slider)
{
    char text[64];
    snprintf(text, sizeof(text), "%.2f", std::max(slider->max, 1000.0));
    return text_width(text);
}

void draw_frame_boxes(const menu_colour* box, float w)
{
    const float t = frame_thickness;
    draw_filled_rect(box, -t, 1 + t, w + t, 1);
    draw_filled_rect(box, -t, 0, w + t, -t);
    draw_filled_rect(box, -t, 1, 0, 0);
    draw_filled_rect(box, w, 1, w + t, 0);
    draw_filled_rect(box, -t, 1 + t, w + t, -t);
}

// Draws at an offset from the current transform.
template <typename F>
void at(float dx, F draw)
{
    glPushMatrix();
    glTranslatef(dx, 0, 0);
    draw();
    glPopMatrix();
}

} // namespace

void menu_translate(menu_pen* pen, float dx, float dy)
{
    glTranslatef(dx, dy, 0);
    pen->x += dx;
    pen->y += dy;
}

void record_widget_rect(widget_rect* rect, const menu_pen* pen, float width)
{
    rect->x0 = (int)(pen->x * pen->scale_x);
    rect->y0 = (int)((pen->y + 1) * pen->scale_y);
    rect->x1 = (int)(pen->scale_x * (pen->x + width));
    rect->y1 = (int)(pen->y * pen->scale_y);
}

void draw_filled_rect(const menu_colour* c, float x0, float y0, float x1, float y1)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(c->r, c->g, c->b, c->a);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x0, y1);
    glVertex2f(x1, y1);
    glVertex2f(x1, y0);
    glEnd();
    glDisable(GL_BLEND);
}

void draw_framed_text(const char* text, const menu_colour* text_colour, const menu_colour* box,
    float width, float align)
{
    float tw = text_width(text);
    float w = std::max(width, tw);
    draw_frame_boxes(box, w);
    const menu_colour* c = text_colour;
    at((w - tw) * align, [&] { draw_text_rgba(c->r, c->g, c->b, c->a, text); });
}

void draw_button_widget(
    button_widget* button, int focus, const menu_pen* pen, float width, float align)
{
    record_widget_rect(&button->rect, pen, width);
    const colour_pair& p = focus ? focus_colours : value_colours;
    draw_framed_text(button->label ? button->label : "", &p.text, &p.box, width, align);
}

void draw_choice_widget(
    choice_widget* choice, int focus, const menu_pen* pen, float width, float align, float split)
{
    record_widget_rect(&choice->rect, pen, width);
    const float t = frame_thickness;
    draw_framed_text(
        choice->label, &label_colours.text, &label_colours.box, width * split - t, align);
    const colour_pair& p = focus ? focus_colours : value_colours;
    const char* name = choice->current >= 0 && choice->current < choice->count && choice->names
        ? choice->names[choice->current]
        : "";
    at(width * split + t,
        [&] { draw_framed_text(name, &p.text, &p.box, width * (1 - split) - t, align); });
}

void draw_slider_widget(
    slider_widget* slider, int focus, const menu_pen* pen, float width, float align, float split)
{
    record_widget_rect(&slider->rect, pen, width);
    const float t = frame_thickness, l = width * split;
    float tw = slider_value_width(slider);
    char value[64];
    snprintf(value, sizeof(value), "%.2f", slider->value);
    draw_framed_text(slider->label, &label_colours.text, &label_colours.box, l - tw - 3 * t, align);
    at(l - tw - t,
        [&] { draw_framed_text(value, &label_colours.text, &label_colours.box, tw, 1); });
    const colour_pair& p = focus ? focus_colours : value_colours;
    double f =
        slider->max > slider->min ? (slider->value - slider->min) / (slider->max - slider->min) : 0;
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    at(l + t, [&] {
        draw_frame_boxes(&p.box, width - l - t);
        draw_filled_rect(&p.text, 0, 1, (width - l - t) * (float)f, 0);
    });
    slider->track_x0 = (int)(pen->scale_x * (pen->x + l + t));
    slider->track_x1 = (int)(pen->scale_x * (pen->x + width));
}
