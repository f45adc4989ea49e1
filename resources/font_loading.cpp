// Loading bitmap fonts: the marker colour of the top-left pixel starts bands of cells down the
// first column and cells along each band's first row.
#include "resources/bitmap_font.h"

#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/mip_chain.h"
#include "resources/png_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a font picture into lookup tables in which a character's byte value selects a texture
// rectangle, in fractions of the picture, and an advance. Loading decodes the image, finds the
// cells by their marker pixels, then blanks the markers and builds the mip chain. That order
// matters, since the cells cannot be found once the markers are gone. The main font becomes a GL
// texture and gives up its pixels, while the number fonts keep theirs in memory.
bitmap_font main_font = {};
const char* const main_font_characters =
    "!\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

namespace {

// Advances are cell width over cell height; this one remains for characters that get no cell.
constexpr float default_advance = 2.0f / 3;

struct font_image {
    const unsigned char* pixels;
    int width, height;
    // A copy, so comparing still works after clear_markers has overwritten the pixel it came from.
    unsigned char marker[4];

    bool is_marker(int x, int y) const
    {
        return memcmp(pixels + 4 * ((size_t)y * width + x), marker, 4) == 0;
    }
    int next_marker_in_row(int y, int after) const
    {
        for (int x = after + 1; x < width; x++)
            if (is_marker(x, y))
                return x;
        return width;
    }
    int next_marker_in_column(int after) const
    {
        for (int y = after + 1; y < height; y++)
            if (is_marker(0, y))
                return y;
        return height;
    }
};

// A cell runs from one marker to the next, and what lies right of a band's last marker is skipped.
// With markers at x = 0, 10 and 20 in a picture 32 wide, two characters get 0-10 and 10-20; the
// third finds x_end at 32 and moves to the next band.
void assign_cells(bitmap_font* font, const font_image& image, const char* characters)
{
    int x_start = 0, y_start = 0;
    int x_end = image.next_marker_in_row(0, 0);
    int y_end = image.next_marker_in_column(0);
    for (const unsigned char* c = (const unsigned char*)characters; *c; c++) {
        if (x_end == image.width) {
            // After the last band the cells start over from the top, so surplus characters share
            // earlier cells.
            y_start = y_end == image.height ? 0 : y_end;
            x_start = 0;
            x_end = image.next_marker_in_row(y_start, 0);
            y_end = image.next_marker_in_column(y_start);
        }
        float* rect = font->glyph_rectangles[*c];
        rect[0] = float(x_start) / image.width;
        rect[1] = float(y_start) / image.height;
        rect[2] = float(x_end) / image.width;
        rect[3] = float(y_end) / image.height;
        font->advances[*c] = float(x_end - x_start) / float(y_end - y_start);
        x_start = x_end;
        x_end = image.next_marker_in_row(y_start, x_start);
    }
}

// The marker pixels of every band's first row become transparent white, the top-left last.
void clear_markers(unsigned char* pixels, const font_image& image)
{
    static const unsigned char clear[4] = {255, 255, 255, 0};
    for (int y = 0; y < image.height; y++) {
        if (y != 0 && !image.is_marker(0, y))
            continue;
        for (int x = image.width - 1; x >= 0; x--)
            if (image.is_marker(x, y))
                memcpy(pixels + 4 * ((size_t)y * image.width + x), clear, 4);
    }
}

} // namespace

void load_font(bitmap_font* font, const char* file_name, const char* characters)
{
    font->texture = 0;
    free(font->pixels);
    font->pixels = nullptr;
    font->width = font->height = 0;
    memset(font->glyph_rectangles, 0, sizeof(font->glyph_rectangles));
    for (float& advance : font->advances)
        advance = default_advance;

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (!load_rgba_image(file_name, &pixels, &width, &height)) {
        char message[600];
        snprintf(message, sizeof(message), "Can't open font '%.512s'", file_name);
        console_print(message);
        return;
    }
    font_image image = {pixels, width, height, {pixels[0], pixels[1], pixels[2], pixels[3]}};
    assign_cells(font, image, characters);
    // Number fonts have no '-' cell, so their space gets the default advance.
    font->advances[(unsigned char)' '] = font->advances[(unsigned char)'-'];
    clear_markers(pixels, image);
    // Built after the markers are cleared, so their colour cannot blend into the smaller levels.
    build_rgba_mip_chain(pixels, width, height);
    font->pixels = pixels;
    font->width = width;
    font->height = height;
}

void load_number_fonts()
{
    load_font(&number_font, "@numbers.png", "0123456789");
    load_font(&condensed_number_font, "@numbers-condensed.png", "0123456789");
}

void init_fonts()
{
    load_font(&main_font, "@font.png", main_font_characters);
    if (main_font.pixels) {
        main_font.texture = create_texture(main_font.pixels, main_font.width, main_font.height, 4);
        free(main_font.pixels);
        main_font.pixels = nullptr;
    }
    load_number_fonts();
}
