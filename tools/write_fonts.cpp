// The font images: the main font's glyphs smoothed up from their dot tables, white over
// transparent white, and the number fonts' digits as rounded strokes of a seven-segment figure,
// black. Cells are laid out as the font loader reads them: one marker pixel starts each cell in
// its band's first row and one more closes the band's last cell.
#include "tools/write_fonts.h"

#include "tools/font_glyphs.h"
#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const unsigned char marker[4] = {255, 0, 255, 255};

// Transparent white, the colour cleared markers take too.
struct font_picture {
    int width, height;
    std::vector<unsigned char> pixels;

    font_picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 255)
    {
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 0;
    }
    unsigned char* at(int x, int y) { return &pixels[(size_t(y) * size_t(width) + x) * 4]; }
    void put_marker(int x, int y)
    {
        for (int c = 0; c < 4; c++)
            at(x, y)[c] = marker[c];
    }
    // coverage is a stroke's reach into the pixel: above 0 inks it in grey with that alpha.
    void ink(int x, int y, float coverage, unsigned char grey)
    {
        if (coverage <= 0)
            return;
        unsigned char* p = at(x, y);
        p[0] = p[1] = p[2] = grey;
        p[3] = (unsigned char)(coverage >= 1 ? 255 : coverage * 255);
    }
    int write(const char* folder, const char* name)
    {
        std::string path = path_in(folder, name);
        return report_written(
            write_tool_png(path.c_str(), pixels.data(), width, height, 4, nullptr, nullptr), path);
    }
};

struct segment {
    float x0, y0, x1, y1;
};

float distance_to_segment(float px, float py, const segment& s)
{
    float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / length2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

float distance_to_strokes(float px, float py, const std::vector<segment>& strokes)
{
    float d = 1e30f;
    for (const segment& s : strokes)
        d = std::fmin(d, distance_to_segment(px, py, s));
    return d;
}

// Main font: 64-pixel bands, each dot 6 pixels; 4 bands of 1024 pixels hold the 94 cells.
constexpr int main_font_width = 1024;
constexpr int band_height = 64;
constexpr int band_count = 4;
constexpr int dot = 6;
constexpr float stroke_radius = dot * 0.5f;
constexpr int top_margin = (band_height - glyph_dot_rows * dot) / 2;

struct dot_glyph {
    bool on[glyph_dot_rows][glyph_dot_columns] = {};
    int first_column = glyph_dot_columns, last_column = -1;

    bool lit(int row, int column) const
    {
        return row >= 0 && row < glyph_dot_rows && column >= 0 && column < glyph_dot_columns &&
            on[row][column];
    }
    int columns() const { return last_column < first_column ? 1 : last_column - first_column + 1; }
};

dot_glyph read_dots(const char* dots)
{
    dot_glyph glyph;
    for (int row = 0; row < glyph_dot_rows && *dots; row++) {
        for (int column = 0; column < glyph_dot_columns && *dots; column++, dots++) {
            if (*dots != '#')
                continue;
            glyph.on[row][column] = true;
            glyph.first_column = std::min(glyph.first_column, column);
            glyph.last_column = std::max(glyph.last_column, column);
        }
        if (*dots == ' ')
            dots++;
    }
    return glyph;
}

// A disc on every dot, joined to its right and lower neighbours, and diagonally where no
// neighbour already joins the pair: the bitmap's staircases become smooth strokes.
std::vector<segment> glyph_strokes(const dot_glyph& glyph, float left, float top)
{
    std::vector<segment> strokes;
    auto centre_x = [&](int column) { return left + (column - glyph.first_column + 0.5f) * dot; };
    auto centre_y = [&](int row) { return top + (row + 0.5f) * dot; };
    auto join = [&](int r0, int c0, int r1, int c1) {
        strokes.push_back({centre_x(c0), centre_y(r0), centre_x(c1), centre_y(r1)});
    };
    for (int r = 0; r < glyph_dot_rows; r++)
        for (int c = 0; c < glyph_dot_columns; c++) {
            if (!glyph.on[r][c])
                continue;
            join(r, c, r, c);
            if (glyph.lit(r, c + 1))
                join(r, c, r, c + 1);
            if (glyph.lit(r + 1, c))
                join(r, c, r + 1, c);
            if (glyph.lit(r + 1, c + 1) && !glyph.lit(r, c + 1) && !glyph.lit(r + 1, c))
                join(r, c, r + 1, c + 1);
            if (glyph.lit(r + 1, c - 1) && !glyph.lit(r, c - 1) && !glyph.lit(r + 1, c))
                join(r, c, r + 1, c - 1);
        }
    return strokes;
}

// The cell from x: its marker column, half a dot of bearing, the glyph, half a dot more.
int draw_glyph_cell(font_picture* picture, int x, int band_top, const dot_glyph& glyph)
{
    int cell_width = 1 + (glyph.columns() + 1) * dot;
    std::vector<segment> strokes =
        glyph_strokes(glyph, float(x + 1 + dot / 2), float(band_top + top_margin));
    for (int y = band_top + 1; y < band_top + band_height; y++)
        for (int px = x + 1; px < x + cell_width; px++)
            picture->ink(px, y,
                stroke_radius + 0.5f - distance_to_strokes(px + 0.5f, y + 0.5f, strokes), 255);
    picture->put_marker(x, band_top);
    return cell_width;
}

int write_main_font(const char* folder)
{
    font_picture picture(main_font_width, band_height * band_count);
    const int per_band = (font_character_count + band_count - 1) / band_count;
    int character = 0;
    for (int band = 0; band < band_count; band++) {
        int x = 0;
        for (int i = 0; i < per_band && character < font_character_count; i++, character++)
            x += draw_glyph_cell(&picture, x, band * band_height,
                read_dots(font_glyph_dots(char(first_font_character + character))));
        picture.put_marker(x, band * band_height);
    }
    return picture.write(folder, "font.png");
}

// Segments a-g of a digit in a unit cell, y down.
const segment digit_strokes[7] = {
    {0.15f, 0.1f, 0.85f, 0.1f},
    {0.85f, 0.1f, 0.85f, 0.5f},
    {0.85f, 0.5f, 0.85f, 0.9f},
    {0.15f, 0.9f, 0.85f, 0.9f},
    {0.15f, 0.5f, 0.15f, 0.9f},
    {0.15f, 0.1f, 0.15f, 0.5f},
    {0.15f, 0.5f, 0.85f, 0.5f},
};
// Bit i lights segment i.
const int digit_segments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

// One band of ten cells cell_width apart on a 1024-wide image, so every cell edge is an exact
// fraction; a marker pixel ends the last cell. Glyphs are black, their alpha the coverage.
int write_number_font(const char* folder, const char* name, int cell_width, float stroke)
{
    font_picture picture(1024, 96);
    for (int cell = 0; cell <= 10; cell++)
        picture.put_marker(cell * cell_width, 0);
    const float margin_x = cell_width * 0.12f, top = 10, bottom = picture.height - 8;
    for (int digit = 0; digit < 10; digit++) {
        float left = digit * cell_width + margin_x, box_width = cell_width - 2 * margin_x;
        std::vector<segment> strokes;
        for (int s = 0; s < 7; s++)
            if (digit_segments[digit] >> s & 1) {
                const segment& g = digit_strokes[s];
                strokes.push_back({left + g.x0 * box_width, top + g.y0 * (bottom - top),
                    left + g.x1 * box_width, top + g.y1 * (bottom - top)});
            }
        for (int y = 1; y < picture.height; y++)
            for (int x = digit * cell_width + 1; x < (digit + 1) * cell_width; x++)
                picture.ink(
                    x, y, stroke + 0.5f - distance_to_strokes(x + 0.5f, y + 0.5f, strokes), 0);
    }
    return picture.write(folder, name);
}

} // namespace

int write_fonts(const char* folder)
{
    // Three normal digits (192 pixels) are too wide for a 128 plate, three condensed ones fit.
    return write_main_font(folder) & write_number_font(folder, "numbers.png", 64, 5.0f) &
        write_number_font(folder, "numbers-condensed.png", 44, 4.0f);
}
