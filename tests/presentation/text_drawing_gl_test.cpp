// Text drawn into a real frame: the game's font as a texture, glyph pixels inside their quads,
// colour codes in the drawn colour, shadows, alignment, batches and the GL state left behind.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "presentation/text_drawing.h"
#include "resources/bitmap_font.h"
#include "resources/text_layout.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"
#include "tools/write_images.h"

namespace {

constexpr int window_size = 64;

struct rgb {
    int r, g, b;
    bool operator==(const rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const rgb& c)
{
    return out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

class text_drawing_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        glViewport(0, 0, window_size, window_size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, window_size, 0, window_size, -1, 1); // one unit a pixel, y up
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override
    {
        free(number_font.pixels);
        free(condensed_number_font.pixels);
        number_font = condensed_number_font = {};
        glDeleteTextures(1, &main_font.texture);
        main_font = {};
    }
    // A font whose every character is the same opaque white cell, half a unit wide, so a glyph's
    // middle shows exactly its vertex colour.
    void use_opaque_font()
    {
        test_folders folders = use_test_folders();
        std::vector<unsigned char> image(16 * 16 * 4, 255);
        const unsigned char marker[4] = {255, 0, 255, 255};
        for (int x : {0, 8})
            std::copy(marker, marker + 4, &image[x * 4]);
        ASSERT_EQ(write_tool_png((folders.data + "font.png").c_str(), image.data(), 16, 16, 4,
                      nullptr, nullptr),
            1);
        init_fonts();
        ASSERT_NE(main_font.texture, 0u);
        ASSERT_FLOAT_EQ(main_font.advances['X'], 0.5f);
    }
    void clear(float grey)
    {
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Lines one unit of `unit` pixels high, the first line's foot at (x, y).
    void place(float x, float y, float unit)
    {
        glLoadIdentity();
        glTranslatef(x, y, 0);
        glScalef(unit, unit, 1);
    }
    void read_frame()
    {
        frame.resize(size_t(window_size) * window_size * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, window_size, window_size, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    }
    rgb at(int x, int y) const
    {
        const unsigned char* p = &frame[(size_t(y) * window_size + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // First and last column of row y that differs from the background.
    std::pair<int, int> drawn_span(int y, rgb background) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < window_size; x++)
            if (!(at(x, y) == background)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

    std::vector<unsigned char> frame;
};

bool near(const rgb& a, const rgb& b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

const rgb white = {255, 255, 255};
const rgb black = {0, 0, 0};

TEST_F(text_drawing_gl_test, GameFontBecomesATextureAndGlyphsStayInTheirQuads)
{
    use_game_data_folders();
    init_fonts();
    ASSERT_NE(main_font.texture, 0u);
    EXPECT_TRUE(glIsTexture(main_font.texture));
    EXPECT_EQ(main_font.pixels, nullptr);
    EXPECT_NE(number_font.pixels, nullptr);
    EXPECT_NE(condensed_number_font.pixels, nullptr);

    clear(0);
    const float unit = 16, left = 2, foot = 36;
    place(left, foot, unit);
    const char* text = "W|q\n~g!";
    draw_text_white(text);
    read_frame();

    // Each glyph's quad: pen x to x + advance, one line high, the second line one unit down.
    struct quad {
        float x0, y0, x1, y1;
    };
    std::vector<quad> quads;
    float x = 0, y = 0;
    for (const char* c = text; *c; c++) {
        if (*c == '\n') {
            x = 0;
            y -= 1;
            continue;
        }
        float w = main_font.advances[(unsigned char)*c];
        quads.push_back(
            {left + x * unit, foot + y * unit, left + (x + w) * unit, foot + (y + 1) * unit});
        x += w;
    }
    std::vector<int> inked(quads.size());
    for (int py = 0; py < window_size; py++)
        for (int px = 0; px < window_size; px++) {
            if (at(px, py) == black)
                continue;
            bool inside = false;
            for (size_t q = 0; q < quads.size(); q++) {
                const quad& r = quads[q];
                if (px + 0.5f >= r.x0 && px + 0.5f <= r.x1 && py + 0.5f >= r.y0 &&
                    py + 0.5f <= r.y1) {
                    inside = true;
                    inked[q]++;
                }
            }
            EXPECT_TRUE(inside) << "pixel " << px << ", " << py;
        }
    for (size_t q = 0; q < quads.size(); q++)
        EXPECT_GT(inked[q], 4) << "glyph " << q;
}

// The image's row 0 is the top of a cell: "_" inks only the lower half of its quad, "'" only
// the upper half.
TEST_F(text_drawing_gl_test, GlyphsStandTheRightWayUp)
{
    use_game_data_folders();
    init_fonts();
    for (const char* text : {"_", "'"}) {
        clear(0);
        place(16, 16, 32);
        draw_text_white(text);
        read_frame();
        int lower = 0, upper = 0;
        for (int py = 16; py < 48; py++)
            for (int px = 0; px < window_size; px++)
                if (!(at(px, py) == black))
                    (py < 32 ? lower : upper)++;
        if (*text == '_')
            EXPECT_TRUE(lower > 20 && upper == 0) << lower << " " << upper;
        else
            EXPECT_TRUE(upper > 20 && lower == 0) << lower << " " << upper;
    }
}

TEST_F(text_drawing_gl_test, ColourCodesColourTheGlyphs)
{
    use_opaque_font();
    struct Case {
        const char* text;
        rgb colour;
    };
    const Case cases[] = {
        {"\x1b[1;31mX", {255, 0, 0}},
        {"\x1b[31mX", {191, 0, 0}},
        {"\x1b[31m\x1b[mX", {51, 102, 153}}, // the caller's colour
        {"\x1b[1m\x1b[32mX", {0, 255, 0}},
    };
    for (const Case& c : cases) {
        clear(0);
        place(16, 16, 32);
        draw_text_rgba(0.2f, 0.4f, 0.6f, 1, c.text);
        read_frame();
        EXPECT_PRED2(near, at(24, 32), c.colour) << c.text;
        EXPECT_EQ(drawn_span(32, black), std::make_pair(16, 31)) << c.text;
    }
}

// Over white, with 32-pixel lines: the shadow sits 2 pixels right and down, so a strip of it
// shows right of the glyph and below it.
TEST_F(text_drawing_gl_test, ShadowPassesTakeOnlyBackgroundCodesUntilAReset)
{
    use_opaque_font();
    struct Case {
        const char* text;
        void (*draw)(const char*);
        rgb shadow, glyph;
    };
    const Case cases[] = {
        {"X", [](const char* t) { draw_text_shadow(1, 1, 0, 1, t); }, {128, 128, 128},
            {255, 255, 0}},
        {"\x1b[31mX", [](const char* t) { draw_text_shadow(1, 1, 0, 1, t); }, {128, 128, 128},
            {191, 0, 0}},
        {"\x1b[44mX", [](const char* t) { draw_text_shadow(1, 1, 0, 1, t); }, {128, 128, 223},
            {255, 255, 0}},
        {"\x1b[0m\x1b[31mX", [](const char* t) { draw_text_shadow(1, 1, 0, 1, t); },
            {223, 128, 128}, {191, 0, 0}},
        // Half alpha: a quarter-black shadow, the text half over it.
        {"X", [](const char* t) { draw_text_shadow(1, 1, 0, 0.5f, t); }, {191, 191, 191},
            {223, 223, 95}},
        {"X", draw_text_grey_shadow, {128, 128, 128}, {191, 191, 191}},
    };
    for (const Case& c : cases) {
        clear(1);
        place(16, 16, 32);
        c.draw(c.text);
        read_frame();
        EXPECT_PRED2(near, at(33, 30), c.shadow) << c.text << " right of the glyph";
        EXPECT_PRED2(near, at(24, 15), c.shadow) << c.text << " below the glyph";
        EXPECT_PRED2(near, at(24, 32), c.glyph) << c.text;
        EXPECT_EQ(at(17, 14), white) << c.text << " the shadow starts 2 pixels right";
        EXPECT_EQ(at(24, 13), white) << c.text << " and ends 2 pixels down";
    }
}

TEST_F(text_drawing_gl_test, AlignedTextIsPlacedByItsMeasuredWidth)
{
    use_opaque_font();
    struct Case {
        const char* what;
        void (*draw)();
        int row, first, last; // drawn columns of a row through the glyphs
    };
    // One unit is 32 pixels, the first line from row 16 to 48, the second from -16 to 16; "X" is
    // 16 pixels wide, its shadow ends 2 pixels further right.
    const Case cases[] = {
        {"centred", [] { draw_text_centred(0, 0, 0, 1, 0, 2, "X"); }, 20, 24, 39},
        {"centred shadow", [] { draw_text_centred_shadow(0, 0, 0, 1, 0, 2, "X"); }, 20, 24, 41},
        {"centred by the last line", [] { draw_text_centred(0, 0, 0, 1, 0, 2, "XXXX\nX"); }, 8, 24,
            39},
        {"right shadow", [] { draw_text_right_shadow(0, 0, 0, 1, 1.5f, "\x1b[31mXX"); }, 20, 16,
            49},
    };
    for (const Case& c : cases) {
        clear(1);
        place(0, 16, 32);
        c.draw();
        read_frame();
        EXPECT_EQ(drawn_span(c.row, white), std::make_pair(c.first, c.last)) << c.what;
    }
}

TEST_F(text_drawing_gl_test, ThreeHundredGlyphsAllDraw)
{
    use_opaque_font();
    // Ten lines of thirty 2 x 4 pixel glyphs: 256 in the first batch, 44 in the second.
    std::string text;
    for (int line = 0; line < 10; line++)
        text += std::string(30, 'X') + (line < 9 ? "\n" : "");
    clear(0);
    place(2, 60 - 4, 4);
    draw_text_white(text.c_str());
    read_frame();
    int drawn = 0, outside = 0;
    for (int py = 0; py < window_size; py++)
        for (int px = 0; px < window_size; px++) {
            bool in_block = px >= 2 && px < 62 && py >= 20 && py < 60;
            bool lit = !(at(px, py) == black);
            drawn += in_block && lit;
            outside += !in_block && lit;
        }
    EXPECT_EQ(drawn, 60 * 40);
    EXPECT_EQ(outside, 0);
}

TEST_F(text_drawing_gl_test, BlankTextsAndAMissingFontTouchNothing)
{
    use_opaque_font();
    clear(0);
    place(16, 16, 32);
    draw_text_white(" \t\r\n ");
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    draw_text_white("X");
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), main_font.texture);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    // Without "@font.png" the font is empty and nothing at all is drawn.
    glDeleteTextures(1, &main_font.texture);
    use_test_folders();
    init_fonts();
    EXPECT_EQ(main_font.texture, 0u);
    SetUp();
    clear(0);
    place(16, 16, 32);
    draw_text_white("X");
    read_frame();
    EXPECT_EQ(drawn_span(32, black), std::make_pair(-1, -1));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

} // namespace
