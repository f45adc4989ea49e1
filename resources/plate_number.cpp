// Drawing numbers into plate images with the number fonts.
#include "resources/bitmap_font.h"
#include "resources/text_layout.h"

#include <cstddef>

// Blends a text, centred, into an RGBA plate image using glyph cells cut from a font image. The
// text is measured first, which decides between the normal and the condensed font and gives the
// starting point; each glyph is then clipped to both images and mixed in by its alpha. Both fonts
// start empty and must be filled before anything is drawn.
bitmap_font number_font = {};
bitmap_font condensed_number_font = {};

namespace {

constexpr char escape = 27;

int cell_left(const bitmap_font& font, unsigned char c)
{
    return int(font.glyph_rectangles[c][0] * float(font.width));
}

int cell_top(const bitmap_font& font, unsigned char c)
{
    return int(font.glyph_rectangles[c][1] * float(font.height));
}

int cell_width(const bitmap_font& font, unsigned char c)
{
    // Subtracts two truncated edges instead of truncating the width, so cells sharing an edge meet
    // without gap or overlap: 0.1 to 0.2 of a 256 wide font is 51 - 25 = 26.
    return int(float(font.width) * font.glyph_rectangles[c][2]) - cell_left(font, c);
}

int cell_height(const bitmap_font& font, unsigned char c)
{
    return int(float(font.height) * font.glyph_rectangles[c][3]) - cell_top(font, c);
}

void measure(const bitmap_font& font, const char* text, int* width, int* height)
{
    *width = 0;
    *height = 0;
    while (*text) {
        if (*text == escape) {
            text = read_escape_sequence(text, nullptr);
            continue;
        }
        unsigned char c = (unsigned char)*text++;
        *width += cell_width(font, c);
        if (cell_height(font, c) > *height)
            *height = cell_height(font, c);
    }
}

unsigned char to_byte(float value)
{
    return (unsigned char)(value <= 0.0f ? 0 : value >= 255.0f ? 255 : int(value));
}

// Moves a span [position, position + size) of the glyph inside both the image and the font.
void clip_span(int* position, int* source, int* size, int image_size, int font_size)
{
    // Position -3, source 10 and size 8 become 0, 13 and 5. The size can end at zero or below,
    // which the caller must check.
    if (*position < 0) {
        *source -= *position;
        *size += *position;
        *position = 0;
    }
    if (*source < 0) {
        *position -= *source;
        *size += *source;
        *source = 0;
    }
    if (*size > image_size - *position)
        *size = image_size - *position;
    if (*size > font_size - *source)
        *size = font_size - *source;
}

void blend_glyph(const bitmap_font& font, unsigned char* pixels, int width, int x, int y, int sx,
    int sy, int gw, int gh, const float colour[3], float a)
{
    const float k = 1.0f / 255.0f;
    for (int row = 0; row < gh; row++) {
        const unsigned char* source =
            font.pixels + ((size_t(sy) + row) * size_t(font.width) + size_t(sx)) * 4;
        unsigned char* target = pixels + ((size_t(y) + row) * size_t(width) + size_t(x)) * 4;
        for (int column = 0; column < gw; column++, source += 4, target += 4) {
            // Coverage is the glyph's alpha scaled by a; at 0 the target colour stays, at 1 the
            // tinted glyph replaces it.
            float t = float(source[3]) * k * a;
            for (int c = 0; c < 3; c++)
                target[c] = to_byte(
                    (float(target[c]) * k * (1.0f - t) + float(source[c]) * k * colour[c] * t) *
                    255.0f);
            // Alpha is weighted like colour: coverage 0.5 over an opaque texel gives 0.25 + 0.5 =
            // 0.75.
            target[3] = to_byte((t * t + float(target[3]) * k * (1.0f - t)) * 255.0f);
        }
    }
}

} // namespace

void draw_plate_number(unsigned char* pixels, int width, int height, float r, float g, float b,
    float a, const char* text)
{
    const bitmap_font* font = &number_font;
    if (!font->pixels)
        return;
    int text_width = 0;
    int text_height = 0;
    measure(*font, text, &text_width, &text_height);
    // Text may overrun the plate by an eighth before the condensed font steps in: on a 64 wide
    // plate, from 73 up. It has to be measured again because centring uses the new size.
    if (text_width > 9 * width / 8 && condensed_number_font.pixels) {
        font = &condensed_number_font;
        measure(*font, text, &text_width, &text_height);
    }
    const float colour[3] = {r, g, b};
    // Negative for text wider than the plate; 70 on 64 starts at -3 and clip_span trims it.
    int x = width / 2 - text_width / 2;
    int top = height / 2 - text_height / 2;
    for (; *text; text++) {
        unsigned char c = (unsigned char)*text;
        int sx = cell_left(*font, c);
        int sy = cell_top(*font, c);
        int gw = cell_width(*font, c);
        int gh = cell_height(*font, c);
        // Taken before clipping changes x and gw, or a trimmed glyph would misplace the ones after
        // it.
        int next_x = x + gw;
        int y = top;
        clip_span(&x, &sx, &gw, width, font->width);
        clip_span(&y, &sy, &gh, height, font->height);
        if (gw > 0 && gh > 0)
            blend_glyph(*font, pixels, width, x, y, sx, sy, gw, gh, colour, a);
        x = next_x;
    }
}
