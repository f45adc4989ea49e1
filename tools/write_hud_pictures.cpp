// The HUD pictures drawn in code: anti-aliased discs, strokes and dot-table text on RGBA.
#include "tools/write_hud_pictures.h"

#include "resources/angles.h"
#include "tools/font_glyphs.h"
#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

struct colour {
    float r, g, b, a; // 0..1
};

struct picture {
    int width, height;
    std::vector<float> pixels; // RGBA, premultiplied while drawing

    picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    // Blends colour over the pixel with the given coverage.
    void paint(int x, int y, colour c, float coverage)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0)
            return;
        float a = c.a * (coverage > 1 ? 1 : coverage);
        float* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
    // Covers each pixel of the box by how far its centre lies inside the shape, whose signed
    // distance (negative inside) the function gives.
    template <class Distance>
    void fill(colour c, float x0, float y0, float x1, float y1, Distance distance)
    {
        int i0 = int(std::fmax(0, std::floor(x0 - 1))), i1 = int(std::fmin(width, x1 + 1));
        int j0 = int(std::fmax(0, std::floor(y0 - 1))), j1 = int(std::fmin(height, y1 + 1));
        for (int y = j0; y < j1; y++)
            for (int x = i0; x < i1; x++)
                paint(x, y, c, 0.5f - distance(x + 0.5f, y + 0.5f));
    }
    template <class Distance>
    void fill(colour c, Distance distance)
    {
        fill(c, 0, 0, float(width), float(height), distance);
    }
    void disc(float cx, float cy, float radius, colour c)
    {
        fill(c, cx - radius, cy - radius, cx + radius, cy + radius,
            [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; });
    }
    void ring(float cx, float cy, float inner, float outer, colour c)
    {
        fill(c, cx - outer, cy - outer, cx + outer, cy + outer, [=](float x, float y) {
            float r = std::hypot(x - cx, y - cy);
            return std::fmax(inner - r, r - outer);
        });
    }
    void stroke(float x0, float y0, float x1, float y1, float half_width, colour c)
    {
        fill(c, std::fmin(x0, x1) - half_width, std::fmin(y0, y1) - half_width,
            std::fmax(x0, x1) + half_width, std::fmax(y0, y1) + half_width, [=](float x, float y) {
                float dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
                float t = l2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / l2 : 0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - half_width;
            });
    }
    void rectangle(float x0, float y0, float x1, float y1, colour c)
    {
        fill(c, x0, y0, x1, y1, [=](float x, float y) {
            return std::fmax(std::fmax(x0 - x, x - x1), std::fmax(y0 - y, y - y1));
        });
    }
    int write(const char* folder, const char* name) const
    {
        std::vector<unsigned char> bytes(pixels.size());
        for (size_t i = 0; i < pixels.size(); i += 4) {
            float a = pixels[i + 3];
            for (int k = 0; k < 3; k++)
                bytes[i + k] = (unsigned char)std::lround(a > 0 ? pixels[i + k] / a * 255 : 255);
            bytes[i + 3] = (unsigned char)std::lround(a * 255);
        }
        std::string path = path_in(folder, name);
        return report_written(
            write_tool_png(path.c_str(), bytes.data(), width, height, 4, nullptr, nullptr), path);
    }
};

// Width in dots of the text in the main font's dot tables, a blank column between characters.
float text_dots(const char* text)
{
    float n = 0;
    for (const char* c = text; *c; c++)
        n += glyph_dot_columns + 1;
    return n > 0 ? n - 1 : 0;
}

// The text's dots as discs of dot size; (x, y) is the top-left of its first character.
void dot_text(picture* p, const char* text, float x, float y, float dot, colour c)
{
    for (const char* ch = text; *ch; ch++, x += (glyph_dot_columns + 1) * dot) {
        if (*ch < first_font_character || *ch >= first_font_character + font_character_count)
            continue;
        const char* dots = font_glyph_dots(*ch);
        for (int row = 0; row < glyph_dot_rows && *dots; row++) {
            for (int column = 0; column < glyph_dot_columns && *dots; column++, dots++)
                if (*dots == '#')
                    p->disc(x + (column + 0.5f) * dot, y + (row + 0.5f) * dot, dot * 0.7f, c);
            if (*dots == ' ')
                dots++;
        }
    }
}

void centred_text(picture* p, const char* text, float cx, float cy, float dot, colour c)
{
    // Seven of the nine dot rows reach the baseline.
    dot_text(p, text, cx - text_dots(text) * dot / 2, cy - 3.5f * dot, dot, c);
}

const colour white = {1, 1, 1, 1}, black = {0, 0, 0, 1};

// The dial: 0 to 16000 rpm over 270 degrees clockwise from down-left, a mark every 1000 rpm,
// numbers every 2000 and the last quarter marked in orange.
int write_tach(const char* folder)
{
    constexpr int size = 256;
    picture p(size, size);
    float c = size / 2.0f;
    p.disc(c, c, c - 2, {0.08f, 0.08f, 0.1f, 0.85f});
    p.ring(c, c, c - 8, c - 3, {0.7f, 0.7f, 0.75f, 1});
    for (int k = 0; k <= 16; k++) {
        float a = (float(k) / 16 * 270 - 135) * pi / 180; // clockwise from up, on screen
        float sx = std::sin(a), sy = -std::cos(a);
        bool major = k % 2 == 0;
        colour mark = k >= 12 ? colour{1, 0.55f, 0.1f, 1} : white;
        float r0 = major ? c * 0.72f : c * 0.8f, r1 = c * 0.9f;
        p.stroke(c + sx * r0, c + sy * r0, c + sx * r1, c + sy * r1, major ? 2.5f : 1.5f, mark);
        if (major) {
            std::string label = std::to_string(k);
            centred_text(&p, label.c_str(), c + sx * c * 0.56f, c + sy * c * 0.56f, 2.4f, mark);
        }
    }
    return p.write(folder, "tach.png");
}

// Cell k of the grid, row by row, shows gear index k - 1 as its number; the first is neutral.
int write_shifter(const char* folder)
{
    constexpr int size = 256; // a power of two: the texture loads without a warning
    constexpr float cell = size / 3.0f;
    picture p(size, size);
    const char* const labels[9] = {"N", "1", "2", "3", "4", "5", "6", "", ""};
    for (int k = 0; k < 9; k++) {
        float cx = (k % 3 + 0.5f) * cell, cy = (k / 3 + 0.5f) * cell;
        centred_text(&p, labels[k], cx + 2, cy + 2, 7.5f, {0, 0, 0, 0.8f});
        centred_text(&p, labels[k], cx, cy, 7.5f, {1, 0.9f, 0.3f, 1});
    }
    return p.write(folder, "shifter.png");
}

// A white board in a black frame on a post, within texture rows 0.1875-0.875; the game writes
// the number, place and times from (0.371, 0.680) of the board, which is row 0.32 of the picture.
int write_pitboard(const char* folder)
{
    constexpr int size = 256;
    picture p(size, size);
    float top = 0.1875f * size, bottom = 0.875f * size;
    p.rectangle(0.06f * size, bottom - 0.04f * size, 0.12f * size, bottom, {0.35f, 0.3f, 0.25f, 1});
    p.rectangle(0.02f * size, top, 0.98f * size, bottom - 0.04f * size, black);
    p.rectangle(0.05f * size, top + 0.03f * size, 0.95f * size, bottom - 0.07f * size, white);
    p.rectangle(0.07f * size, top + 0.05f * size, 0.16f * size, bottom - 0.09f * size,
        {0.85f, 0.1f, 0.1f, 1});
    return p.write(folder, "pitboard.png");
}

// Dusk over hills, the game's name across the middle.
int write_title(const char* folder)
{
    constexpr int width = 1024, height = 512;
    picture p(width, height);
    for (int y = 0; y < height; y++) {
        float t = float(y) / height;
        colour sky = {0.1f + 0.6f * t, 0.15f + 0.3f * t, 0.35f - 0.1f * t, 1};
        for (int x = 0; x < width; x++)
            p.paint(x, y, sky, 1);
    }
    p.fill({0.12f, 0.2f, 0.08f, 1}, [](float x, float y) {
        float ground = height * 0.72f + 28 * std::sin(x * 0.011f) + 14 * std::sin(x * 0.031f + 1);
        return ground - y;
    });
    p.fill({0.3f, 0.2f, 0.12f, 1}, [](float x, float y) {
        float track = height * 0.86f + 10 * std::sin(x * 0.02f);
        return track - y;
    });
    const char* name = "TARNEL";
    float dot = 18;
    centred_text(&p, name, width / 2.0f + 5, height * 0.42f + 5, dot, {0, 0, 0, 0.6f});
    centred_text(&p, name, width / 2.0f, height * 0.42f, dot, {1, 0.85f, 0.3f, 1});
    return p.write(folder, "title.png");
}

} // namespace

int write_hud_pictures(const char* folder)
{
    return write_tach(folder) & write_shifter(folder) & write_pitboard(folder) &
        write_title(folder);
}
