// Text layout without a window: pen moves for spaces, TABs and line ends, the last line's width,
// colour codes and the glyph batches handed to the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "resources/bitmap_font.h"
#include "resources/text_layout.h"
#include "support/hostile_bytes.h"

namespace {

struct laid_glyph {
    float x, y;
    float colour[4];
};

struct recorded_batch {
    int count;
    std::vector<float> vertices, texture_coordinates, colours;
    std::vector<unsigned int> indices;
};

std::vector<recorded_batch> batches;

void record_batch(int count, const float* vertices, const float* texture_coordinates,
    const unsigned int* indices, const float* colours)
{
    batches.push_back({count, std::vector<float>(vertices, vertices + count * 12),
        std::vector<float>(texture_coordinates, texture_coordinates + count * 8),
        std::vector<float>(colours, colours + count * 16),
        std::vector<unsigned int>(indices, indices + count * 6)});
}

// Every glyph's pen position (its quad's third corner) and colour, over all batches.
std::vector<laid_glyph> lay_out(
    const char* text, int style = text_style_normal, const float caller[4] = nullptr)
{
    static const float grey[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    const float* c = caller ? caller : grey;
    batches.clear();
    batch_text(c[0], c[1], c[2], c[3], text, style, record_batch);
    std::vector<laid_glyph> glyphs;
    for (const recorded_batch& b : batches)
        for (int i = 0; i < b.count; i++) {
            laid_glyph g = {b.vertices[i * 12 + 6], b.vertices[i * 12 + 7], {}};
            for (int k = 0; k < 4; k++)
                g.colour[k] = b.colours[i * 16 + k];
            glyphs.push_back(g);
        }
    return glyphs;
}

// Every glyph half a line wide, the space a quarter, so TAB stops fall every 2 units.
class text_layout : public testing::Test {
  protected:
    void SetUp() override
    {
        saved = main_font;
        main_font = {};
        for (float& advance : main_font.advances)
            advance = 0.5f;
        main_font.advances[(unsigned char)' '] = 0.25f;
        const float cell[4] = {0.25f, 0.5f, 0.5f, 0.75f};
        for (int k = 0; k < 4; k++)
            main_font.glyph_rectangles[(unsigned char)'a'][k] = cell[k];
    }
    void TearDown() override { main_font = saved; }

    bitmap_font saved;
};

TEST_F(text_layout, PenMovesBySpacesTabsAndLineEnds)
{
    struct Case {
        const char* text;
        float x, y; // of the last glyph
    };
    const Case cases[] = {
        {"a\tb", 2, 0},       // TAB to 8 space widths
        {"aaaa\tb", 4, 0},    // exactly on a stop: the next one, 16 space widths
        {"aaaaa\tb", 4, 0},   // between stops
        {"\tb", 2, 0},        // from the line start
        {"a b", 0.75f, 0},    // a space moves the pen and draws nothing
        {"ab\ncd", 0.5f, -1}, // LF: next line down, from x = 0
        {"abc\rd", 0, 0},     // CR: back to x = 0 on the same line
        {"a\n\n\tb", 2, -2},
    };
    for (const Case& c : cases) {
        std::vector<laid_glyph> glyphs = lay_out(c.text);
        ASSERT_FALSE(glyphs.empty()) << c.text;
        EXPECT_FLOAT_EQ(glyphs.back().x, c.x) << c.text;
        EXPECT_FLOAT_EQ(glyphs.back().y, c.y) << c.text;
    }
}

TEST_F(text_layout, WidthIsThePenAtTheEndOfTheLastLine)
{
    struct Case {
        const char* text;
        float width;
    };
    const Case cases[] = {
        {"", 0}, {"ab", 1}, {"ab\nc d", 1.25f}, {"abcdef\ra", 0.5f}, {"ab\n", 0}, {"a\t", 2},
        {"a ", 0.75f}, {"\x1b[1;31ma\x1b[mb", 1}, // sequences take no room
        {"a\x1b[31", 0.5f},                       // a sequence cut short ends the text
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
}

// Glyphs half a unit wide, spaces a quarter: rows of a text that wraps break after the last word
// that fits, mid-word only when one word is wider than the row, at line ends, and always take at
// least one glyph; colour codes take no room and carry on into the next row.
TEST_F(text_layout, RowsBreakAfterTheLastWordThatFits)
{
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", 2, {""}},
        {"ab cd", 10, {"ab cd"}},
        {"ab cd ef", 2.5f, {"ab cd", "ef"}}, // 1 + 0.25 + 1 = 2.25 fits
        {"ab cd ef", 2, {"ab", "cd", "ef"}},
        {"abcdef gh", 2.25f, {"abcd", "ef gh"}}, // a word wider than the row breaks
        {"ab   cd", 1, {"ab", "cd"}},            // the blanks at a break go
        {"ab\ncd ef\n", 10, {"ab", "cd ef"}},
        {"abc", 0, {"a", "b", "c"}}, // no room at all: a glyph a row
        {"\x1b[31mab\x1b[m cd", 1.25f, {"\x1b[31mab\x1b[m", "cd"}},
        {"ab \tcd", 1.2f, {"ab", "cd"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows;
        const char* start = c.text;
        do {
            const char* end = text_row_end(start, c.width);
            rows.push_back(std::string(start, end));
            start = next_text_row(end);
        } while (*start);
        EXPECT_EQ(rows, c.rows) << c.text;
        EXPECT_EQ(count_text_rows(c.text, c.width), int(c.rows.size())) << c.text;
    }
    // The second row of a red text starts red, in the normal and the shadow pass alike.
    const char* red = "\x1b[31;41mab cd";
    const char* second = next_text_row(text_row_end(red, 1.25f));
    EXPECT_STREQ(second, "cd");
    EXPECT_EQ(text_style_at(red, second, text_style_normal), 1);
    EXPECT_EQ(text_style_at(red, second, text_style_shadow_pass), 1);
    EXPECT_EQ(text_style_at(red, red, text_style_normal), text_style_normal);
}

TEST_F(text_layout, ColourCodesChooseTheGlyphColour)
{
    struct Case {
        const char* text;
        int style;
        float r, g, b;
    };
    // The caller's colour is (0.2, 0.4, 0.6); a shadow pass is drawn in black by its caller,
    // here in the same grey to tell it from palette 0.
    const Case cases[] = {
        {"x", 16, 0.2f, 0.4f, 0.6f},
        {"\x1b[1;31mx", 16, 1, 0, 0},              // bright red, palette 9
        {"\x1b[31mx", 16, 0.75f, 0, 0},            // palette 1
        {"\x1b[31m\x1b[mx", 16, 0.2f, 0.4f, 0.6f}, // no number: the caller's colour again
        {"\x1b[31;0mx", 16, 0.2f, 0.4f, 0.6f},
        {"\x1b[1mx", 16, 0.45f, 0.65f, 0.85f},  // bold raises the caller's colour
        {"\x1b[1m\x1b[32mx", 16, 0, 1, 0},      // two sequences in a row, both applied
        {"\x1b[1;22;32mx", 16, 0, 0.75f, 0},    // 22 drops the bold
        {"\x1b[1;1;1;31mx", 16, 1, 0, 0},       // bold stays bold
        {"\x1b[44mx", 16, 0.2f, 0.4f, 0.6f},    // background codes only colour shadows
        {"\x1b[31mx", 48, 0.2f, 0.4f, 0.6f},    // a shadow keeps its colour
        {"\x1b[44mx", 48, 0, 0, 0.75f},         // unless a background code colours it
        {"\x1b[0m\x1b[31mx", 48, 0.75f, 0, 0},  // after a reset the shadow pass is over
        {"\x1b[31Hx", 16, 0.2f, 0.4f, 0.6f},    // other final characters apply nothing
        {"\x1b(31mx", 16, 0.2f, 0.4f, 0.6f},    // no '[': no parameters
        {"\x1b[;31mx", 16, 0.2f, 0.4f, 0.6f},   // a missing number ends the list
        {"\x1b[31\x80\x7fmx", 16, 0.75f, 0, 0}, // bytes on the way are skipped
        // Numbers from the network saturate: no overflow, and the next code still applies.
        {"\x1b[99999999999999999999999;31mx", 16, 0.75f, 0, 0},
        {"\x1b[2147483647;4294967326mx", 16, 0.2f, 0.4f, 0.6f},
    };
    for (const Case& c : cases) {
        std::vector<laid_glyph> glyphs = lay_out(c.text, c.style);
        ASSERT_EQ(glyphs.size(), c.text[strlen(c.text) - 1] == 'x' ? 1u : 0u) << c.text;
        if (glyphs.empty())
            continue;
        EXPECT_FLOAT_EQ(glyphs[0].colour[0], c.r) << c.text;
        EXPECT_FLOAT_EQ(glyphs[0].colour[1], c.g) << c.text;
        EXPECT_FLOAT_EQ(glyphs[0].colour[2], c.b) << c.text;
        EXPECT_FLOAT_EQ(glyphs[0].colour[3], 0.5f) << c.text;
    }
}

TEST_F(text_layout, OnlySixtyFourNumbersOfASequenceCount)
{
    std::string sixty_four = "\x1b[";
    for (int i = 0; i < 63; i++)
        sixty_four += "0;";
    std::string sixty_five = sixty_four + "0;31mx";
    sixty_four += "31mx";
    EXPECT_FLOAT_EQ(lay_out(sixty_four.c_str())[0].colour[0], 0.75f);
    EXPECT_FLOAT_EQ(lay_out(sixty_five.c_str())[0].colour[0], 0.2f);
}

TEST_F(text_layout, SequencesEndAtTheirFinalCharacterOrTheText)
{
    struct Case {
        const char* text;
        size_t glyphs;
    };
    const Case cases[] = {
        {"ab\x1b[31", 2},
        {"ab\x1b", 2},
        {"ab\x1b[", 2},
        {"\x1b"
         "Ax",
            1},               // ESC and one final character
        {"\x1b\x1b[31mx", 4}, // the second ESC is skipped on the way and "[" ends the sequence
        {"\x1b[31m\x1b[1m", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lay_out(c.text).size(), c.glyphs) << c.text;
}

TEST_F(text_layout, BlanksMakeNoBatch)
{
    for (const char* text : {"", " ", "  \t \r\n "}) {
        EXPECT_TRUE(text_is_blank(text)) << '"' << text << '"';
        EXPECT_TRUE(lay_out(text).empty());
        EXPECT_TRUE(batches.empty());
    }
    EXPECT_TRUE(text_is_blank("\v\f"));
    EXPECT_FALSE(text_is_blank(" a "));
    EXPECT_FALSE(text_is_blank("\x1b[31m"));
}

TEST_F(text_layout, GlyphQuadsFromThePenWithTheirCell)
{
    lay_out("b a");
    ASSERT_EQ(batches.size(), 1u);
    const recorded_batch& b = batches[0];
    ASSERT_EQ(b.count, 2);
    // 'a' at x = 0.75: top corners take the cell's top, the first corner its left.
    const float expected[4][5] = {{0.75f, 1, 0.25f, 0.5f}, {1.25f, 1, 0.5f, 0.5f},
        {0.75f, 0, 0.25f, 0.75f}, {1.25f, 0, 0.5f, 0.75f}};
    for (int k = 0; k < 4; k++) {
        int v = 4 + k;
        EXPECT_FLOAT_EQ(b.vertices[v * 3], expected[k][0]) << k;
        EXPECT_FLOAT_EQ(b.vertices[v * 3 + 1], expected[k][1]) << k;
        EXPECT_FLOAT_EQ(b.vertices[v * 3 + 2], 0) << k;
        EXPECT_FLOAT_EQ(b.texture_coordinates[v * 2], expected[k][2]) << k;
        EXPECT_FLOAT_EQ(b.texture_coordinates[v * 2 + 1], expected[k][3]) << k;
    }
    EXPECT_EQ(b.indices, (std::vector<unsigned int>{2, 1, 0, 2, 3, 1, 6, 5, 4, 6, 7, 5}));
}

TEST_F(text_layout, ThreeHundredGlyphsAreABatchOf256AndOneOf44)
{
    std::string text(300, 'a');
    std::vector<laid_glyph> glyphs = lay_out(text.c_str());
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, 256);
    EXPECT_EQ(batches[1].count, 44);
    // The second batch numbers its glyphs from 0 again and goes on where the first stopped.
    EXPECT_EQ(batches[1].indices[0], 2u);
    EXPECT_EQ(batches[1].indices[43 * 6 + 4], 43u * 4 + 3);
    EXPECT_FLOAT_EQ(batches[1].vertices[6], 128);
    ASSERT_EQ(glyphs.size(), 300u);
    EXPECT_FLOAT_EQ(glyphs.back().x, 149.5f);

    std::string full(256, 'a');
    lay_out(full.c_str());
    EXPECT_EQ(batches.size(), 1u); // a full batch is drawn once, no empty one after it
}

// Chat and rider names reach the layout straight from the network.
TEST_F(text_layout, HostileTextsStayInsideTheirBounds)
{
    const std::string line = "\x1b[1;33mRider 12\x1b[0m: \x1b[44;37mhello\tthere\x1b[m\r\nbye";
    for (const std::string& variant : hostile_variants(line, 18, 400, true)) {
        std::vector<laid_glyph> glyphs = lay_out(variant.c_str());
        EXPECT_LE(glyphs.size(), variant.size());
        EXPECT_TRUE(std::isfinite(text_width(variant.c_str())));
        for (const laid_glyph& g : glyphs)
            for (float c : g.colour)
                ASSERT_TRUE(c >= 0 && c <= 1) << variant;
    }
}

} // namespace
