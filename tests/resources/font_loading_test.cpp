// Loading bitmap fonts: cells found by the marker pixels, bands and their wrap, cleared markers,
// a missing image; the game's main font, its number fonts and their digits on a plate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/bitmap_font.h"
#include "support/data_folders_fixture.h"
#include "support/log_capture.h"
#include "tools/write_images.h"

namespace {

void free_font(bitmap_font* font)
{
    free(font->pixels);
    *font = {};
}

const unsigned char* pixel(const bitmap_font& font, int x, int y)
{
    return font.pixels + 4 * (size_t(y) * font.width + x);
}

// 8 x 4: band one starts cells at x = 0, 3 and 6; band two at row 2 with cells at 0 and 4.
TEST(fonts, CellsFollowTheMarkersBandAfterBand)
{
    test_folders folders = use_test_folders();
    const unsigned char marker[4] = {255, 0, 255, 255};
    std::vector<unsigned char> image(8 * 4 * 4, 0);
    for (size_t i = 0; i < image.size(); i += 4)
        image[i + 3] = 255; // opaque black glyphs
    for (int at : {0, 3, 6, 2 * 8, 2 * 8 + 4})
        memcpy(&image[at * 4], marker, 4);
    ASSERT_EQ(write_tool_png(
                  (folders.data + "font.png").c_str(), image.data(), 8, 4, 4, nullptr, nullptr),
        1);
    bitmap_font font = {};
    load_font(&font, "@font.png", "abcde-");
    struct Case {
        char c;
        float left, top, right, bottom, advance;
    };
    // A band is used up once a cell reaches the right edge, so the cell after a band's last
    // marker is never taken; after the last band the first comes back.
    const Case cases[] = {{'a', 0, 0, 3 / 8.0f, 0.5f, 1.5f},
        {'b', 3 / 8.0f, 0, 6 / 8.0f, 0.5f, 1.5f}, {'c', 0, 0.5f, 0.5f, 1, 2},
        {'d', 0, 0, 3 / 8.0f, 0.5f, 1.5f}, {'e', 3 / 8.0f, 0, 6 / 8.0f, 0.5f, 1.5f},
        {'-', 0, 0.5f, 0.5f, 1, 2}, {' ', 0, 0, 0, 0, 2}, {'z', 0, 0, 0, 0, 2 / 3.0f}};
    for (const Case& c : cases) {
        const float* r = font.glyph_rectangles[(unsigned char)c.c];
        EXPECT_FLOAT_EQ(r[0], c.left) << c.c;
        EXPECT_FLOAT_EQ(r[1], c.top) << c.c;
        EXPECT_FLOAT_EQ(r[2], c.right) << c.c;
        EXPECT_FLOAT_EQ(r[3], c.bottom) << c.c;
        EXPECT_FLOAT_EQ(font.advances[(unsigned char)c.c], c.advance) << c.c;
    }
    ASSERT_NE(font.pixels, nullptr);
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 4);
    const unsigned char cleared[4] = {255, 255, 255, 0};
    for (int at : {0, 3, 6, 2 * 8, 2 * 8 + 4})
        EXPECT_EQ(memcmp(pixel(font, at % 8, at / 8), cleared, 4), 0) << at;
    EXPECT_EQ(pixel(font, 1, 0)[3], 255);
    // The mip chain follows the top level: the 4 x 2 level's first pixel averages cleared and
    // opaque pixels.
    const unsigned char* level1 = font.pixels + 8 * 4 * 4;
    EXPECT_GT(level1[3], 0);
    EXPECT_LT(level1[3], 255);
    free_font(&font);
}

TEST(fonts, MissingImageLeavesTheFontEmpty)
{
    use_test_folders();
    bitmap_font font = {};
    begin_log_capture();
    load_font(&font, "@nothing.png", "0123456789");
    std::string log = captured_log();
    end_log_capture();
    EXPECT_NE(log.find("Can't open font '@nothing.png'"), std::string::npos) << log;
    EXPECT_EQ(font.pixels, nullptr);
    EXPECT_FLOAT_EQ(font.advances['0'], 2 / 3.0f);
    EXPECT_FLOAT_EQ(font.glyph_rectangles['0'][2], 0);
}

// Every printable character has a cell of its own, white with coverage alpha, its ink clear of
// the cell's edges so that neighbours never bleed into it.
TEST(fonts, MainFontOfTheGameData)
{
    use_game_data_folders();
    std::string characters = main_font_characters;
    ASSERT_EQ(characters.size(), 94u);
    for (size_t i = 0; i < characters.size(); i++)
        ASSERT_EQ(characters[i], '!' + int(i));
    bitmap_font font = {};
    load_font(&font, "@font.png", main_font_characters);
    ASSERT_NE(font.pixels, nullptr);
    EXPECT_EQ(font.width & (font.width - 1), 0);
    EXPECT_EQ(font.height & (font.height - 1), 0);
    std::vector<std::vector<float>> cells;
    for (unsigned char c : characters) {
        const float* r = font.glyph_rectangles[c];
        cells.push_back({r[0], r[1], r[2], r[3]});
        EXPECT_GT(font.advances[c], 0.1f) << c;
        EXPECT_LT(font.advances[c], 1.0f) << c;
        int x0 = int(r[0] * font.width), y0 = int(r[1] * font.height);
        int x1 = int(r[2] * font.width), y1 = int(r[3] * font.height);
        int ink = 0, at_edge = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const unsigned char* p = pixel(font, x, y);
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << c;
                ink += p[3] > 0;
                at_edge += p[3] > 0 && (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1);
            }
        EXPECT_GT(ink, 20) << c;
        EXPECT_EQ(at_edge, 0) << c;
    }
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(std::unique(cells.begin(), cells.end()), cells.end())
        << "two characters share a cell";
    EXPECT_FLOAT_EQ(font.advances[' '], font.advances['-']);
    EXPECT_LT(font.advances['i'], font.advances['m']);
    free_font(&font);
}

TEST(fonts, NumberFontsOfTheGameData)
{
    use_game_data_folders();
    load_number_fonts();
    ASSERT_NE(number_font.pixels, nullptr);
    ASSERT_NE(condensed_number_font.pixels, nullptr);
    for (int d = 0; d < 10; d++) {
        const float* r = number_font.glyph_rectangles['0' + d];
        EXPECT_FLOAT_EQ(r[0] * number_font.width, 64 * d);
        EXPECT_FLOAT_EQ(r[2] * number_font.width, 64 * (d + 1));
        EXPECT_FLOAT_EQ(r[3], 1);
        EXPECT_FLOAT_EQ(
            condensed_number_font.glyph_rectangles['0' + d][2] * condensed_number_font.width,
            44 * (d + 1));
    }
    EXPECT_FLOAT_EQ(number_font.advances[' '], 2 / 3.0f);

    // On a plate the digits differ where their strokes do: the middle bar of an 8 is inked, a 1
    // has none.
    auto plate = [](const char* text) {
        std::vector<unsigned char> p(128 * 128 * 4, 255);
        for (size_t i = 3; i < p.size(); i += 4)
            p[i] = 0;
        draw_plate_number(p.data(), 128, 128, 1, 1, 1, 1, text);
        return p;
    };
    auto at = [](const std::vector<unsigned char>& p, int x, int y) {
        return &p[(y * 128 + x) * 4];
    };
    std::vector<unsigned char> eight = plate("8"), one = plate("1");
    EXPECT_EQ(at(eight, 64, 65)[0], 0);
    EXPECT_EQ(at(eight, 64, 65)[3], 255);
    EXPECT_EQ(at(one, 64, 65)[3], 0);
    EXPECT_EQ(at(eight, 2, 2)[3], 0);
    // Two digits fit the plate; three take the condensed font.
    bitmap_font condensed = condensed_number_font;
    std::vector<unsigned char> two = plate("88"), three = plate("888");
    condensed_number_font.pixels = nullptr;
    EXPECT_EQ(plate("88"), two);
    EXPECT_NE(plate("888"), three);
    condensed_number_font = condensed;
    free_font(&number_font);
    free_font(&condensed_number_font);
}

} // namespace
