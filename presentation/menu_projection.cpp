// Menu and row projections.
#include "presentation/menu_projection.h"

#include "platform/gl_caps.h"
#include "presentation/drawn_areas.h"
#include "presentation/projection.h"

#include <GL/gl.h>

namespace {
// Maps menu units, in which a page is a given number of rows high, onto the largest centred 4:3
// area of the window, and draws flat blended rectangles. The arithmetic in menu_transform_for
// makes no GL calls; begin_menu_projection loads its result and returns a pen, which
// menu_translate then moves in step with the matrix. Both begin functions push the modelview
// matrix, so each needs a matching end_menu_projection.
constexpr float menu_aspect = 4.0f / 3.0f;
} // namespace

menu_transform menu_transform_for(
    int rows, float x0, float y0, float w, float h, int width, int height)
{
    const float k = menu_aspect, r = float(rows);
    menu_transform t;
    // Compared in whole pixels: the half extents of an exactly 4:3 window need not divide to
    // exactly 4/3.
    if ((long long)width * 3 > (long long)height * 4) {
        t.translate[0] = -h * k;
        t.translate[1] = h;
        t.scale = 2 * h / r;
        // The pen starts past the left side bar, converted to menu units. For 1920 x 1080 and 45
        // rows a unit is 24 pixels and the bar 240 pixels, so x begins 10 units in.
        t.pen = {x0 + (w - k * h) * r / (2 * h), y0, float(height) / r, -float(height) / r};
    } else {
        t.translate[0] = -w;
        t.translate[1] = 0.75f * w;
        t.scale = 0.75f * 2 * w / r;
        // Here the bar lies above the area. For 800 x 800 and 40 rows a unit is 15 pixels and the
        // bar 100, so y begins 6.67 units lower.
        t.pen = {x0, y0 - (h - 0.75f * w) * k * r / (2 * w), float(width) / (k * r),
            -float(width) / (k * r)};
    }
    t.translate[2] = -1;
    return t;
}

menu_pen begin_menu_projection(int rows, float x0, float y0)
{
    menu_transform t = menu_transform_for(
        rows, x0, y0, view_half_width, view_half_height, window_width, window_height);
    // Without a GL context only the pen moves, so the pages place their rows headless.
    if (!have_gl_context())
        return t.pen;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(t.translate[0], t.translate[1], t.translate[2]);
    glScalef(t.scale, t.scale, t.scale);
    glTranslatef(x0, y0, 0);
    return t.pen;
}

void menu_translate(menu_pen* pen, float dx, float dy)
{
    if (have_gl_context())
        glTranslatef(dx, dy, 0);
    pen->x += dx;
    pen->y += dy;
}

void begin_row_projection(int rows)
{
    float s = 2 * view_half_height / float(rows);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-view_half_width, view_half_height - s, -1);
    glScalef(s, s, s);
}

void end_menu_projection()
{
    if (!have_gl_context())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void draw_filled_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    note_drawn_area(x0, y0, x1, y1);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x0, y1);
    glVertex2f(x1, y1);
    glVertex2f(x1, y0);
    glEnd();
    glDisable(GL_BLEND);
}

void shade_whole_view(float r, float g, float b, float a)
{
    const float w = view_half_width, h = view_half_height;
    // Nothing is pushed here, so the caller's modelview matrix is lost and stays at identity
    // afterwards.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(-w, -h, -1);
    glVertex3f(w, -h, -1);
    glVertex3f(w, h, -1);
    glVertex3f(-w, h, -1);
    glEnd();
    glDisable(GL_BLEND);
}
