// Drawing text in the main font at the current modelview matrix, one line one unit high, with
// colour codes (ESC [ ... m), shadows and alignment.
#pragma once

// r, g, b, a are 0..1; style is the starting text_style (16 a normal pass, 48 a shadow pass).
// Nothing is drawn, and no GL state touched, for a blank text or without the main font.
void draw_text(float r, float g, float b, float a, const char* text, int style);
void draw_text_rgba(float r, float g, float b, float a, const char* text);
void draw_text_white(const char* text);
// A black shadow of half the alpha, 1/16 unit right and down, under the text.
void draw_text_shadow(float r, float g, float b, float a, const char* text);
// The shadow, then the text in grey 0.75.
void draw_text_grey_shadow(const char* text);
// The part of text from start to end, shadowed, in the colours that text's codes before start
// leave: one row of a wrapped text.
void draw_text_row_shadow(
    float r, float g, float b, float a, const char* text, const char* start, const char* end);
// The text shadowed in rows of at most width units (text_row_end), each one unit below the one
// before; colour codes carry on from row to row. Returns the rows drawn.
int draw_wrapped_text_shadow(float r, float g, float b, float a, float width, const char* text);
// Centred between x0 and x1.
void draw_text_centred(float r, float g, float b, float a, float x0, float x1, const char* text);
void draw_text_centred_shadow(
    float r, float g, float b, float a, float x0, float x1, const char* text);
// Ending at x.
void draw_text_right_shadow(float r, float g, float b, float a, float x, const char* text);
// One indexed draw of count glyph quads from client arrays (see glyph_batch_flush).
void flush_glyph_batch(int count, const float* vertices, const float* texture_coordinates,
    const unsigned int* indices, const float* colours);
