// The programs keep the fixed-function look: the same scene drawn both ways lies within a few
// levels per channel, for a lit, fogged, textured quad, for chrome reflections against the CPU's
// environment coordinates, and for a skinned mesh against the CPU skinning.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl_caps.h"
#include "resources/mesh.h"
#include "resources/model_draw.h"
#include "resources/shader_programs.h"
#include "support/file_fixture.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"

namespace {

constexpr int side = 64; // the test window

using image = std::vector<unsigned char>;

class parity_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        ASSERT_EQ(init_shader_programs(), 1);
        glViewport(0, 0, side, side);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The programs always fog; a track without fog sets the density 0.
        glFogf(GL_FOG_DENSITY, 0);
        texture = gradient_texture();
    }
    void TearDown() override
    {
        glDeleteTextures(1, &texture);
        use_shader_program(program_fixed);
        delete_shader_programs();
        shaders_on = 0;
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glFogf(GL_FOG_DENSITY, 0);
        glDisable(GL_TEXTURE_2D);
    }

    // A smooth 16 x 16 picture, so that sampling differences stay small.
    static unsigned int gradient_texture()
    {
        std::vector<unsigned char> rgb(16 * 16 * 3);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                unsigned char* p = &rgb[3 * (y * 16 + x)];
                p[0] = (unsigned char)(40 + 13 * x);
                p[1] = (unsigned char)(40 + 13 * y);
                p[2] = 150;
            }
        }
        unsigned int name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }

    unsigned int texture = 0;
};

image read_window()
{
    image pixels(3 * side * side);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void clear_window()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

int largest_difference(const image& a, const image& b)
{
    int largest = 0;
    for (size_t k = 0; k < a.size(); k++)
        largest = std::max(largest, std::abs(a[k] - b[k]));
    return largest;
}

// Bytes of the picture that are not the black background.
int drawn_bytes(const image& a)
{
    int drawn = 0;
    for (unsigned char c : a)
        drawn += c != 0;
    return drawn;
}

// An n x n grid over [-1, 1]^2 at z = 0 facing +z, uv across it; with two bones the weights
// run from bone 0 on the left to bone 1 on the right.
std::string grid_model(float shininess, float grey, int bones, int n)
{
    std::string text = bones ? "QM2\n2 grid\n" : "QM1\n";
    char line[256];
    snprintf(line, sizeof line, "%g %g %g %g 1 %d %d\n", shininess, grey, grey, grey,
        (n + 1) * (n + 1), 2 * n * n);
    text += line;
    for (int j = 0; j <= n; j++) {
        for (int i = 0; i <= n; i++) {
            float u = (float)i / n, v = (float)j / n;
            snprintf(line, sizeof line, "%g %g 0 0 0 1 %g %g", 2 * u - 1, 2 * v - 1, u, v);
            text += line;
            if (bones) {
                snprintf(line, sizeof line, " %g %g", 1 - u, u);
                text += line;
            }
            text += "\n";
        }
    }
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            snprintf(line, sizeof line, "%d %d %d\n%d %d %d\n", a, b, d, a, d, c);
            text += line;
        }
    }
    return text;
}

// The model read with the shader switch as given, as the game reads it at load.
mesh* read_grid(const std::string& text, int shaders)
{
    std::string path = temporary_path("grid.qm");
    write_whole_file(path, text);
    shaders_on = shaders;
    mesh* model = read_model_file(path.c_str());
    shaders_on = 0;
    return model;
}

void set_light(const float direction[3], const float diffuse[4], const float specular[4])
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const float position[4] = {direction[0], direction[1], direction[2], 0};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const float model_ambient[4] = {0.1f, 0.1f, 0.1f, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
    // The programs add the highlight after texturing.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void draw_quad(float depth, float half)
{
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const float* c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex3f((2 * c[0] - 1) * half, (2 * c[1] - 1) * half, -depth);
    }
    glEnd();
}

// Rotation rows of a camera turned by yaw about y, then pitched about x.
void camera_rows(float yaw, float pitch, float rows[9])
{
    float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const float r[9] = {cy, 0, -sy, sp * sy, cp, sp * cy, cp * sy, -sp, cp * cy};
    for (int k = 0; k < 9; k++)
        rows[k] = r[k];
}

// Modelview of the camera at eye with rotation rows c, then the model at position turned by
// rows o.
void load_view(const float c[9], const float eye[3], const float position[3], const float o[9])
{
    const float camera[16] = {
        c[0], c[3], c[6], 0, c[1], c[4], c[7], 0, c[2], c[5], c[8], 0, 0, 0, 0, 1};
    const float model[16] = {
        o[0], o[3], o[6], 0, o[1], o[4], o[7], 0, o[2], o[5], o[8], 0, 0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera);
    glTranslatef(position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]);
    glMultMatrixf(model);
}

} // namespace

TEST_F(parity_gl_test, LitFoggedTexturedQuad)
{
    struct Case {
        const char* what;
        float light[3];
        float shininess;
        float specular;
    };
    const Case cases[] = {
        {"light in front", {0.3f, 0.5f, 1}, 16, 0},
        // Shininess 0 lights the highlight wherever the light reaches, also where the
        // reflection points away from it (pow would be 0^0 there).
        {"grazing light, shininess 0", {1, 0, 0.1f}, 0, 0.25f},
    };
    const float fog_colour[4] = {0.5f, 0.6f, 0.7f, 1};
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0.02f);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const Case& c : cases) {
        float length =
            std::sqrt(c.light[0] * c.light[0] + c.light[1] * c.light[1] + c.light[2] * c.light[2]);
        const float direction[3] = {c.light[0] / length, c.light[1] / length, c.light[2] / length};
        const float diffuse[4] = {0.5f, 0.4f, 0.3f, 1}, white[4] = {1, 1, 1, 1};
        set_light(direction, diffuse, white);
        const float material_ambient[4] = {0.8f, 0.8f, 0.8f, 1};
        const float material_diffuse[4] = {0.9f, 0.9f, 0.9f, 1};
        const float material_specular[4] = {c.specular, c.specular, c.specular, 1};
        glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, material_specular);
        glMaterialf(GL_FRONT, GL_SHININESS, c.shininess);
        image pictures[2];
        for (int slot = 0; slot < 2; slot++) {
            clear_window();
            use_shader_program(slot);
            draw_quad(20, 12);
            use_shader_program(program_fixed);
            pictures[slot] = read_window();
        }
        EXPECT_LE(largest_difference(pictures[0], pictures[1]), 4) << c.what;
        EXPECT_EQ(drawn_bytes(pictures[1]), 3 * side * side) << c.what;
    }
}

TEST_F(parity_gl_test, EnvironmentCoordinatesOfTheCpu)
{
    mesh* models[2] = {
        read_grid(grid_model(-1, 1, 0, 16), 0), read_grid(grid_model(-1, 1, 0, 16), 1)};
    ASSERT_TRUE(models[0] && models[1]);
    EXPECT_EQ(models[0]->display_list, 0u); // the CPU rewrites its coordinates every draw
    EXPECT_NE(models[1]->display_list, 0u);
    // A turned camera looks at the chrome square, which faces it.
    float c[9];
    camera_rows(0.5f, 0.2f, c);
    const float o[9] = {c[0], c[3], c[6], c[1], c[4], c[7], c[2], c[5], c[8]}; // c transposed
    const float eye[3] = {10, 5, -3};
    const float position[3] = {eye[0] - 2.5f * o[2], eye[1] - 2.5f * o[5], eye[2] - 2.5f * o[8]};
    // Tilted a little, so the reflections are not symmetric about the view.
    const float tilt = 0.3f;
    float turned[9];
    for (int r = 0; r < 3; r++) {
        turned[3 * r + 0] = o[3 * r + 0] * std::cos(tilt) + o[3 * r + 2] * std::sin(tilt);
        turned[3 * r + 1] = o[3 * r + 1];
        turned[3 * r + 2] = -o[3 * r + 0] * std::sin(tilt) + o[3 * r + 2] * std::cos(tilt);
    }
    scene_eye[0] = eye[0];
    scene_eye[1] = eye[1];
    scene_eye[2] = eye[2];
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    image pictures[2];
    for (int shaders = 0; shaders < 2; shaders++) {
        shaders_on = shaders;
        clear_window();
        if (shaders) {
            set_env_matrix(o); // eye space back to the world
            use_shader_program(program_env);
        }
        load_view(c, eye, position, turned);
        draw_model_env(models[shaders], eye, position, turned);
        use_shader_program(program_fixed);
        pictures[shaders] = read_window();
    }
    shaders_on = 0;
    EXPECT_LE(largest_difference(pictures[0], pictures[1]), 4);
    EXPECT_GT(drawn_bytes(pictures[0]), side * side);
    free_model(models[0]);
    free_model(models[1]);
}

TEST_F(parity_gl_test, SkinningOfTheCpu)
{
    mesh* models[2] = {
        read_grid(grid_model(16, 0, 2, 16), 0), read_grid(grid_model(16, 0, 2, 16), 1)};
    ASSERT_TRUE(models[0] && models[1]);
    EXPECT_EQ(models[0]->display_list, 0u); // posed on the CPU every draw
    EXPECT_NE(models[1]->display_list, 0u);
    // Bone 0 turns the left half about z, bone 1 the right half about x; both move a little.
    const float a = 0.3f, b = 0.5f;
    const float centres[6] = {-1, 0, 0, 1, 0, 0};
    const float translations[6] = {-1, 0.1f, 0, 1, -0.1f, 0.2f};
    const float rotations[18] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1,
        1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b)};
    const float light[3] = {0.2f, 0.3f, 0.93f}, diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    const float black[4] = {0, 0, 0, 1};
    set_light(light, diffuse, black);
    const float grey[4] = {0.6f, 0.6f, 0.6f, 1};
    glMaterialfv(GL_FRONT, GL_AMBIENT, grey);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float eye[3] = {0, 0, 0}, position[3] = {0, 0, -3.2f};
    image pictures[2], unposed;

    for (int shaders = 0; shaders < 2; shaders++) {
        shaders_on = shaders;
        clear_window();
        if (shaders)
            use_shader_program(program_lit);
        load_view(identity, eye, position, identity);
        draw_skinned_model(
            models[shaders], eye, position, identity, centres, translations, rotations, 2);
        use_shader_program(program_fixed);
        pictures[shaders] = read_window();
    }
    clear_window();
    use_shader_program(program_lit);
    draw_skinned_model(models[1], eye, position, identity, nullptr, nullptr, nullptr, 0);
    use_shader_program(program_fixed);
    unposed = read_window();
    shaders_on = 0;
    EXPECT_LE(largest_difference(pictures[0], pictures[1]), 4);
    EXPECT_GT(largest_difference(pictures[1], unposed), 64); // the bones did move it
    free_model(models[0]);
    free_model(models[1]);
}

// Reflections straight up or down have no direction round the map; they take the same texel as
// the CPU does: the centre looking up, the +x edge looking down.
TEST_F(parity_gl_test, ReflectionsAlongTheVertical)
{
    struct Case {
        const char* what;
        float rows[9]; // every reflection turned onto the vertical
        float s, t;    // where the CPU reads the map
    };
    const Case cases[] = {
        {"up", {0, 0, 0, 0, 0, 1, 0, 0, 0}, 0.5f, 0.5f},
        {"down", {0, 0, 0, 0, 0, -1, 0, 0, 0}, 1.0f, 0.5f},
    };
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    for (const Case& c : cases) {
        clear_window();
        set_env_matrix(c.rows);
        use_shader_program(program_env);
        draw_quad(20, 12);
        use_shader_program(program_fixed);
        image reflected = read_window();
        clear_window();
        glBegin(GL_QUADS);
        glTexCoord2f(c.s, c.t);
        const float corners[4][2] = {{-12, -12}, {12, -12}, {12, 12}, {-12, 12}};
        for (const float* corner : corners)
            glVertex3f(corner[0], corner[1], -20);
        glEnd();
        EXPECT_LE(largest_difference(reflected, read_window()), 1) << c.what;
    }
}
