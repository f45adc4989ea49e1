// With a GL context: the seven programs build with their samplers, a failed stage empties every
// slot and logs only what was tried, binds count only changes, and the environment and bone
// uniforms land in the programs they belong to.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/gl_caps.h"
#include "resources/bind_counts.h"
#include "resources/shader_programs.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"

namespace {

class programs_gl_test : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(test_gl_window(), nullptr);
        ASSERT_TRUE(gl_caps.has_fragment_shader && gl_caps.has_vertex_shader);
        // Lights are placed through the model-view matrix: every test starts from identity.
        for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
        begin_log_capture();
    }
    void TearDown() override
    {
        delete_shader_programs();
        end_log_capture();
    }
};

int uniform_int(int slot, const char* name)
{
    auto get = (PFNGLGETUNIFORMIVARBPROC)get_gl_proc_address("glGetUniformivARB");
    GLhandleARB program = get_shader_program(slot);
    GLint value = -12345;
    get(program, gl_ext.get_uniform_location(program, name), &value);
    return value;
}

void uniform_floats(int slot, const char* name, float* out)
{
    auto get = (PFNGLGETUNIFORMFVARBPROC)get_gl_proc_address("glGetUniformfvARB");
    GLhandleARB program = get_shader_program(slot);
    get(program, gl_ext.get_uniform_location(program, name), out);
}

// The name the context gives its next shader or program object: the objects a test makes
// take the names after it, however many earlier tests made.
GLuint next_object_name()
{
    auto create = (PFNGLCREATEPROGRAMPROC)get_gl_proc_address("glCreateProgram");
    auto remove = (PFNGLDELETEPROGRAMPROC)get_gl_proc_address("glDeleteProgram");
    GLuint name = create();
    remove(name);
    return name;
}

// How many shader and program objects the context still holds among the 200 names from first.
int live_objects(GLuint first)
{
    auto is_shader = (PFNGLISSHADERPROC)get_gl_proc_address("glIsShader");
    auto is_program = (PFNGLISPROGRAMPROC)get_gl_proc_address("glIsProgram");
    int live = 0;
    for (GLuint name = first; name < first + 200; name++)
        live += is_shader(name) || is_program(name);
    return live;
}

} // namespace

TEST_F(programs_gl_test, AllSevenLinkWithTheirSamplers)
{
    GLuint first = next_object_name();
    program_switches = 0;
    ASSERT_EQ(init_shader_programs(), 1) << captured_log();
    EXPECT_EQ(get_shader_program(0), 0u);
    EXPECT_EQ(get_shader_program(8), 0u);
    EXPECT_EQ(get_shader_program(-1), 0u);
    for (int slot = 1; slot < shader_slot_count; slot++) {
        EXPECT_NE(get_shader_program(slot), 0u) << slot;
        EXPECT_NE(shader_program_slots.vertex_shader[slot], 0u) << slot;
        EXPECT_NE(shader_program_slots.fragment_shader[slot], 0u) << slot;
        EXPECT_EQ(std::string(shader_sources[slot].vertex).rfind("#define MAX_BONE 10\n", 0), 0u);
        EXPECT_EQ(std::string(shader_sources[slot].fragment).rfind("#define MAX_BONE 10\n", 0), 0u);
    }
    // Seven samplers, each bound and then slot 0 again; the build leaves slot 0 current.
    EXPECT_EQ(program_switches, 14);
    EXPECT_EQ(shader_program_slots.current_program_slot, 0);
    struct sampler {
        int slot;
        const char* name;
        int unit;
    };
    const sampler samplers[] = {{1, "tex", 0}, {3, "nmap", 1}, {4, "nmap", 1}, {5, "nmap", 1},
        {5, "smap", 2}, {6, "tex", 0}, {6, "base", 1}, {7, "nmap", 1}, {7, "smap", 2},
        {7, "tex", 0}};
    for (const sampler& s : samplers)
        EXPECT_EQ(uniform_int(s.slot, s.name), s.unit) << s.slot << " " << s.name;

    // Deleting frees every object and empties the slots.
    int live = live_objects(first);
    EXPECT_GE(live, 21);
    delete_shader_programs();
    EXPECT_EQ(live_objects(first), 0);
    for (int slot = 0; slot < shader_slot_count; slot++)
        EXPECT_EQ(get_shader_program(slot), 0u);
}

TEST_F(programs_gl_test, AFailedStageEmptiesEverySlot)
{
    struct Case {
        int slot;
        bool vertex; // which stage is broken
        const char* logged;
        const char* not_logged[2];
    };
    const Case cases[] = {
        {4, false, "fragment shader status for norm_env:\n",
            {"link status for norm_env", "status for norm_spec_lit"}},
        // A vertex shader that fails never has its fragment shader compiled.
        {1, true, "vertex shader status for lit:\n",
            {"fragment shader status for lit", "status for env"}},
    };
    const char* const broken = "#define MAX_BONE 10\nvoid main() { this is not GLSL; }\n";
    for (const Case& c : cases) {
        begin_log_capture();
        shader_source kept = shader_sources[c.slot];
        (c.vertex ? shader_sources[c.slot].vertex : shader_sources[c.slot].fragment) = broken;
        GLuint first = next_object_name();
        int built = init_shader_programs();
        shader_sources[c.slot] = kept;
        EXPECT_EQ(built, 0);
        for (int slot = 0; slot < shader_slot_count; slot++) {
            EXPECT_EQ(shader_program_slots.program[slot], 0u) << slot;
            EXPECT_EQ(shader_program_slots.vertex_shader[slot], 0u) << slot;
            EXPECT_EQ(shader_program_slots.fragment_shader[slot], 0u) << slot;
        }
        EXPECT_EQ(live_objects(first), 0);
        std::string log = captured_log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        for (const char* absent : c.not_logged)
            EXPECT_EQ(log.find(absent), std::string::npos) << absent << "\n" << log;
        // Binds on the empty slots select fixed function.
        use_shader_program(program_lit);
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0);
        use_shader_program(program_fixed);
    }
}

TEST_F(programs_gl_test, BindsCountOnlyChanges)
{
    ASSERT_EQ(init_shader_programs(), 1);
    program_switches = 0;
    use_shader_program(-1);
    use_shader_program(8);
    use_shader_program(0);
    EXPECT_EQ(program_switches, 0);
    use_shader_program(3);
    use_shader_program(3);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLhandleARB)current, get_shader_program(3));
    use_shader_program(0);
    use_shader_program(3);
    EXPECT_EQ(program_switches, 3);
    use_shader_program(0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

TEST_F(programs_gl_test, UniformsLandInTheirPrograms)
{
    ASSERT_EQ(init_shader_programs(), 1);
    // The shaders see the rows as given: GL hands the matrix back column by column.
    const float rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    set_env_matrix(rows);
    EXPECT_EQ(shader_program_slots.current_program_slot, 0);
    for (int slot : {program_env, program_norm_env}) {
        float columns[9] = {};
        uniform_floats(slot, "envmat", columns);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(columns[3 * c + r], rows[3 * r + c]) << slot << " " << r << c;
    }

    const float centres[6] = {1, 2, 3, 4, 5, 6}, translations[6] = {7, 8, 9, 10, 11, 12};
    float rotations[18] = {};
    for (int k = 0; k < 18; k++)
        rotations[k] = (float)k;
    // Slot 0 is current: nothing is loaded anywhere.
    set_bone_uniforms(2, centres, translations, rotations);
    EXPECT_EQ(uniform_int(program_lit, "nbones"), 0);
    use_shader_program(program_lit);
    set_bone_uniforms(2, centres, translations, rotations);
    EXPECT_EQ(uniform_int(program_lit, "nbones"), 2);
    float loaded[9] = {};
    uniform_floats(program_lit, "bone_t[1]", loaded);
    EXPECT_EQ(loaded[0], 10.0f);
    EXPECT_EQ(loaded[2], 12.0f);
    uniform_floats(program_lit, "bone_r[1]", loaded);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(loaded[k], rotations[9 + k]) << k;
    // A count of 0 only switches skinning off.
    set_bone_uniforms(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(uniform_int(program_lit, "nbones"), 0);
    uniform_floats(program_lit, "bone_t[1]", loaded);
    EXPECT_EQ(loaded[0], 10.0f);
    EXPECT_EQ(uniform_int(program_norm_lit, "nbones"), 0);
    use_shader_program(program_fixed);
}

namespace {

unsigned int one_texel(const unsigned char rgba[4])
{
    unsigned int name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void bind_on(int unit, unsigned int texture)
{
    gl_ext.active_texture(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    gl_ext.active_texture(GL_TEXTURE0_ARB);
}

// A quad over the whole window with s running along x, and the centre pixel it gives.
std::vector<int> draw_window_quad()
{
    glViewport(0, 0, 64, 64);
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const float* c : corners) {
        glTexCoord2f((c[0] + 1) / 2, (c[1] + 1) / 2);
        glVertex3f(c[0], c[1], -0.5f);
    }
    glEnd();
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

} // namespace

// A stored normal whose x and z reach past the unit circle (a near-vertical slope, rounded) is
// taken as horizontal, not as the root of a negative.
TEST_F(programs_gl_test, SteepGroundNormalsAreHorizontal)
{
    ASSERT_EQ(init_shader_programs(), 1);
    const unsigned char white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    const unsigned char past_circle[4] = {255, 200, 255, 255};
    const unsigned char flat_decal[4] = {128, 128, 255, 255};
    unsigned int textures[4] = {
        one_texel(white), one_texel(black), one_texel(past_circle), one_texel(flat_decal)};
    glFogf(GL_FOG_DENSITY, 0);

    // The terrain program, lit from (1, 0.5, 0.2) in eye space.
    const float light[4] = {1, 0.5f, 0.2f, 0}, half[4] = {0.5f, 0.5f, 0.5f, 1};
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, half);
    glLightfv(GL_LIGHT0, GL_AMBIENT, quarter);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    const float full[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT, GL_AMBIENT, full);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, full);
    bind_on(0, textures[0]);
    bind_on(1, textures[2]);
    bind_on(2, textures[1]);
    use_shader_program(program_terrain);
    std::vector<int> lit = draw_window_quad();
    // n = (1, 0, 1) / sqrt 2; light 200/255 of the sun reaches it.
    float ndl = (1.0f + 0.2f) / std::sqrt(2.0f) / std::sqrt(1.0f + 0.25f + 0.04f);
    float expected = (0.25f + 0.5f * ndl * 200.0f / 255.0f) * 255.0f;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(lit[c], expected, 2.0) << c;

    // The decal program over such a base keeps the base normal, scaled into the circle that
    // leaves room for y, and the base's light.
    bind_on(0, textures[3]);
    bind_on(1, textures[2]);
    gl_ext.active_texture(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);
    gl_ext.active_texture(GL_TEXTURE0_ARB);
    use_shader_program(program_terrain_normals);
    std::vector<int> composed = draw_window_quad();
    float component = (126.0f / 128.0f / std::sqrt(2.0f) + 1.0f) / 2.0f * 255.0f;
    EXPECT_NEAR(composed[0], component, 2.0);
    EXPECT_EQ(composed[1], 200);
    EXPECT_NEAR(composed[2], component, 2.0);

    use_shader_program(program_fixed);
    for (int unit : {1, 0}) {
        gl_ext.active_texture(GL_TEXTURE0_ARB + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glDeleteTextures(4, textures);
}
