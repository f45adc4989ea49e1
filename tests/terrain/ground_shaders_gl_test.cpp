// Normal-mapped ground with the terrain shaders: which tracks and back ends get it, the normal
// and specular textures of the sample track under Shaders/Copy and Shaders/Direct, the terrain
// drawn lit per texel, the software ground left as it was, and the companions freed.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/gl_caps.h"
#include "presentation/shader_switches.h"
#include "resources/bind_counts.h"
#include "resources/shader_programs.h"
#include "resources/track_lighting.h"
#include "support/ground_fixture.h"
#include "terrain/ground_rings.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_settings.h"

namespace {

// The viewport, the read-back and the pixel-to-world conversion share this side, so one pixel
// spans world_size / 256.
const int window_side = 256;
const int texture_side = 128; // the ground texture size of the tests
enum { shaders_copy = 3, software_wish = 1, copy_wish = 2, direct_wish = 3 };

using rgb_image = std::vector<unsigned char>;

// SetUp leaves the lighting of the sample track and the terrain shaders on for each test. The
// switches are globals, so TearDown puts them back to 0, otherwise tests on the plain fixture
// would inherit them.
class ground_shaders_gl_test : public ground_gl_test {
  protected:
    void SetUp() override
    {
        ground_gl_test::SetUp();
        read_lighting((sample_track_path + "/lighting").c_str());
        set_shader_switches(1, shaders_copy);
        // A fatal failure here makes gtest skip the test body but still run TearDown, so no test
        // goes on without terrain shaders.
        ASSERT_EQ(terrain_shaders, 1);
    }
    void TearDown() override
    {
        // The shader programs and flares go before the base TearDown, while what the base fixture
        // set up is still in place.
        delete_shader_programs();
        shader_capable = shaders_on = terrain_shaders = 0;
        free_flares();
        ground_gl_test::TearDown();
    }
};

// Reads level 0 as tightly packed RGB. The texture must be texture_side square: glGetTexImage is
// told no buffer size and would write a larger image past the 49152 bytes reserved.
rgb_image read_texture(unsigned int texture)
{
    rgb_image pixels(3 * texture_side * texture_side);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Every block and ring texture around the eye built.
void build_everything(terrain_data* t, float x, float z)
{
    // The eye decides which ground the ring textures cover, so it is placed before the updates.
    // The height is overwritten too, so a caller that wants another one must set it afterwards.
    t->eye_position[0] = x;
    t->eye_position[1] = 30.0f;
    t->eye_position[2] = z;
    // Repeated calls give the updates room to work through all that is due, so callers need not
    // know how much one call builds.
    for (int call = 0; call < 200; call++)
        update_ground_textures(t);
    glFinish();
}

// Samples lie row by row along x, three bytes each, with no bounds check. Bytes 0 and 2 hold the x
// and z parts of the normal around 128. The cast to size_t widens the index before the
// multiplication.
const unsigned char* normal_bytes_at(const terrain_data* t, int x, int z)
{
    return t->normal_bytes + 3 * ((size_t)x + (size_t)t->dim * z);
}

// Whether world (x, z) lies within reach of a decal, with a margin of a few samples.
bool near_decal(const terrain_data* t, float x, float z)
{
    const decal* decals = (const decal*)t->decals.items;
    for (int k = 0; k < t->decals.count; k++) {
        const decal& d = decals[k];
        // The reach is a square box, not the exact outline. 0.75 exceeds 0.707, the half diagonal
        // of a unit square, so a square decal is covered at any angle, and the aspect only ever
        // widens the box.
        float reach = 0.75f * d.size * fmaxf(1.0f, d.aspect) + 4.0f * t->sample_spacing;
        if (fabsf(x - d.x) < reach && fabsf(z - d.z) < reach)
            return true;
    }
    return false;
}

} // namespace

TEST_F(ground_shaders_gl_test, NormalMapsWithShadersDynamicLightingAndAGpuBackEnd)
{
    EXPECT_EQ(track_lighting.dynamic_lighting, 1); // the sample track asks for it
    struct Case {
        int wish, terrain_shaders, dynamic_lighting, normal_maps;
    };
    // The first two rows have everything normal maps need. Each later row takes away one
    // condition: the GPU back end, the shaders, or dynamic lighting.
    const Case cases[] = {
        {copy_wish, 1, 1, 1},
        {direct_wish, 1, 1, 1},
        {software_wish, 1, 1, 0},
        {copy_wish, 0, 1, 0},
        {direct_wish, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Both globals are set before the load, because the checks below look at what the load
        // alone created.
        terrain_shaders = c.terrain_shaders;
        track_lighting.dynamic_lighting = c.dynamic_lighting;
        test_terrain t(6, 1.0f);
        load(t, c.wish);
        bool on = c.normal_maps == 1;
        EXPECT_EQ(t->normal_maps_on, c.normal_maps) << c.wish << c.terrain_shaders;
        EXPECT_EQ(t->normal_bytes != nullptr, on);
        EXPECT_EQ(t->block_normal_textures != nullptr, on);
        if (on) {
            for (int b = 0; b < 16; b++) {
                EXPECT_NE(t->block_normal_textures[b], 0u);
                EXPECT_NE(t->block_specular_textures[b], 0u);
            }
        }
        // Level 1 is looked at because level 0 is finer than the finest ring in use at this
        // texture size and has no textures.
        EXPECT_EQ(t->ring_normal_textures[1][0] != 0, on);
        EXPECT_EQ(t->ring_specular_textures[1][0] != 0, on);
        // Fatal on purpose: the lines below index the decal array.
        ASSERT_EQ(t->decals.count, 3);
        const decal* decals = (const decal*)t->decals.items;
        // The puddles have "_tnorm" and "_tspec" maps, the start line none.
        EXPECT_EQ(decals[1].normal_texture != 0, on);
        EXPECT_EQ(decals[1].specular_texture != 0, on);
        if (on) {
            EXPECT_NE(decals[1].normal_texture, decals[1].specular_texture);
        }
        EXPECT_EQ(decals[0].normal_texture, 0u);
        EXPECT_EQ(decals[0].specular_texture, 0u);
    }
}

TEST_F(ground_shaders_gl_test, SoftwareGroundIsUnchanged)
{
    // One image per shader setting, made of the 16 block textures end to end. The final comparison
    // is byte for byte, with no tolerance, since the shader switch must not touch the software
    // path at all.
    rgb_image blocks[2];
    for (int shaders = 0; shaders < 2; shaders++) {
        terrain_shaders = shaders;
        test_terrain t(6, 1.0f);
        load(t, software_wish);
        update_ground_textures(t.get());
        for (int b = 0; b < 16; b++) {
            rgb_image one = read_texture(t->block_textures[b]);
            blocks[shaders].insert(blocks[shaders].end(), one.begin(), one.end());
        }
    }
    EXPECT_EQ(blocks[0], blocks[1]);
}

TEST_F(ground_shaders_gl_test, NormalAndSpecularTexturesUnderCopyAndDirect)
{
    for (int wish : {copy_wish, direct_wish}) {
        test_terrain t(6, 1.0f);
        load(t, wish);
        ASSERT_EQ(t->normal_maps_on, 1);
        // The lightmap blocks hold the normal bytes: sample k in texel 64 + k.
        {
            std::vector<unsigned char> block(3 * 512 * 512);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glBindTexture(GL_TEXTURE_2D, t->lightmap_textures[0]);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, block.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            // Walks the diagonal, so a wrong offset on either axis shows. For k = 7 the texel is
            // (71, 71), at byte 3 * (71 + 512 * 71) = 109269.
            for (int k = 0; k < 300; k += 7) {
                const unsigned char* texel = &block[3 * ((64 + k) + 512 * (size_t)(64 + k))];
                EXPECT_EQ(memcmp(texel, normal_bytes_at(t.get(), k, k), 3), 0) << k;
            }
        }
        build_everything(t.get(), 300.0f, 450.0f);
        float s = t->sample_spacing;
        // Out-of-range values are counted, not checked one by one, so a broken texture gives one
        // failure instead of thousands.
        int flat = 0, sloped = 0, outside = 0;
        for (int b = 0; b < 16; b++) {
            rgb_image normals = read_texture(t->block_normal_textures[b]);
            rgb_image speculars = read_texture(t->block_specular_textures[b]);
            for (int k = 0; k < texture_side; k++) {
                for (int i = 0; i < texture_side; i++) {
                    // Texel (i, k) lies between samples (sx, sz) and (sx + 1, sz + 1).
                    int sx = 128 * (b % 4) + i, sz = 128 * (b / 4) + k;
                    const unsigned char* normal = &normals[3 * (k * texture_side + i)];
                    const unsigned char* specular = &speculars[3 * (k * texture_side + i)];
                    // Tested at the texel centre in world units. Decals paint their own normals
                    // and shine, so texels near them say nothing about the bare ground.
                    bool decal = near_decal(t.get(), (sx + 0.5f) * s, (sz + 0.5f) * s);
                    if (decal)
                        continue;
                    // Bare ground has a constant specular texel. Its first byte is the one that
                    // the puddle check further down expects to rise above 150.
                    EXPECT_EQ(specular[0], 0);
                    EXPECT_EQ(specular[1], 255);
                    EXPECT_EQ(specular[2], 255);
                    bool all_flat = true;
                    for (int c = 0; c < 3; c++) {
                        // Interpolation cannot leave the range of the four corner samples. With
                        // corners 120, 124, 126 and 130 the texel may lie from 119 to 131, the
                        // extra 1 on each side being for rounding.
                        int low = 255, high = 0;
                        for (int dz = 0; dz < 2; dz++) {
                            for (int dx = 0; dx < 2; dx++) {
                                int v = normal_bytes_at(t.get(), sx + dx, sz + dz)[c];
                                low = v < low ? v : low;
                                high = v > high ? v : high;
                                // Byte 1 is left out because it does not belong to the slope.
                                // Ground is flat when x and z are 128 at all four corners, and
                                // then the texel must be exactly 128 as well.
                                all_flat = all_flat && (c == 1 || v == 128);
                            }
                        }
                        outside += normal[c] < low - 1 || normal[c] > high + 1;
                    }
                    if (all_flat) {
                        flat++;
                        EXPECT_EQ(normal[0], 128);
                        EXPECT_EQ(normal[2], 128);
                    }
                    sloped += abs(normal[0] - 128) > 20 || abs(normal[2] - 128) > 20;
                }
            }
        }
        // Off the decals each texel follows the normals of the samples around it.
        EXPECT_EQ(outside, 0) << wish;
        // Of 262144 texels enough must be flat and enough sloped, otherwise the checks above could
        // pass on ground that exercises only one of the two.
        EXPECT_GT(flat, 1000) << wish;
        EXPECT_GT(sloped, 500) << wish;

        // On the finest ring round a puddle, its ripples turn the normals and the water shines.
        const decal& puddle = ((const decal*)t->decals.items)[1];
        // Moving the eye onto the puddle brings the finest ring over it. The ring origins below
        // are taken from eye_cell, so they are read after this.
        build_everything(t.get(), puddle.x, puddle.z);
        // At level 1 a ring texture spans 4 samples, which gives 32 texels per sample and is fine
        // enough to show ripples.
        int level = ground_ring_level, cell = 2 << level; // samples per ring texture
        int ox = ring_origin(t->eye_cell[0], level, t->levels);
        int oz = ring_origin(t->eye_cell[1], level, t->levels);
        int inside = 0, rippled = 0, shining = 0;
        for (int slot = 0; slot < ring_slots; slot++) {
            rgb_image normals = read_texture(t->ring_normal_textures[level][slot]);
            rgb_image speculars = read_texture(t->ring_specular_textures[level][slot]);
            for (int k = 0; k < texture_side; k++) {
                for (int i = 0; i < texture_side; i++) {
                    // Origins count in ring cells, and the slots form a 4 x 4 square. At level 1
                    // with ox = 10, slot 6 starts at sample (10 + 2) * 4 = 48 in x, and its row is
                    // oz + 1. The 0.5 picks the texel centre.
                    float sx = (ox + slot % 4) * cell + (i + 0.5f) * cell / texture_side;
                    float sz = (oz + slot / 4) * cell + (k + 0.5f) * cell / texture_side;
                    // Only the inner part, a quarter of the size around the centre, is judged,
                    // which keeps clear of the decal's edges.
                    if (hypotf(sx * s - puddle.x, sz * s - puddle.z) > 0.25f * puddle.size)
                        continue;
                    inside++;
                    const unsigned char* bare = normal_bytes_at(t.get(), (int)sx, (int)sz);
                    const unsigned char* normal = &normals[3 * (k * texture_side + i)];
                    // The bare normal comes from the height samples without decals, so a clear
                    // departure from it is the puddle's own normal map.
                    rippled += abs(normal[0] - bare[0]) > 12 || abs(normal[2] - bare[2]) > 12;
                    shining += speculars[3 * (k * texture_side + i)] > 150;
                }
            }
        }
        // The count of texels keeps the two shares meaningful. With 1001 inside, more than 200
        // must be rippled and more than 900 must shine.
        EXPECT_GT(inside, 1000) << wish;
        EXPECT_GT(rippled, inside / 5) << wish;
        EXPECT_GT(shining, inside * 9 / 10) << wish;
    }
}

TEST_F(ground_shaders_gl_test, SunwardSlopesAreBrighter)
{
    test_terrain t(6, 1.0f);
    load(t, direct_wish);
    ASSERT_EQ(t->normal_maps_on, 1);
    float w = t->world_size, s = t->sample_spacing;
    build_everything(t.get(), w / 2, w / 2);
    // Raised only now, since build_everything puts the eye at height 30.
    t->eye_position[1] = 2000.0f;
    t->view_direction[0] = t->view_direction[2] = 0.0f;
    t->view_direction[1] = -1.0f;
    const float* sun = track_lighting.sun_vector;
    // The same ground lit from the sun, and from the sun mirrored round the vertical.
    const float lights[2][3] = {{sun[0], sun[1], sun[2]}, {-sun[0], sun[1], -sun[2]}};
    rgb_image pictures[2];
    for (int k = 0; k < 2; k++) {
        glViewport(0, 0, window_side, window_side);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFogf(GL_FOG_DENSITY, 0);
        // Looking straight down: screen x is world x, screen y is world -z.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // After the quarter turn about x, world z becomes -y and height becomes eye-space z. Hence
        // the vertical range -w to 0, and heights from -1000 to 1000 stay inside the clip range.
        glOrtho(0, w, -w, 0, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        const float position[4] = {lights[k][0], lights[k][1], lights[k][2], 0};
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        const float sun_colour[4] = {track_lighting.sun_color[0], track_lighting.sun_color[1],
            track_lighting.sun_color[2], 1};
        const float ambient[4] = {
            track_lighting.ambient[0], track_lighting.ambient[1], track_lighting.ambient[2], 1};
        // A fourth component of 0 makes the light directional. GL transforms the position by the
        // modelview matrix current at this call, so it has to follow the rotation above.
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, sun_colour);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
        // Cleared right before the draw, so that only the switches made by draw_terrain are
        // counted.
        program_switches = 0;
        draw_terrain(t.get());
        EXPECT_EQ(program_switches, 2); // the terrain program, then fixed function again
        EXPECT_EQ(shader_program_slots.current_program_slot, 0);
        pictures[k].resize(3 * window_side * window_side);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, window_side, window_side, GL_RGB, GL_UNSIGNED_BYTE, pictures[k].data());
    }
    int agree = 0, decisive = 0;
    for (int py = 0; py < window_side; py += 2) {
        for (int px = 0; px < window_side; px += 2) {
            // glReadPixels delivers the bottom row first, and the bottom of the window is the far
            // edge, so row 0 lies at z = w - w / 512.
            float x = (px + 0.5f) * w / window_side, z = w - (py + 0.5f) * w / window_side;
            if (near_decal(t.get(), x, z))
                continue;
            const unsigned char* b = normal_bytes_at(t.get(), (int)(x / s), (int)(z / s));
            // A byte of 128 means 0 and 255 means 1. For x = 188 and z = 128, nx is 60 / 127 =
            // 0.472, and the unit length gives 0.881 for the upward part. The clamp keeps rounding
            // from producing the root of a negative number.
            float nx = (b[0] - 128) / 127.0f, nz = (b[2] - 128) / 127.0f;
            float n[3] = {nx, sqrtf(fmaxf(0.0f, 1 - nx * nx - nz * nz)), nz};
            float facing[2];
            for (int k = 0; k < 2; k++)
                facing[k] =
                    fmaxf(0.0f, n[0] * lights[k][0] + n[1] * lights[k][1] + n[2] * lights[k][2]);
            // Both lights have the same height, so while neither side is clamped the difference is
            // twice the horizontal part of the dot product. Gentle slopes fall below 0.15 and
            // would only add noise.
            if (fabsf(facing[0] - facing[1]) < 0.15f || b[1] < 200)
                continue; // nearly alike either way, or in shadow
            size_t at = 3 * ((size_t)py * window_side + px);
            int bright[2];
            for (int k = 0; k < 2; k++)
                bright[k] = pictures[k][at] + pictures[k][at + 1] + pictures[k][at + 2];
            decisive++;
            // Counts a pixel when the light that the slope faces more also gave the brighter
            // picture. Equal brightness counts as the second being brighter.
            agree += (facing[0] > facing[1]) == (bright[0] > bright[1]);
        }
    }
    EXPECT_GT(decisive, 200);
    EXPECT_GT(agree, decisive * 95 / 100) << agree << " of " << decisive;
}

TEST_F(ground_shaders_gl_test, FreeingDeletesTheCompanions)
{
    test_terrain t(6, 1.0f);
    load(t, copy_wish);
    // The names are copied out first, because freeing clears the arrays that hold them.
    std::vector<unsigned int> companions;
    for (int b = 0; b < 16; b++) {
        companions.push_back(t->block_normal_textures[b]);
        companions.push_back(t->block_specular_textures[b]);
    }
    for (int level = 0; level < ring_levels; level++) {
        for (int slot = 0; slot < ring_slots; slot++) {
            // Unused levels hold 0, which glIsTexture never accepts as a texture.
            if (t->ring_normal_textures[level][slot]) {
                companions.push_back(t->ring_normal_textures[level][slot]);
                companions.push_back(t->ring_specular_textures[level][slot]);
            }
        }
    }
    // The blocks alone give 16 * 2 = 32 names, so more than 32 proves that ring companions were
    // collected too.
    EXPECT_GT(companions.size(), 32u);
    // glIsTexture is true only for a name that has been bound at least once, so this also rules
    // out names that were merely reserved.
    for (unsigned int name : companions)
        EXPECT_TRUE(glIsTexture(name)) << name;
    free_terrain(t.get());
    for (unsigned int name : companions)
        EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_EQ(t->block_normal_textures, nullptr);
    EXPECT_EQ(t->normal_bytes, nullptr);
    EXPECT_EQ(t->ring_normal_textures[1][0], 0u);
}
