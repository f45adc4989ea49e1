// Text layout in the main font: one walk, shared by measuring and drawing, that places glyphs
// one line unit high from a pen at the origin, skips escape sequences and applies their colour
// codes, and gathers the glyph quads in batches for the drawing.
#pragma once

// text_style bits, carried through one drawing of a text.
constexpr int text_style_palette = 15; // palette index
constexpr int text_style_bold = 8;     // also part of the palette index
constexpr int text_style_caller_colour = 16;
constexpr int text_style_shadow = 32;
constexpr int text_style_normal = 16; // a normal pass starts here
constexpr int text_style_shadow_pass = 48;

constexpr int glyph_batch_size = 256;

// The colours of the colour codes; alpha always comes from the caller.
extern const float text_palette[16][3];

// Draws count glyph quads: 4 vertices of 3 floats, 4 texture coordinates of 2 floats, 4 colours
// of 4 floats and 6 indices a glyph.
using glyph_batch_flush = void (*)(int count, const float* vertices,
    const float* texture_coordinates, const unsigned int* indices, const float* colours);

// text points at an ESC. Skips the whole sequence and, when style is not null, applies its
// colour codes to *style. Returns where the text goes on: its end when the sequence is cut short.
const char* read_escape_sequence(const char* text, int* style);
// Width of the text's last line in line units.
float text_width(const char* text);
// Rows for text that must wrap within width line units. The first row ends after the last word
// that fits (at the blank that follows it), else before the first glyph that does not, a row
// taking at least one glyph; it ends at a line end, or at the text's end when the rest fits.
// Colour codes take no room.
const char* text_row_end(const char* text, float width);
// Where the row after one that ended at end begins: past the blanks and the line end there.
const char* next_text_row(const char* end);
// How many rows the text takes (1 for an empty text).
int count_text_rows(const char* text, float width);
// The style that text's colour codes before end leave, from the starting style: the style a
// later row's drawing starts with.
int text_style_at(const char* text, const char* end, int style);
// 1 when the text holds nothing but white space (or nothing).
int text_is_blank(const char* text);
// Lays the text out with the starting style in the caller's colour (components 0..1) and hands
// its glyphs to flush, at most glyph_batch_size at a time, from arrays of this call's own.
void batch_text(
    float r, float g, float b, float a, const char* text, int style, glyph_batch_flush flush);
