// With a GL context: statue textures and their companion maps, and drawing the track objects:
// far objects left out at low model detail, facing objects turned, binds only on changes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gl_caps.h"
#include "resources/bind_counts.h"
#include "resources/file_index.h"
#include "resources/shader_programs.h"
#include "support/gl_test_window.h"
#include "support/texture_fixture.h"
#include "support/track_fixture.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_object_drawing.h"
#include "terrain/track_objects.h"
#include "tools/write_images.h"

namespace {

constexpr int window_size = 64;

// A square of side 2 about the origin in the x-y plane, facing +z: shininess 16, alpha and
// colour 1.
const char* const square_model =
    "QM1\n16 1 1 1 1 4 2\n"
    "-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n-1 1 0 0 0 1 0 1\n"
    "0 1 2\n0 2 3\n";
const char* const white_picture = "P3\n2 2\n255\n255 255 255 255 255 255 255 255 255 255 255 255\n";

class objects_gl_test : public track_records_test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        empty_texture_caches();
        empty_model_cache();
        track_records_test::SetUp();
        put("square.qm", square_model);
        put("white.ppm", white_picture);
        const unsigned char white[12] = {
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        for (const char* name :
            {"rock-repeat.png", "rock_norm-repeat.png", "rock.png", "square_norm.png"})
            write_tool_png((folders.data + name).c_str(), white, 2, 2, 3, nullptr, nullptr);
        reset_file_index();
    }
    void TearDown() override
    {
        shaders_on = 0;
        model_detail_level = 50;
        track_records_test::TearDown();
        // Pictures and models are cached by name: the next test's files of these names must be
        // read afresh.
        empty_texture_caches();
        empty_model_cache();
    }
    // Clears the frame and draws the objects with a view of -1..1 round the origin.
    void draw(const float eye[3])
    {
        glViewport(0, 0, window_size, window_size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_track_objects(eye);
    }
    int centre_red()
    {
        unsigned char rgb[3] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(window_size / 2, window_size / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return rgb[0];
    }
};

TEST_F(objects_gl_test, CompanionMapsBesideTheTextureThenTheModel)
{
    shaders_on = 1;
    int repeat = add_statue(0, 0, 0, 0, "@square.qm", "@rock-repeat.png", nullptr);
    int plain = add_statue(0, 0, 0, 0, "@m.qm", "@rock.png", nullptr); // no such model
    // No "rock_norm" picture: the one beside the model.
    int by_model = add_statue(0, 0, 0, 0, "@square.qm", "@rock.png", nullptr);
    put("square_spec.ppm", white_picture);
    reset_file_index();
    int with_spec = add_statue(0, 0, 0, 0, "@square.qm", "@white.ppm", nullptr);
    EXPECT_NE(get_track_object(repeat)->texture, 0u);
    EXPECT_NE(get_track_object(repeat)->normal_map, 0u);
    EXPECT_EQ(get_track_object(repeat)->specular_map, 0u);
    EXPECT_EQ(get_track_object(plain)->texture, 0u);
    EXPECT_EQ(get_track_object(plain)->normal_map, 0u);
    EXPECT_NE(get_track_object(by_model)->normal_map, 0u);
    EXPECT_EQ(get_track_object(with_spec)->normal_map, get_track_object(by_model)->normal_map);
    EXPECT_NE(get_track_object(with_spec)->specular_map, 0u);
    shaders_on = 0;
    int without_shaders = add_statue(0, 0, 0, 0, "@square.qm", "@rock-repeat.png", nullptr);
    EXPECT_EQ(get_track_object(without_shaders)->normal_map, 0u);
}

TEST_F(objects_gl_test, LowModelDetailLeavesOutFarObjects)
{
    add_statue(0, 0, 0, 0, "@square.qm", "@white.ppm", nullptr);
    struct Case {
        int detail;
        float distance;
        bool drawn;
    };
    const Case cases[] = {
        {10, 1999, true}, {10, 2001, false}, {50, 100000, true}, {5, 499, true}, {5, 501, false}};
    for (const Case& c : cases) {
        model_detail_level = c.detail;
        const float eye[3] = {c.distance, 0, 0};
        draw(eye);
        EXPECT_EQ(centre_red() > 128, c.drawn) << c.detail << " " << c.distance;
    }
}

TEST_F(objects_gl_test, FacingObjectsTurnTowardAFarEye)
{
    int i = add_statue(0, 0, 0, 4.0f, "@square.qm", "@white.ppm", nullptr);
    const float near_eye[3] = {0, 0, 10};
    draw(near_eye); // within 16 feet: unturned
    EXPECT_FLOAT_EQ(get_track_object(i)->orientation[0], 1);
    const float far_eye[3] = {100, 5, 0};
    draw(far_eye);
    const float* m = get_track_object(i)->orientation;
    // Local z now points at the eye, local y stays up.
    EXPECT_NEAR(m[2], 1, 1e-6);
    EXPECT_NEAR(m[8], 0, 1e-6);
    EXPECT_FLOAT_EQ(m[4], 1);
    // Seen edge-on from the front of the view, the square leaves the centre empty.
    EXPECT_LT(centre_red(), 128);
    // Coming nearer again keeps that orientation.
    draw(near_eye);
    EXPECT_NEAR(get_track_object(i)->orientation[2], 1, 1e-6);
}

TEST_F(objects_gl_test, SharedTexturesAndMapsBindOnce)
{
    shaders_on = 1;
    add_statue(0, 0, 0, 0, "@square.qm", "@white.ppm", nullptr);
    const float eye[3] = {0, 0, 5};
    texture_switches = program_switches = 0;
    draw(eye);
    int one_textures = texture_switches, one_programs = program_switches;
    add_statue(1, 0, 0, 0, "@square.qm", "@white.ppm", nullptr);
    texture_switches = program_switches = 0;
    draw(eye);
    EXPECT_EQ(texture_switches, one_textures);
    EXPECT_EQ(program_switches, one_programs);
    // A normal map of its own is bound, but the program for normal maps stays.
    add_statue(1, 0, 0, 0, "@square.qm", "@rock-repeat.png", nullptr);
    texture_switches = program_switches = 0;
    draw(eye);
    EXPECT_EQ(texture_switches, one_textures + 2);
    EXPECT_EQ(program_switches, one_programs);
    use_shader_program(0);
}

// A banner whose left half is clear: what is drawn behind it later shows through there, as the
// clear texels leave no depth behind; the right half hides it.
TEST_F(objects_gl_test, ClearTexelsShowWhatLiesBehind)
{
    const unsigned char half_clear[16] = {
        255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255};
    write_tool_png((folders.data + "banner.png").c_str(), half_clear, 2, 2, 4, nullptr, nullptr);
    reset_file_index();
    add_statue(0, 0, 0, 0, "@square.qm", "@banner.png", nullptr);
    glViewport(0, 0, window_size, window_size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float eye[3] = {0, 0, 5};
    draw_track_objects(eye);
    // A green wall behind the banner, drawn afterwards as billboards and particles are.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    glVertex3f(-2, -2, -5);
    glVertex3f(2, -2, -5);
    glVertex3f(2, 2, -5);
    glVertex3f(-2, 2, -5);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    unsigned char left[3] = {}, right[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(window_size * 3 / 8, window_size / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, left);
    glReadPixels(window_size * 5 / 8, window_size / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, right);
    EXPECT_LT(left[0], 64);
    EXPECT_GT(left[1], 192) << "the wall behind the clear half";
    EXPECT_GT(right[0], 128) << "the banner's opaque half";
    EXPECT_EQ(right[0], right[1]);
}

} // namespace
