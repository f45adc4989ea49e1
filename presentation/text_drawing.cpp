// Text drawing: the GL side of the layout walk, its shadowed and aligned forms.
#include "presentation/text_drawing.h"

#include "presentation/drawn_areas.h"
#include "resources/bitmap_font.h"
#include "resources/text_layout.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstring>

namespace {

constexpr float shadow_offset = 0.0625f;
constexpr size_t max_row_size = 511; // longer rows are cut; console lines hold 127 characters

void draw_at(float dx, void (*draw)(float, float, float, float, const char*), float r, float g,
    float b, float a, const char* text)
{
    glPushMatrix();
    glTranslatef(dx, 0, 0);
    draw(r, g, b, a, text);
    glPopMatrix();
}

float centred_offset(float x0, float x1, const char* text)
{
    // With x0 2, x1 10 and a text 4 wide, the text starts at 2 + (8 - 4) * 0.5 = 4. A text 12 wide
    // starts at 0 and overhangs both ends by 2.
    return x0 + ((x1 - x0) - text_width(text)) * 0.5f;
}

} // namespace

void draw_text(float r, float g, float b, float a, const char* text, int style)
{
    if (!main_font.texture || text_is_blank(text))
        return;
    // Blending, texturing and the font binding stay set on return, so untextured drawing that
    // follows has to switch them off itself, as draw_text_cursor does.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, main_font.texture);
    // batch_text lays the glyphs out and gets flush_glyph_batch as its callback, which does the
    // actual GL draw.
    batch_text(r, g, b, a, text, style, flush_glyph_batch);
}

void draw_text_rgba(float r, float g, float b, float a, const char* text)
{
    draw_text(r, g, b, a, text, text_style_normal);
}

void draw_text_white(const char* text) { draw_text(1, 1, 1, 1, text, text_style_normal); }

void draw_text_shadow(float r, float g, float b, float a, const char* text)
{
    glPushMatrix();
    glTranslatef(shadow_offset, -shadow_offset, 0);
    draw_text(0, 0, 0, a * 0.5f, text, text_style_shadow_pass);
    glPopMatrix();
    // Drawn after the shadow so that it blends over it, and after the pop so that it is not
    // shifted.
    draw_text(r, g, b, a, text, text_style_normal);
}

void draw_text_grey_shadow(const char* text) { draw_text_shadow(0.75f, 0.75f, 0.75f, 1, text); }

void draw_text_row_shadow(
    float r, float g, float b, float a, const char* text, const char* start, const char* end)
{
    char row[max_row_size + 1];
    // The row is copied because draw_text takes a terminated string. end must not lie before
    // start: the negative difference would become a huge size_t and pass as a full row of 511
    // bytes.
    size_t n = size_t(end - start) < max_row_size ? size_t(end - start) : max_row_size;
    memcpy(row, start, n);
    row[n] = 0;
    glPushMatrix();
    glTranslatef(shadow_offset, -shadow_offset, 0);
    // The style is worked out from the whole text for each row and pass, so nothing has to be
    // remembered between rows.
    draw_text(0, 0, 0, a * 0.5f, row, text_style_at(text, start, text_style_shadow_pass));
    glPopMatrix();
    draw_text(r, g, b, a, row, text_style_at(text, start, text_style_normal));
}

int draw_wrapped_text_shadow(float r, float g, float b, float a, float width, const char* text)
{
    int rows = 0;
    const char* start = text;
    do {
        const char* end = text_row_end(start, width);
        glPushMatrix();
        // The matrix is restored after each row, so the shift counts from the first row: the third
        // row is drawn at -2.
        glTranslatef(0, float(-rows), 0);
        draw_text_row_shadow(r, g, b, a, text, start, end);
        glPopMatrix();
        rows++;
        start = next_text_row(end);
    } while (*start);
    // The loop body runs before its test, so an empty text still counts as one row.
    return rows;
}

void draw_text_centred(float r, float g, float b, float a, float x0, float x1, const char* text)
{
    draw_at(centred_offset(x0, x1, text), draw_text_rgba, r, g, b, a, text);
}

void draw_text_centred_shadow(
    float r, float g, float b, float a, float x0, float x1, const char* text)
{
    draw_at(centred_offset(x0, x1, text), draw_text_shadow, r, g, b, a, text);
}

void draw_text_right_shadow(float r, float g, float b, float a, float x, const char* text)
{
    // The text itself ends at x, but its shadow reaches shadow_offset beyond it.
    draw_at(x - text_width(text), draw_text_shadow, r, g, b, a, text);
}

void flush_glyph_batch(int count, const float* vertices, const float* texture_coordinates,
    const unsigned int* indices, const float* colours)
{
    // The bounds start from the first vertex, which an empty batch does not have. They are in the
    // coordinates of the vertices, before the modelview matrix is applied.
    if (count > 0) {
        float x0 = vertices[0], y0 = vertices[1], x1 = x0, y1 = y0;
        for (int i = 1; i < count * 4; i++) {
            x0 = std::min(x0, vertices[3 * i]);
            x1 = std::max(x1, vertices[3 * i]);
            y0 = std::min(y0, vertices[3 * i + 1]);
            y1 = std::max(y1, vertices[3 * i + 1]);
        }
        note_drawn_area(x0, y0, x1, y1);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texture_coordinates);
    glColorPointer(4, GL_FLOAT, 0, colours);
    // Each glyph has 4 vertices and 6 indices for two triangles, so 2 glyphs use 8 vertices and 12
    // indices. GL reads the client arrays during this call, so they must stay valid until it
    // returns.
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}
