// Number plates: the number font's glyphs blended into a plate and tinted between two colours.
#include "resources/tinted_texture.h"

#include "resources/bitmap_font.h"
#include "resources/mip_chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A font image of one row of cells: each cell c is `widths[c]` pixels wide and 3 high, its
// pixels black and opaque; characters '0' + c.
struct test_font {
    std::vector<unsigned char> pixels;
    bitmap_font font = {};

    explicit test_font(const std::vector<int>& widths)
    {
        int total = 0;
        for (int w : widths)
            total += w;
        pixels.assign(size_t(total) * 3 * 4, 0);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        font.pixels = pixels.data();
        font.width = total;
        font.height = 3;
        int left = 0;
        for (size_t c = 0; c < widths.size(); c++) {
            float* cell = font.glyph_rectangles['0' + c];
            cell[0] = float(left) / float(total);
            cell[1] = 0.0f;
            cell[2] = float(left + widths[c]) / float(total);
            cell[3] = 1.0f;
            left += widths[c];
        }
    }
};

const unsigned char* pixel(const unsigned char* chain, int width, int x, int y)
{
    return chain + (size_t(y) * width + x) * 4;
}

class tinted_texture_test : public testing::Test {
  protected:
    void TearDown() override
    {
        number_font = {};
        condensed_number_font = {};
    }
};

const unsigned char background[3] = {200, 100, 50};
const unsigned char digits[3] = {10, 20, 30};

} // namespace

TEST_F(tinted_texture_test, glyphs_take_the_digit_colour_and_the_rest_the_background)
{
    test_font font({2, 2});
    number_font = font.font;
    unsigned char* chain = make_tinted_chain("1", 8, 8, background, digits);
    ASSERT_NE(chain, nullptr);
    // A 2 x 3 glyph centred in 8 x 8: columns 3-4, rows 3-5.
    for (int y = 1; y < 7; y++) {
        for (int x = 1; x < 7; x++) {
            const unsigned char* p = pixel(chain, 8, x, y);
            int inside = x >= 3 && x <= 4 && y >= 3 && y <= 5;
            const unsigned char* expected = inside ? digits : background;
            EXPECT_EQ(p[0], expected[0]) << x << "," << y;
            EXPECT_EQ(p[2], expected[2]) << x << "," << y;
            EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
        }
    }
    // The outermost ring of every level is cleared.
    const unsigned char* level = chain;
    for (int side = 8; side >= 1; side /= 2) {
        for (int i = 0; i < side; i++) {
            for (const unsigned char* p : {pixel(level, side, i, 0), pixel(level, side, 0, i),
                     pixel(level, side, i, side - 1), pixel(level, side, side - 1, i)}) {
                EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);
                EXPECT_EQ(p[3], 0);
            }
        }
        level += size_t(side) * side * 4;
    }
    free(chain);
}

TEST_F(tinted_texture_test, wide_numbers_use_the_condensed_font)
{
    test_font wide({3, 3});
    test_font narrow({1, 1});
    number_font = wide.font;
    condensed_number_font = narrow.font;
    // "11" is 6 pixels wide in the normal font, more than 9/8 of the plate's 4.
    unsigned char* chain = make_tinted_chain("11", 4, 8, background, digits);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pixel(chain, 4, 1, 3)[3], 255);
    EXPECT_EQ(pixel(chain, 4, 2, 3)[3], 255);
    EXPECT_EQ(pixel(chain, 4, 1, 2)[3], 0);
    free(chain);

    // Without the condensed font the wide glyphs are clipped to the plate.
    condensed_number_font = {};
    chain = make_tinted_chain("1111", 4, 4, background, digits);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pixel(chain, 4, 1, 1)[3], 255);
    free(chain);
}

TEST_F(tinted_texture_test, without_the_number_font_the_plate_is_background)
{
    unsigned char* chain = make_tinted_chain("42", 4, 4, background, digits);
    ASSERT_NE(chain, nullptr);
    for (size_t i = 0; i < mip_chain_pixels(4, 4); i++) {
        const unsigned char* p = chain + i * 4;
        int on_ring = i < 16 && (i % 4 == 0 || i % 4 == 3 || i < 4 || i >= 12);
        EXPECT_EQ(p[0], on_ring || i >= 16 ? 255 : 200) << i;
        EXPECT_EQ(p[3], 0);
    }
    free(chain);
    EXPECT_EQ(make_tinted_chain("1", 0, 4, background, digits), nullptr);
    EXPECT_EQ(create_tinted_texture("1", 8, 8, background, digits), 0u) << "no GL context";
}
