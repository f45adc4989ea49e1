// Model drawing into a real frame with the shader programs off: display lists, CPU skinning in
// a known pose read back in pixels, the two passes, level of detail and materials.
#include "resources/model_draw.h"

#include "resources/mesh.h"
#include "resources/start_settings.h"
#include "resources/track_lighting.h"
#include "support/data_folders_fixture.h"
#include "support/gl_test_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The view runs from -1 to 1, so a pixel is 1/32 of a unit wide. Edges and probe points should lie
// further apart than that.
constexpr int window_size = 64;

// A rectangle x0..x1, y0..y1 at z 0 facing +z, as one version-1 piece (or version 2 when
// weights are given), with shininess and colour.
std::string rectangle_piece(
    float x0, float y0, float x1, float y1, const char* material, const std::string& weights = "")
{
    auto vertex = [&](float x, float y) {
        return std::to_string(x) + " " + std::to_string(y) + " 0 0 0 1 0 0 " + weights + "\n";
    };
    // The material string holds shininess, alpha, red, green and blue; the vertex and triangle
    // counts follow on the same line. The corners run counterclockwise and both triangles share
    // the diagonal from corner 0 to corner 2.
    return std::string(material) + " 4 2\n" + vertex(x0, y0) + vertex(x1, y0) + vertex(x1, y1) +
        vertex(x0, y1) + "0 1 2\n0 2 3\n";
}

class model_draw_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        // The GL calls below need a current context. A fatal failure in SetUp makes the test
        // framework skip the test body, so nothing is drawn without a window.
        ASSERT_NE(test_gl_window(), nullptr);
        folders = use_test_folders();
        glViewport(0, 0, window_size, window_size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The counters and the eye are globals that run on from test to test; the checks below
        // compare absolute numbers, so they start from zero.
        model_vertices_drawn = 0;
        model_triangles_drawn = 0;
        scene_eye[0] = scene_eye[1] = scene_eye[2] = 0.0f;
    }
    // The skinning test leaves this switch at 1, which would send later tests down the immediate
    // path.
    void TearDown() override { no_vertex_arrays = 0; }

    mesh* read(const std::string& text)
    {
        // The same file is overwritten on a second call. The mesh returned earlier is already in
        // memory, which lets one test hold two models. The caller releases the result with
        // free_model.
        write_test_file(folders.data + "m/test.qm", text);
        return read_model_file("@m/test.qm");
    }
    // The pixel at a point of the -1..1 square.
    std::vector<int> pixel(float x, float y)
    {
        unsigned char rgb[3] = {};
        // Nothing swaps the buffers, so the drawing is still in the back one. The point (0.75, 0)
        // becomes pixel (56, 32); a coordinate of 1 would give 64, just outside the window.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(int((x + 1) * 0.5f * window_size), int((y + 1) * 0.5f * window_size), 1, 1,
            GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    test_folders folders;
};

const std::vector<int> white = {255, 255, 255};
const std::vector<int> black = {0, 0, 0};
const float origin[3] = {0, 0, 0};
const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

TEST_F(model_draw_gl_test, static_pieces_are_display_lists_and_draw)
{
    mesh* model = read("QM1\n" + rectangle_piece(-0.5f, -0.5f, 0.5f, 0.5f, "16 1 1 1 1"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->display_list, 0u);
    EXPECT_TRUE(glIsList(model->display_list));
    draw_model(model, origin, origin, identity);
    EXPECT_EQ(pixel(0, 0), white);
    EXPECT_EQ(pixel(0.75f, 0), black);
    EXPECT_EQ(model_vertices_drawn, 4);
    EXPECT_EQ(model_triangles_drawn, 2);
    // The list number is copied first because free_model releases the record that holds it.
    unsigned int list = model->display_list;
    free_model(model);
    EXPECT_FALSE(glIsList(list));
}

TEST_F(model_draw_gl_test, skinned_piece_is_drawn_in_its_pose)
{
    // A flat bar on bone 1, turned a quarter round z about its centre and moved up and right:
    // it stands upright round (0.5, 0.5).
    mesh* model =
        read("QM2\n2 rig\n" + rectangle_piece(-0.5f, -0.1f, 0.0f, 0.1f, "16 1 1 1 1", "0 1"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->display_list, 0u) << "boned pieces are posed each frame";
    // Each vertex is taken relative to the bone's centre, turned, then moved by the translation.
    // The corner (0, 0.1) is (0.25, 0.1) from the centre, turns to (-0.1, 0.25) and lands at (0.4,
    // 0.75). The bar thus covers x 0.4 to 0.6 and y 0.25 to 0.75.
    const float centres[6] = {0, 0, 0, -0.25f, 0, 0};
    const float translations[6] = {0, 0, 0, 0.5f, 0.5f, 0};
    const float rotations[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    // Both drawing paths must give the same picture. The second round starts from the stored bind
    // pose, not from the first round's result, or the bar would be turned twice.
    for (int immediate = 0; immediate < 2; immediate++) {
        no_vertex_arrays = immediate;
        glClear(GL_COLOR_BUFFER_BIT);
        draw_skinned_model(model, origin, origin, identity, centres, translations, rotations, 2);
        EXPECT_EQ(pixel(0.5f, 0.7f), white) << "immediate " << immediate;
        EXPECT_EQ(pixel(0.5f, 0.3f), white);
        EXPECT_EQ(pixel(0.5f, 0.15f), black);
        EXPECT_EQ(pixel(0.3f, 0.5f), black);
        EXPECT_EQ(pixel(-0.25f, 0.0f), black) << "nothing left where the bind pose lies";
    }
    free_model(model);
}

TEST_F(model_draw_gl_test, normal_pass_stops_at_the_reflective_piece_which_the_env_pass_draws)
{
    mesh* model = read("QM1\n" + rectangle_piece(-1, -1, 0, 0, "16 1 1 1 1") +
        rectangle_piece(0, 0, 1, 1, "-1 0.5 1 0.5 0") + rectangle_piece(-1, 0, 0, 1, "8 1 1 1 1"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->has_env, 1);
    EXPECT_EQ(model->next_piece->display_list, 0u)
        << "reflective pieces get new coordinates each frame";
    draw_model(model, origin, origin, identity);
    EXPECT_EQ(model_triangles_drawn, 2);
    EXPECT_EQ(pixel(-0.5f, -0.5f), white);
    EXPECT_EQ(pixel(-0.5f, 0.5f), black) << "pieces after a reflective one are not drawn";
    EXPECT_EQ(pixel(0.5f, 0.5f), black);

    const float eye[3] = {0, 0, 5};
    // The frame and the counters are not cleared between the passes: two triangles from the normal
    // pass plus two here make 4.
    draw_model_env(model, eye, origin, identity);
    EXPECT_EQ(model_triangles_drawn, 4);
    std::vector<int> tint = pixel(0.5f, 0.5f);
    // Alpha 0.5 times colour (1, 0.5, 0) is (127.5, 63.75, 0) in bytes. The background is black,
    // so blending adds nothing to it.
    EXPECT_NEAR(tint[0], 128, 2) << "alpha times the piece's colour";
    EXPECT_NEAR(tint[1], 64, 2);
    EXPECT_EQ(tint[2], 0);
    EXPECT_EQ(pixel(-0.5f, 0.5f), black);
    free_model(model);
}

TEST_F(model_draw_gl_test, farther_models_draw_their_variants)
{
    mesh* model = read("QM1\n" + rectangle_piece(-1, -1, 0, 0, "16 1 1 1 1"));
    mesh* variant = read("QM1\n" + rectangle_piece(0, 0, 1, 1, "16 1 1 1 1"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(variant, nullptr);
    variant->lod_distance = 4.0f;
    model->next_lod = variant;
    // The variant starts at distance 4: 3 keeps the base, 5 takes the variant. The position serves
    // this choice and does not move the drawing, since z -3 would fall outside the -1 to 1 depth
    // range of the view.
    const float near_position[3] = {0, 0, -3};
    const float far_position[3] = {0, 0, -5};
    scene_eye[2] = 0.0f;
    draw_model(model, origin, near_position, identity);
    EXPECT_EQ(pixel(-0.5f, -0.5f), white);
    EXPECT_EQ(pixel(0.5f, 0.5f), black);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_model(model, origin, far_position, identity);
    EXPECT_EQ(pixel(-0.5f, -0.5f), black);
    EXPECT_EQ(pixel(0.5f, 0.5f), white);
    free_model(model);
}

TEST_F(model_draw_gl_test, materials_of_normal_and_self_lit_pieces)
{
    mesh* model = read("QM1\n" + rectangle_piece(-1, -1, 0, 0, "0 1 0.2 0.4 0.6") +
        rectangle_piece(0, 0, 1, 1, "-2 1 0.9 0.8 0.7"));
    ASSERT_NE(model, nullptr);
    draw_model(model, origin, origin, identity);
    float value[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, value);
    EXPECT_FLOAT_EQ(value[0], track_lighting.global_ambient[0])
        << "restored after the self-lit piece";
    EXPECT_FLOAT_EQ(value[3], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, value);
    EXPECT_FLOAT_EQ(value[0], track_lighting.ambient[0]);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, value);
    // The pieces have green 0.4 and 0.8, so a diffuse green of 1 shows that their colour does not
    // go into this material value.
    EXPECT_FLOAT_EQ(value[1], 1.0f);
    free_model(model);

    struct Case {
        const char* material;
        float shininess;
    };
    // Shininess from 0 up to an eighth is raised to 0.125, while 64 passes unchanged.
    for (Case c :
        {Case{"0 1 1 1 1", 0.125f}, Case{"64 1 1 1 1", 64.0f}, Case{"0.1 1 1 1 1", 0.125f}}) {
        model = read("QM1\n" + rectangle_piece(-1, -1, 0, 0, c.material));
        draw_model(model, origin, origin, identity);
        glGetMaterialfv(GL_FRONT, GL_SHININESS, value);
        EXPECT_FLOAT_EQ(value[0], c.shininess) << c.material;
        free_model(model);
    }
}

TEST_F(model_draw_gl_test, wireframe_draws_the_edges_only)
{
    // An edge at -0.53 falls at 15.04 in window coordinates, clearly inside pixel 15. At -0.5 it
    // would lie exactly on the border of two pixels, and either might be lit.
    mesh* model = read("QM1\n" + rectangle_piece(-0.53f, -0.53f, 0.53f, 0.53f, "16 1 1 1 1"));
    draw_mesh_wireframe(model);
    EXPECT_EQ(pixel(0.25f, -0.1f), black);
    EXPECT_EQ(pixel(-0.53f, 0.0f), white);
    EXPECT_EQ(pixel(0.0f, 0.0f), white) << "the shared edge runs through the middle";
    free_model(model);
}
