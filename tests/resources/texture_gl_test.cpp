// Texture creation and the texture manager with a real GL context: levels uploaded from the
// chain, wrap and filters, border colours, compression, sizes, generations and animations.
#include "resources/gl_texture.h"

#include "platform/gl_caps.h"
#include "resources/anim_texture.h"
#include "resources/mip_chain.h"
#include "resources/png_image.h"
#include "resources/start_settings.h"
#include "resources/texture_cache.h"
#include "resources/tinted_texture.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"
#include "support/texture_fixture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The tests run against a real GL context with empty texture caches, their own data folders and a
// zeroed byte counter. They build mip chains in memory or write image files, turn them into
// textures, then ask GL what it stores: level sizes, pixels, wrap, filters and border. Level
// skipping, compression and the byte counter are globals shared by all tests, so the fixture puts
// them back to known values around each one. Textures made directly are deleted by the test that
// made them, while loaded ones belong to the caches.
class texture_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test calls GL without a
        // context.
        ASSERT_NE(test_gl_window(), nullptr);
        empty_texture_caches();
        folders = use_test_folders();
        // Zeroed after the caches are emptied, so that a test can compare the counter with an
        // exact number of bytes.
        texture_memory = 0;
    }
    void TearDown() override
    {
        empty_texture_caches();
        // A test that sets these would otherwise change the size or format of textures loaded by
        // the next one.
        texture_skip_levels = 0;
        texture_compress = 0;
    }
    // The name is relative to the data folder, whose path already ends with a slash. A file put as
    // "t/a.ppm" is loaded as "@t/a.ppm".
    void put(const std::string& name, const std::string& bytes)
    {
        write_test_file(folders.data + name, bytes);
    }

    test_folders folders;
};

// A chain of the given top level with every smaller level built.
std::vector<unsigned char> chain_of(
    int width, int height, int channels, const std::vector<unsigned char>& top)
{
    // Room for all levels, one after another: a 4 x 1 top needs 4 + 2 + 1 = 7 pixels, so 21 bytes
    // at 3 channels.
    std::vector<unsigned char> chain(mip_chain_pixels(width, height) * channels);
    // The top level must come first, because build_mip_chain makes the smaller levels from it in
    // the same buffer.
    memcpy(chain.data(), top.data(), top.size());
    build_mip_chain(chain.data(), width, height, channels, 0);
    return chain;
}

// Leaves no texture bound, so a caller that goes on to use the texture must bind it again. A level
// that was not uploaded has width 0, and -1 comes back if GL refuses the query.
GLint level_parameter(GLuint name, int level, GLenum parameter)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint texture_parameter(GLuint name, GLenum parameter)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// The whole level as GL holds it, packed.
std::vector<unsigned char> level_pixels(GLuint name, int level, GLenum format)
{
    // Any format other than GL_RGBA is taken as 3 channels, so the buffer fits GL_RGB but would be
    // too small for another 4-channel format.
    size_t channels = format == GL_RGBA ? 4 : 3;
    size_t bytes = size_t(level_parameter(name, level, GL_TEXTURE_WIDTH)) *
        size_t(level_parameter(name, level, GL_TEXTURE_HEIGHT)) * channels;
    std::vector<unsigned char> pixels(bytes);
    // Bound only now, because the size queries above leave texture 0 bound.
    glBindTexture(GL_TEXTURE_2D, name);
    // With GL's default alignment of 4, a row of 3 RGB pixels would be written as 12 bytes instead
    // of 9 and run past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// glGetTexImage returns whole levels only, so the level is read and cut down to its first 4 bytes.
// One pixel is enough to tell solid images apart.
std::vector<unsigned char> first_pixel(GLuint name, int level)
{
    std::vector<unsigned char> pixels = level_pixels(name, level, GL_RGBA);
    pixels.resize(4);
    return pixels;
}

} // namespace

TEST_F(texture_gl_test, uploads_every_level_from_its_place_in_the_chain)
{
    std::vector<unsigned char> chain = chain_of(4, 1, 3, {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0});
    GLuint name = create_texture(chain.data(), 4, 1, 3);
    ASSERT_NE(name, 0u);
    // The offset counts pixels from the start of the chain, not bytes: level 1 follows the 4
    // pixels of level 0, and level 2 the 4 + 2 before it.
    struct Level {
        int level, width, offset;
    };
    for (Level l : {Level{0, 4, 0}, Level{1, 2, 4}, Level{2, 1, 6}}) {
        EXPECT_EQ(level_parameter(name, l.level, GL_TEXTURE_WIDTH), l.width);
        EXPECT_EQ(level_parameter(name, l.level, GL_TEXTURE_HEIGHT), 1);
        // For level 1 this is bytes 12 to 18 of the chain: offset 4 and width 2, times 3 channels.
        std::vector<unsigned char> expected(
            chain.begin() + l.offset * 3, chain.begin() + (l.offset + l.width) * 3);
        EXPECT_EQ(level_pixels(name, l.level, GL_RGB), expected) << "level " << l.level;
    }
    // All three levels count: 7 pixels of 3 bytes.
    EXPECT_EQ(texture_memory, 21);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteTextures(1, &name);
}

TEST_F(texture_gl_test, odd_rgb_rows_upload_unpadded)
{
    // 3 pixels of 3 bytes make rows of 9 bytes: GL's default 4-byte row alignment would skew them.
    std::vector<unsigned char> top;
    // Every pixel differs, so a row read from the wrong offset cannot match by chance. The largest
    // value is 160, which fits a byte.
    for (int i = 0; i < 9; i++)
        top.insert(top.end(), {(unsigned char)(i * 20), (unsigned char)i, 0});
    std::vector<unsigned char> chain = chain_of(3, 3, 3, top);
    GLuint name = create_texture_single_level(chain.data(), 3, 3, 3);
    EXPECT_EQ(level_pixels(name, 0, GL_RGB), top);
    glDeleteTextures(1, &name);
}

TEST_F(texture_gl_test, wrap_and_filters_follow_the_flags)
{
    // The last field is a yes or no: 1 when level 1 must exist, 0 when only the top level may be
    // uploaded.
    struct Case {
        int flags;
        GLint wrap_s, wrap_t, min_filter;
        int levels_after_top;
    };
    // Each repeat flag changes its own axis only. A single level also needs the plain GL_LINEAR
    // filter, since GL treats a texture with a mipmap filter and missing levels as incomplete.
    const Case cases[] = {
        {0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_NEAREST, 1},
        {texture_repeat_s, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_NEAREST, 1},
        {texture_repeat_t, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, 1},
        {texture_repeat_s | texture_repeat_t, GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, 1},
        {texture_single_level | texture_repeat_s | texture_repeat_t, GL_REPEAT, GL_REPEAT,
            GL_LINEAR, 0},
        {texture_single_level, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, 0},
    };
    // The chain holds all its levels for the single-level cases too, so a missing level 1 there
    // comes from the flag and not from the data.
    std::vector<unsigned char> chain = chain_of(4, 4, 4, solid_pixels(4, 4, {1, 2, 3, 4}));
    for (const Case& c : cases) {
        GLuint name = create_texture_from_mips(chain.data(), 4, 4, 4, c.flags);
        EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_S), c.wrap_s) << "flags " << c.flags;
        EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_T), c.wrap_t) << "flags " << c.flags;
        EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MIN_FILTER), c.min_filter)
            << "flags " << c.flags;
        EXPECT_EQ(texture_parameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        // Level 1 of a 4-pixel-wide texture is 2 wide, and a level that was not uploaded reports
        // 0.
        EXPECT_EQ(level_parameter(name, 1, GL_TEXTURE_WIDTH), c.levels_after_top ? 2 : 0)
            << "flags " << c.flags;
        glDeleteTextures(1, &name);
    }
}

TEST_F(texture_gl_test, border_is_the_commonest_edge_colour_of_rgb_images)
{
    // An 8 x 8 image has 28 edge pixels. Three turn black below, which leaves 25 red ones as the
    // commonest; an average of the edge would give a darker red and fail.
    std::vector<unsigned char> top = solid_pixels(8, 8, {255, 0, 0});
    for (int x : {1, 4, 6})
        memset(&top[size_t(x) * 3], 0, 3); // a few black pixels on the top edge
    memset(&top[(3 * 8 + 3) * 3], 0, 3);   // and inside, where they do not count
    std::vector<unsigned char> chain = chain_of(8, 8, 3, top);
    GLuint name = create_texture(chain.data(), 8, 8, 3);
    // Values outside the expected range, so a query that writes nothing cannot pass.
    float border[4] = {-1, -1, -1, -1};
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[0], 1.0f);
    EXPECT_FLOAT_EQ(border[1], 0.0f);
    EXPECT_FLOAT_EQ(border[2], 0.0f);
    // The border's alpha is 0 although the image has no alpha channel of its own.
    EXPECT_FLOAT_EQ(border[3], 0.0f);
    glDeleteTextures(1, &name);

    // The edge is opaque white, so taking its commonest colour would give a sum of at least 3. The
    // expected sum of 0 shows that RGBA images do not follow the rule for RGB ones.
    std::vector<unsigned char> rgba = chain_of(8, 8, 4, solid_pixels(8, 8, {255, 255, 255, 255}));
    name = create_texture(rgba.data(), 8, 8, 4);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[0] + border[1] + border[2] + border[3], 0.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
}

TEST_F(texture_gl_test, compression_counts_what_the_driver_stored)
{
    // The second half shows that version 1 gets no compression, so on such a context the first
    // half would test nothing.
    ASSERT_GE(gl_caps.version_major, 2);
    std::vector<unsigned char> chain = chain_of(64, 64, 3, solid_pixels(64, 64, {90, 60, 30}));
    GLuint name = create_texture_from_mips(chain.data(), 64, 64, 3, texture_compressed);
    int64_t expected = 0;
    for (int level = 0, side = 64; side >= 1; level++, side /= 2) {
        GLint compressed = level_parameter(name, level, GL_TEXTURE_COMPRESSED);
        // The driver may store a level uncompressed in spite of the request, so each level is
        // asked. The compressed size may be queried only for a compressed level; GL raises an
        // error for the others.
        expected += compressed ? level_parameter(name, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE)
                               : side * side * 3;
    }
    EXPECT_EQ(texture_memory, expected);
    glDeleteTextures(1, &name);

    // An old GL gets no compression request at all.
    int major = gl_caps.version_major;
    // Changed for the one call and put back before the checks, because the capabilities are shared
    // with the other tests.
    gl_caps.version_major = 1;
    texture_memory = 0;
    name = create_texture_from_mips(chain.data(), 64, 64, 3, texture_compressed);
    gl_caps.version_major = major;
    EXPECT_EQ(level_parameter(name, 0, GL_TEXTURE_COMPRESSED), 0);
    // The levels from 64 x 64 down to 1 x 1 hold 5461 pixels, which makes 16383 bytes.
    EXPECT_EQ(texture_memory, int64_t(mip_chain_pixels(64, 64)) * 3);
    glDeleteTextures(1, &name);
}

TEST_F(texture_gl_test, any_size_becomes_powers_of_two_and_large_ones_lose_levels)
{
    struct Case {
        int width, height, skip, gl_width, gl_height;
    };
    // Sizes round up, not to the nearest: 300 is closer to 256 but becomes 512. Skipping 2 levels
    // halves 1024 twice to 256. The low 2048 x 64 image and the tiny 5 x 3 one keep their size
    // whatever the skip, apart from 5 x 3 growing to 8 x 4.
    const Case cases[] = {{300, 200, 0, 512, 256}, {1024, 1024, 2, 256, 256},
        {2048, 64, 3, 2048, 64}, {5, 3, 4, 8, 4}};
    for (const Case& c : cases) {
        std::vector<unsigned char> chain =
            chain_of(c.width, c.height, 3, solid_pixels(c.width, c.height, {7, 7, 7}));
        GLuint name = create_texture_pow2(chain.data(), c.width, c.height, 3, c.skip, 0);
        EXPECT_EQ(level_parameter(name, 0, GL_TEXTURE_WIDTH), c.gl_width)
            << c.width << "x" << c.height;
        EXPECT_EQ(level_parameter(name, 0, GL_TEXTURE_HEIGHT), c.gl_height)
            << c.width << "x" << c.height;
        glDeleteTextures(1, &name);
    }
}

TEST_F(texture_gl_test, manager_applies_name_hints_and_skip_levels)
{
    std::string big = ppm_text(256, 256, solid_pixels(256, 256, {50, 60, 70}));
    put("t/wall-repeat.ppm", big);
    put("t/fence-hrepeat.ppm", ppm_text(4, 4, solid_pixels(4, 4, {1, 1, 1})));
    put("t/pole-vrepeat.ppm", ppm_text(4, 4, solid_pixels(4, 4, {1, 1, 1})));
    put("t/sky.ppm", big);
    // Must be set before the loads, since it takes effect when a texture is created: one level
    // less turns 256 into 128.
    texture_skip_levels = 1;
    GLuint wall = load_texture("@t/wall-repeat.ppm");
    GLuint fence = load_texture("@t/fence-hrepeat.ppm");
    GLuint pole = load_texture("@t/pole-vrepeat.ppm");
    GLuint sky = load_texture("!@t/sky.ppm");
    ASSERT_NE(wall, 0u);
    // The second request finds the texture in the cache and returns the same GL name.
    EXPECT_EQ(load_texture("@t/wall-repeat.ppm"), wall);
    EXPECT_EQ(texture_parameter(wall, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texture_parameter(wall, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(texture_parameter(fence, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // "hrepeat" contains "repeat", so the clamped axis shows that the shorter hint is not matched
    // inside the longer one.
    EXPECT_EQ(texture_parameter(fence, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture_parameter(pole, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture_parameter(pole, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(level_parameter(wall, 0, GL_TEXTURE_WIDTH), 128);
    EXPECT_EQ(level_parameter(sky, 0, GL_TEXTURE_WIDTH), 256) << "'!' keeps full detail";
    // The '!' is an instruction to the loader and does not become part of the texture's name.
    EXPECT_STREQ(get_texture_name(sky), "@t/sky.ppm");
}

TEST_F(texture_gl_test, new_level_counts_reused_textures_again_and_purge_deletes_the_rest)
{
    put("t/start.ppm", ppm_text(4, 4, solid_pixels(4, 4, {1, 1, 1})));
    put("t/a.ppm", ppm_text(4, 4, solid_pixels(4, 4, {2, 2, 2})));
    put("t/b.ppm", ppm_text(8, 8, solid_pixels(8, 8, {3, 3, 3})));
    // Loaded before the generation becomes 1, which makes it a start-up texture: later requests do
    // not count it and the purge keeps it.
    GLuint start = load_texture("@t/start.ppm");
    texture_generation = 1;
    GLuint a = load_texture("@t/a.ppm");
    GLuint b = load_texture("@t/b.ppm");
    // 16 + 4 + 1 = 21 pixels of 3 bytes, so 63.
    int64_t a_bytes = int64_t(mip_chain_pixels(4, 4)) * 3;

    // Stands for the start of another level: a higher generation and a counter that begins again.
    // Of the two level textures only a is requested from here on, so b keeps generation 1.
    texture_generation = 2;
    texture_memory = 0;
    EXPECT_EQ(load_texture("@t/a.ppm"), a);
    // The bytes are added although nothing is uploaded, because the counter tells what the current
    // level uses.
    EXPECT_EQ(texture_memory, a_bytes);
    EXPECT_EQ(load_texture("@t/a.ppm"), a);
    EXPECT_EQ(load_texture("@t/start.ppm"), start);
    EXPECT_EQ(texture_memory, a_bytes) << "counted once a level; start-up textures not at all";
    purge_textures();
    EXPECT_TRUE(glIsTexture(a));
    EXPECT_TRUE(glIsTexture(start));
    EXPECT_FALSE(glIsTexture(b));
}

TEST_F(texture_gl_test, compress_setting_and_image_text_choose_compression)
{
    std::vector<unsigned char> rgb = solid_pixels(64, 64, {20, 200, 20});
    for (const char* name : {"t/plain.png", "t/marked.png"}) {
        std::string path = folders.data + name;
        ASSERT_EQ(write_png_rgb(path.c_str(), rgb.data(), 64, 64), 1);
    }
    // The image's text lies beside it in a file with ".info" added to the full name.
    put("t/marked.png.info", "[compress]");
    struct Case {
        int setting;
        const char* name;
        int compressed_request;
    };
    // Setting 0 ignores the mark, 1 compresses only marked images, and 2 compresses unmarked ones
    // too.
    const Case cases[] = {{0, "@t/marked.png", 0}, {1, "@t/marked.png", 1}, {1, "@t/plain.png", 0},
        {2, "@t/plain.png", 1}};
    for (const Case& c : cases) {
        // Without this the cache would hand back the texture made under the previous setting, and
        // its format would not change.
        empty_texture_caches();
        texture_compress = c.setting;
        GLuint name = load_texture(c.name);
        GLint format = level_parameter(name, 0, GL_TEXTURE_INTERNAL_FORMAT);
        // Either sign of compression will do: the generic format reported as requested, or a level
        // the driver says it compressed.
        EXPECT_EQ(format == GL_COMPRESSED_RGB || level_parameter(name, 0, GL_TEXTURE_COMPRESSED),
            c.compressed_request)
            << c.name << " setting " << c.setting;
    }
}

TEST_F(texture_gl_test, animation_replaces_the_texture_levels_with_each_frame)
{
    // Two solid frames of different colour and alpha follow the header, so one pixel tells which
    // frame is showing.
    std::string seq = "ANIM1\n2 2 16 1\n0 1\n";
    seq += delta_image(4, 4, 4, solid_pixels(4, 4, {10, 20, 30, 255})) + "\n";
    seq += delta_image(4, 4, 4, solid_pixels(4, 4, {200, 100, 50, 128})) + "\n";
    put("a/flag.seq", seq);
    texture_generation = 1;
    GLuint name = load_texture("@a/flag.seq");
    ASSERT_NE(name, 0u);
    EXPECT_EQ(first_pixel(name, 0), (std::vector<unsigned char>{10, 20, 30, 255}));
    update_texture_animations(16);
    EXPECT_EQ(first_pixel(name, 0), (std::vector<unsigned char>{200, 100, 50, 128}));
    // Level 2 is the 1 x 1 end of the 4 x 4 chain. Replacing the top level alone would leave the
    // old frame visible at a distance.
    EXPECT_EQ(first_pixel(name, 2), (std::vector<unsigned char>{200, 100, 50, 128}));
    // After the second frame the animation starts over with the first.
    update_texture_animations(32);
    EXPECT_EQ(first_pixel(name, 2), (std::vector<unsigned char>{10, 20, 30, 255}));

    texture_generation = 2;
    purge_textures();
    EXPECT_FALSE(glIsTexture(name));
    // The animation must go together with its texture, or its entry would refer to a deleted GL
    // name.
    EXPECT_EQ(texture_cache.animations.count, 0);
}

TEST_F(texture_gl_test, number_plate_is_an_uncached_clamped_rgba_texture)
{
    const unsigned char white[3] = {255, 255, 255};
    const unsigned char black[3] = {0, 0, 0};
    GLuint name = create_tinted_texture("7", 128, 128, white, black);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(level_parameter(name, 0, GL_TEXTURE_WIDTH), 128);
    // 128 halves to 1 after 7 steps, so level 7 exists only if the whole chain was uploaded.
    EXPECT_EQ(level_parameter(name, 7, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(texture_parameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // The corner has the white background colour but alpha 0, as it lies outside the digit.
    EXPECT_EQ(first_pixel(name, 0), (std::vector<unsigned char>{255, 255, 255, 0}));
    // The cache does not know this texture, so the purge cannot free it and the caller must delete
    // it.
    EXPECT_EQ(texture_cache.textures.count, 0);
    glDeleteTextures(1, &name);
}
