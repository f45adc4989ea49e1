// Ground textures and terrain drawing with a GL context: the sample track under each back end,
// the GPU back ends against the software composition, mip levels, framebuffer errors, the
// decal workaround, and the terrain drawn by vertex arrays and in immediate mode.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/gl_caps.h"
#include "resources/start_settings.h"
#include "support/ground_fixture.h"
#include "support/terrain_fixture.h"
#include "support/texture_fixture.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_passes.h"
#include "terrain/ground_rings.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_settings.h"
#include "terrain/terrain_upkeep.h"

namespace {

// Also the display width that the size test puts back when it has finished.
const int window_side = 256;

// The side must be that of the requested level, such as 64 for level 1 of a 128 texture, because
// the buffer is sized from it and GL does not check the length.
std::vector<unsigned char> texture_level(unsigned int texture, int level, int side)
{
    std::vector<unsigned char> pixels(3 * (size_t)side * side);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Rows come bottom first, which the sky count in the drawing test relies on.
std::vector<unsigned char> window_pixels()
{
    std::vector<unsigned char> pixels(3 * (size_t)window_side * window_side);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window_side, window_side, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How far two ground textures lie apart: the mean difference per byte, and the mean over
// 8 x 8 texel squares (the tiles are sampled differently; their averages agree).
struct image_difference {
    // Mean of absolute differences, so opposite errors add up.
    double mean;
    // Largest absolute value of a signed mean over one square and one channel. Differences
    // alternating between +10 and -10 give 0 here but 10 in the mean, so fine grain is forgiven
    // and a shift in colour is not.
    double block_mean_largest;
};

// Both images must have the same size, and the side must be a multiple of 8, or the squares would
// run past the edge.
image_difference compare_images(
    const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int side)
{
    image_difference d = {0.0, 0.0};
    for (size_t k = 0; k < a.size(); k++)
        d.mean += abs(a[k] - b[k]);
    d.mean /= (double)a.size();
    for (int by = 0; by < side; by += 8) {
        for (int bx = 0; bx < side; bx += 8) {
            for (int c = 0; c < 3; c++) {
                double sum = 0.0;
                for (int y = by; y < by + 8; y++) {
                    for (int x = bx; x < bx + 8; x++) {
                        size_t k = 3 * ((size_t)y * side + x) + c;
                        // The bytes are promoted to int before the subtraction, so the difference
                        // keeps its sign.
                        sum += a[k] - b[k];
                    }
                }
                d.block_mean_largest = fmax(d.block_mean_largest, fabs(sum / 64.0));
            }
        }
    }
    return d;
}

// Every block texture and every used ring slot around the eye, built.
std::vector<std::vector<unsigned char>> build_everything(terrain_data* t)
{
    t->eye_position[0] = 300.0f;
    t->eye_position[1] = 30.0f;
    t->eye_position[2] = 450.0f;
    for (int call = 0; call < 200; call++)
        update_ground_textures(t);
    glFinish();
    // Block textures take indices 0 to 15 and the rings follow, level by level. Tests rely on this
    // order when they pick block 5 or pair up the images of two back ends.
    std::vector<std::vector<unsigned char>> images;
    int side = t->ground_texture_size;
    for (int b = 0; b < 16; b++)
        images.push_back(texture_level(t->block_textures[b], 0, side));
    for (int level = 0; level < 6; level++) {
        if (!ring_level_used(t, level))
            continue;
        for (int slot = 0; slot < 16; slot++) {
            // A non-fatal check, so a slot that is not ready is reported and its image is still
            // added, which keeps the indices of later images in step.
            EXPECT_EQ(t->ring_ready[level][slot], 1) << level << " " << slot;
            images.push_back(texture_level(t->ring_textures[level][slot], 0, side));
        }
    }
    return images;
}

} // namespace

TEST_F(ground_gl_test, SampleTrackLoadsWithEachBackEnd)
{
    const char* lines[] = {"Terrain texture rendering with TexSubImage",
        "Terrain texture rendering with CopyTexSubImage",
        "Terrain texture rendering with framebuffer objects"};
    // The wishes run 1 for software, 2 for copying from the window and 3 for framebuffer objects,
    // so the expected line is at wish - 1.
    for (int wish = 1; wish <= 3; wish++) {
        test_terrain t(6, 1.0f);
        load(t, wish);
        EXPECT_EQ(last_console_line(), lines[wish - 1]);
        EXPECT_EQ(t->ground_texture_size, 128);
        EXPECT_EQ(t->framebuffer != 0, wish == 3);
        // Software composition reads tiles and decals from memory, the GPU back ends from
        // textures, so each load should keep just one of the two forms.
        EXPECT_EQ(t->tile_pixels[0] != nullptr, wish == 1);
        EXPECT_EQ(t->tile_textures[0] != 0, wish != 1);
        EXPECT_NE(t->roost_types[0][0].texture, 0u);
        // 512 samples per side: two lightmap blocks per side, the GPU back ends only.
        EXPECT_EQ(t->lightmap_textures != nullptr, wish != 1);
        if (wish != 1) {
            EXPECT_EQ(t->lightmap_blocks_per_side, 2);
            EXPECT_FLOAT_EQ(t->lightmap_texel, 1.0f / 256.0f);
        }
        ASSERT_EQ(t->decals.count, 3);
        const decal* decals = (const decal*)t->decals.items;
        EXPECT_EQ(decals[1].pixels != nullptr, wish == 1);
        EXPECT_EQ(decals[1].texture != 0, wish != 1);
        // A rectangle of 2 x 2 ft must find two of the three decals, which shows that the lookup
        // goes by place.
        EXPECT_EQ(find_decals_in_rect(t.get(), 480.0f, 460.0f, 482.0f, 462.0f)->count, 2);
        for (int b = 0; b < 16; b++) {
            EXPECT_NE(t->block_textures[b], 0u);
            // The textures exist right after loading, but a stamp of -1 marks their content as not
            // yet built.
            EXPECT_EQ(t->block_stamps[b], -1);
        }
        EXPECT_NE(t->ring_textures[1][0], 0u);
        EXPECT_EQ(t->ring_textures[0][0], 0u); // finer than the finest ring level
    }
    // A copied texture larger than the window would show pixels that were never drawn: the
    // size is the largest power of two that the window holds.
    int saved = ground_texture_pixels;
    // Asks for more than either window holds, so that the window sets the limit: a width of 100
    // allows 64, since 128 would not fit.
    ground_texture_pixels = 1024;
    struct size_case {
        int window, expected;
    } cases[] = {{256, 256}, {100, 64}};
    for (const size_case& c : cases) {
        game_display->width = c.window;
        test_terrain t(6, 1.0f);
        load(t, 2);
        EXPECT_EQ(t->ground_texture_size, c.expected) << c.window;
    }
    // Both values are globals that outlive this test, so they are put back.
    game_display->width = window_side;
    ground_texture_pixels = saved;
}

TEST_F(ground_gl_test, HeightChangesReachTheGroundTexturesThroughTheLightmap)
{
    test_terrain t(6, 1.0f);
    load(t, 3);
    std::vector<std::vector<unsigned char>> before = build_everything(t.get());
    // The first build stamped the blocks 0. With the counter at 1 a new stamp differs from the old
    // one, so the two loops below can tell before from after.
    t->frame_counter = 1; // as after the first drawn frame
    // A pit in ground block (1, 1) (samples 128..256) dirties lightmap block 0 only; its upload
    // by the upkeep marks the ground over it, margin included, stale.
    deform_terrain(t.get(), 290.0f, 290.0f, 8.0f, -6.0f);
    EXPECT_EQ(t->lightmap_dirty_bits[0], 1);
    for (int b = 0; b < 16; b++)
        EXPECT_EQ(t->block_stamps[b], 0);
    // Deforming only sets the dirty bit and leaves the block stamps alone. This step clears the
    // bit and moves the stamps on, so the ground must not be rebuilt before it.
    update_terrain_step(t.get());
    EXPECT_EQ(t->lightmap_dirty_bits[0], 0);
    for (int b = 0; b < 16; b++)
        EXPECT_EQ(t->block_stamps[b], 1);
    std::vector<std::vector<unsigned char>> after = build_everything(t.get());
    // Block (1, 1) has index 1 + 4 * 1 = 5. The pit covers a small part of it, so the largest
    // square is compared; the mean over the whole texture would dilute the change.
    EXPECT_GT(compare_images(before[5], after[5], 128).block_mean_largest, 8.0);
    EXPECT_EQ(before[15], after[15]);
    EXPECT_EQ(before[0], after[0]); // rebuilt, but nothing changed there
}

TEST_F(ground_gl_test, GpuBackEndsMatchTheSoftwareComposition)
{
    // The reference images outlive the inner scope, while the software terrain itself is gone
    // before a GPU one is loaded.
    std::vector<std::vector<unsigned char>> software;
    {
        test_terrain t(6, 1.0f);
        load(t, 1);
        software = build_everything(t.get());
    }
    for (int wish = 2; wish <= 3; wish++) {
        test_terrain t(6, 1.0f);
        load(t, wish);
        std::vector<std::vector<unsigned char>> gpu = build_everything(t.get());
        // Fatal, because the loop uses one index for both lists.
        ASSERT_EQ(gpu.size(), software.size());
        for (size_t k = 0; k < gpu.size(); k++) {
            image_difference d = compare_images(software[k], gpu[k], 128);
            EXPECT_LT(d.mean, 4.0) << "back end " << wish << " texture " << k;
            EXPECT_LT(d.block_mean_largest, 8.0) << "back end " << wish << " texture " << k;
        }
    }
}

TEST_F(ground_gl_test, MipLevelsFollowTheSetting)
{
    for (int mipmaps = 0; mipmaps < 2; mipmaps++) {
        // Set before the load, which already creates the textures and their filter.
        ground_mipmaps = mipmaps;
        test_terrain t(6, 1.0f);
        load(t, 1);
        unsigned int block = t->block_textures[5];
        // Level 1 as the load left it, read before the first update. Without mipmaps it must still
        // be the same afterwards.
        std::vector<unsigned char> placeholder = texture_level(block, 1, 64);
        update_ground_textures(t.get());
        std::vector<unsigned char> top = texture_level(block, 0, 128);
        std::vector<unsigned char> next = texture_level(block, 1, 64);
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, block);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(filter, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST);
        if (!mipmaps) {
            EXPECT_EQ(next, placeholder); // only level 0 was uploaded
            continue;
        }
        // Level 1 averages 2 x 2 texels of level 0.
        for (int k = 0; k < 3 * 64 * 64; k += 97) {
            // For k = 485 this gives channel 2 of texel (33, 2), which averages columns 66 and 67
            // of rows 4 and 5 in level 0.
            int c = k % 3, x = (k / 3) % 64, y = k / 3 / 64;
            int sum = 0;
            for (int dy = 0; dy < 2; dy++) {
                for (int dx = 0; dx < 2; dx++)
                    sum += top[3 * ((size_t)(2 * y + dy) * 128 + 2 * x + dx) + c];
            }
            // The average is cut off, not rounded: 10, 10, 10 and 13 sum to 43 and give 10.
            EXPECT_EQ(next[k], sum >> 2) << k;
        }
    }
}

TEST_F(ground_gl_test, IncompleteFramebufferIsReportedAndLeft)
{
    test_terrain t(6, 1.0f);
    load(t, 3);
    begin_ground_texture_pass(t.get(), 0, 0, 0, 64);
    // rfind with position 0 looks only at the start of the line, so whatever follows the prefix
    // may vary.
    EXPECT_EQ(last_console_line().rfind("Framebuffer error ", 0), 0u) << last_console_line();
    // Starts at -1, so a query that writes nothing cannot pass for the default framebuffer, 0.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    // With the depth mask off, later depth clears would have no effect, so it is turned on
    // whatever state the failed pass left.
    glDepthMask(GL_TRUE);
}

TEST_F(ground_gl_test, LargeDecalsInPiecesLookTheSame)
{
    test_terrain t(6, 1.0f);
    load(t, 3);
    // A decal of 600 ft over the whole track, drawn as 4 x 4 pieces with the workaround.
    decal big = ((const decal*)t->decals.items)[1];
    big.x = 384.0f;
    big.z = 384.0f;
    big.size = 600.0f;
    big.aspect = 1.0f;
    big.angle = 0.3f;
    // The sine and cosine are stored beside the angle and must be changed together with it.
    big.sin_angle = sinf(0.3f);
    big.cos_angle = cosf(0.3f);
    ASSERT_TRUE(array_append(&t->decals, &big));
    // Appending alone does not put the decal into the grid by which decals are looked up.
    index_decals(t.get());
    update_ground_textures(t.get()); // settles the workaround flag from the renderer
    std::vector<unsigned char> whole = texture_level(t->block_textures[6], 0, 128);
    // Has to come after the first update, which sets the flag itself and would overwrite an
    // earlier value.
    x1270_workaround = 1;
    // Marks just this block as unbuilt, so the next update draws it again with the workaround.
    t->block_stamps[6] = -1;
    update_ground_textures(t.get());
    // Proves that the block was rebuilt. Otherwise the comparison would hold the old image against
    // itself and pass.
    EXPECT_EQ(t->block_stamps[6], 0);
    std::vector<unsigned char> pieces = texture_level(t->block_textures[6], 0, 128);
    image_difference d = compare_images(whole, pieces, 128);
    EXPECT_LT(d.mean, 1.0);
    EXPECT_LT(d.block_mean_largest, 4.0);
}

TEST_F(ground_gl_test, TerrainDrawsTheSameByArraysImmediatelyAndAfterAColourArray)
{
    test_terrain t(6, 1.0f);
    load(t, 1);
    t->eye_position[0] = 300.0f;
    t->eye_position[1] = 60.0f;
    t->eye_position[2] = 150.0f;
    float dir[3] = {0.3f, -0.5f, 0.8f};
    float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    for (int c = 0; c < 3; c++)
        t->view_direction[c] = dir[c] / length;
    for (int call = 0; call < 100; call++)
        update_ground_textures(t.get());

    // A colour array some other drawing left on must not tint the ground.
    static const unsigned char black[4 * 16] = {};
    std::vector<unsigned char> images[3];
    int vertices[3];
    // Pass 0 draws with vertex arrays, pass 1 in immediate mode, and pass 2 with arrays again
    // while a black colour array is enabled. Pass 0 is the reference for the other two.
    for (int pass = 0; pass < 3; pass++) {
        int immediate = pass == 1;
        no_vertex_arrays = immediate;
        if (pass == 2) {
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, black);
            glEnableClientState(GL_COLOR_ARRAY);
        }
        glViewport(0, 0, window_side, window_side);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 2000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Look along the view direction from the eye.
        float yaw = atan2f(t->view_direction[0], -t->view_direction[2]);
        // GL looks along -z, hence the negated z in the yaw. Here the yaw is about 159.4 degrees
        // and the pitch about -30.3, and turning by the opposite of the pitch tips the view down.
        // The matrix calls act on vertices in reverse: translation, yaw, then pitch.
        float pitch = asinf(t->view_direction[1]);
        glRotatef(-pitch * 57.29578f, 1.0f, 0.0f, 0.0f);
        glRotatef(yaw * 57.29578f, 0.0f, 1.0f, 0.0f);
        glTranslatef(-t->eye_position[0], -t->eye_position[1], -t->eye_position[2]);
        int frame = t->frame_counter;
        draw_terrain(t.get());
        EXPECT_EQ(t->frame_counter, frame + 1);
        // Saved at once, as the next draw counts anew.
        vertices[pass] = t->fan_vertex_count;
        images[pass] = window_pixels();
        glDisable(GL_DEPTH_TEST);
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY)) << pass;
        // Done even if the check above failed, so that one failure does not spread to later
        // drawing.
        glDisableClientState(GL_COLOR_ARRAY);
    }
    no_vertex_arrays = 0;
    EXPECT_GT(vertices[0], 1000);
    EXPECT_EQ(vertices[0], vertices[1]);
    EXPECT_EQ(vertices[0], vertices[2]);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print the image bytes on a
    // mismatch.
    EXPECT_TRUE(images[0] == images[1]);
    EXPECT_TRUE(images[0] == images[2]) << "tinted by a colour array left on";
    // The ground covers the lower part of the view: few pixels keep the clear colour.
    int sky = 0;
    // The first half of the buffer is the lower half of the window, 32768 pixels, of which fewer
    // than 3276 may still be pure blue.
    for (size_t k = 0; k < images[0].size() / 2; k += 3)
        sky += images[0][k] == 0 && images[0][k + 1] == 0 && images[0][k + 2] == 255;
    EXPECT_LT(sky, window_side * window_side / 20);

    // Adding 1 to INT_MAX would overflow a signed int, so the counter has to start over at 1. That
    // also keeps it clear of 0 and of the -1 that marks unbuilt blocks.
    t->frame_counter = INT_MAX;
    draw_terrain(t.get());
    EXPECT_EQ(t->frame_counter, 1);
}
