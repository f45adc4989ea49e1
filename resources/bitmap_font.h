// Bitmap fonts: glyph cells in one image. The main font is a texture that all text on screen is
// drawn from; the number fonts stay as pixels in memory and are drawn into RGBA images, such as a
// bike's number plate.
#pragma once

struct bitmap_font {
    unsigned int texture;  // GL texture of a font drawn on screen; 0 = none
    unsigned char* pixels; // RGBA chain of a number font; null = not loaded
    int width;
    int height;
    float glyph_rectangles[256][4]; // left, top, right, bottom as fractions of the image
    float advances[256];            // glyph widths in line heights
};

extern bitmap_font main_font;
extern const char* const main_font_characters; // "!" to "~" in code order
extern bitmap_font number_font;
extern bitmap_font condensed_number_font; // for numbers too wide for their plate

// Fills the font from the image: the top-left pixel's colour marks, down the first column, the
// rows that start bands of cells and, along each band's first row, the pixels that start cells;
// the characters take the cells in order. A missing image leaves the font empty and says so.
void load_font(bitmap_font* font, const char* file_name, const char* characters);
// "@numbers.png" and "@numbers-condensed.png", kept as pixels; needs no GL context.
void load_number_fonts();
// The three fonts, once at start-up: "@font.png" becomes the main font's texture (none without a
// GL context) and its pixels are freed; then the number fonts.
void init_fonts();

// Blends the text's number-font glyphs, centred, into an RGBA image of width x height with
// colour (r, g, b) and alpha a (0..1). Nothing while the number font is not loaded.
void draw_plate_number(unsigned char* pixels, int width, int height, float r, float g, float b,
    float a, const char* text);
