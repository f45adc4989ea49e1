// With a GL context: a rider's textures load, its number plate shows its digits in the colours
// its bike graphics ask for, and companion maps come with the shaders.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bike/rider_accessors.h"
#include "bike/rider_state.h"
#include "platform/gl_caps.h"
#include "resources/bitmap_font.h"
#include "resources/data_folders.h"
#include "resources/file_index.h"
#include "resources/gl_texture.h"
#include "resources/shader_programs.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"
#include "support/physics_fixture.h"
#include "tools/bike_variants.h"

namespace {

// Checks, against a real GL context, what a rider's creation leaves in texture memory. The fixture
// needs a window and the number fonts before a rider is made, and afterwards drops the fonts and
// turns shaders off. The tests create riders, read the plate's pixels back from GL or compare
// texture handles and names, and free each rider themselves.
class rider_gl_test : public physics_test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        physics_test::SetUp();
        load_number_fonts();
    }
    void TearDown() override
    {
        // Freed before the structs are cleared, since clearing them loses the pixel pointers.
        free(number_font.pixels);
        free(condensed_number_font.pixels);
        number_font = {};
        condensed_number_font = {};
        // A global that the companion map test turns on; left at 1 it would carry over into tests
        // that expect no maps.
        shaders_on = 0;
        physics_test::TearDown();
    }
};

// Reads level 0 as RGBA bytes. The size must be the texture's real edge length: GL writes the
// whole level, however small the buffer is.
std::vector<unsigned char> read_texture(unsigned int texture, int size)
{
    std::vector<unsigned char> pixels(size_t(size) * size * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// The row length of 128 is fixed, so this suits only pixels read at that size: (32, 65) starts at
// byte (65 * 128 + 32) * 4 = 33408.
std::vector<int> texel(const std::vector<unsigned char>& p, int x, int y)
{
    const unsigned char* t = &p[(size_t(y) * 128 + x) * 4];
    return {t[0], t[1], t[2], t[3]};
}

TEST_F(rider_gl_test, NumberPlateShowsTheDigits)
{
    struct Case {
        const char* bike_texture; // null: the bike's own
        std::vector<int> background, digits;
    };
    const Case cases[] = {
        {nullptr, {255, 255, 255}, {0, 0, 0}},
        {sample_bike_variant,
            {sample_variant_plate_background[0], sample_variant_plate_background[1],
                sample_variant_plate_background[2]},
            {sample_variant_plate_digits[0], sample_variant_plate_digits[1],
                sample_variant_plate_digits[2]}},
    };
    for (const Case& c : cases) {
        rider_state* r =
            create_rider_state("crf450(2013)", 0, "42", nullptr, nullptr, c.bike_texture, nullptr);
        ASSERT_NE(r->bike_texture, 0u);
        ASSERT_NE(r->number_plate_texture, 0u);
        // At 64 pixels a digit, x = 32 is the middle of the 4 and x = 96 the middle of the 2.
        std::vector<unsigned char> plate = read_texture(r->number_plate_texture, 128);
        // Two digits of 64 fill the plate: the middle bars of 4 and 2 at y = 16 + 49, the
        // empty inside of the 4's upper half above.
        std::vector<int> ink = texel(plate, 32, 65), also_ink = texel(plate, 96, 65);
        std::vector<int> paper = texel(plate, 32, 35);
        EXPECT_EQ(std::vector<int>(ink.begin(), ink.begin() + 3), c.digits);
        EXPECT_EQ(ink[3], 255);
        EXPECT_EQ(std::vector<int>(also_ink.begin(), also_ink.begin() + 3), c.digits);
        EXPECT_EQ(std::vector<int>(paper.begin(), paper.begin() + 3), c.background);
        // The paper has the background's colour but zero alpha, while the digits are opaque.
        EXPECT_EQ(paper[3], 0);
        // The outer ring stays clear.
        EXPECT_EQ(texel(plate, 0, 64), (std::vector<int>{255, 255, 255, 0}));
        // Read while the rider still holds its plate, so the difference is what freeing gives
        // back. 87381 is 128 * 128 * 4 = 65536 bytes times 4/3, rounded down; the rider's other
        // textures are not part of the drop.
        int64_t memory = texture_memory;
        free_rider_state(r);
        EXPECT_EQ(memory - texture_memory, 87381); // the plate's bytes are given back
    }
}

TEST_F(rider_gl_test, TexturesAndNamesOfEveryPart)
{
    rider_state* r =
        create_rider_state("kx125", 0, "5", "@rider_body.png", nullptr, nullptr, nullptr);
    EXPECT_NE(r->bike_texture, 0u);
    EXPECT_NE(r->wheel_texture, 0u);
    EXPECT_NE(r->rider_texture, 0u);
    EXPECT_NE(r->helmet_texture, 0u);
    EXPECT_STREQ(riding_gear_texture_name(r), "@rider_body.png");
    EXPECT_STREQ(bike_texture_name(r), "@kx125.png");
    EXPECT_EQ(r->bike_normal_map, 0u); // shaders off
    free_rider_state(r);
}

TEST_F(rider_gl_test, CompanionMapsComeWithShaders)
{
    // The variant's maps sit beside the word it shares with its models.
    std::string user = get_data_folder(0);
    std::string picture = read_test_file(std::string(TARNEL_DATA_DIR) + "/crf450v2013-red-1.png");
    // Both forms of name are covered: the normal map leaves out the trailing number, the specular
    // map keeps it.
    write_test_file(user + "crf450v2013-red_norm.png", picture);
    write_test_file(user + "crf450v2013-red-1_spec.png", picture);
    // The index has to be rebuilt after the files are written and before the rider looks them up.
    reset_file_index();
    shaders_on = 1;
    rider_state* r =
        create_rider_state("crf450(2013)", 0, "5", nullptr, nullptr, sample_bike_variant, nullptr);
    EXPECT_NE(r->bike_normal_map, 0u);
    EXPECT_NE(r->bike_specular_map, 0u);
    // Both files hold the same picture, yet each map must get a texture of its own.
    EXPECT_NE(r->bike_normal_map, r->bike_specular_map);
    EXPECT_EQ(r->wheel_normal_map, 0u);
    free_rider_state(r);
}

} // namespace
