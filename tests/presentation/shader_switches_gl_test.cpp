// The three shader switches that start-up derives from the probe and the settings, on the
// driver of the test display and on probes altered to what other drivers report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/shader_switches.h"
#include "resources/shader_programs.h"
#include "support/gl_test_window.h"
#include "terrain/terrain_settings.h"

namespace {

enum { software = 0, hardware_copy = 1, shaders_copy = 3, shaders_direct = 4 };

struct switches {
    int capable, enabled, terrain;
};

switches derive(int use_shader, int render_texture)
{
    set_shader_switches(use_shader, render_texture);
    return {shader_capable, shaders_on, terrain_shaders};
}

void reset_switches()
{
    delete_shader_programs();
    shader_capable = shaders_on = terrain_shaders = 0;
}

// Run in a process of its own: the driver reads its extension override when the context opens.
void probe_without_fragment_shaders()
{
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_shader", 1);
    if (!test_gl_window())
        exit(2);
    switches s = derive(1, shaders_copy);
    fprintf(stderr, "GL %d.%d fragment %d switches %d %d %d program %u\n", gl_caps.version_major,
        gl_caps.version_minor, gl_caps.has_fragment_shader, s.capable, s.enabled, s.terrain,
        get_shader_program(program_lit));
    exit(0);
}

} // namespace

TEST(shader_switches, FollowTheDriverAndTheSettings)
{
    ASSERT_NE(test_gl_window(), nullptr);
    ASSERT_NE(std::string(gl_caps.renderer).find("llvmpipe"), std::string::npos)
        << gl_caps.renderer;
    const gl_capabilities probed = gl_caps;
    struct Case {
        const char* what;
        int texture_units, vertex_shader; // 0: as probed
        int use_shader, render_texture;
        switches expected;
    };
    const Case cases[] = {
        {"llvmpipe, Shaders/Copy", 0, -1, 1, shaders_copy, {1, 1, 1}},
        {"llvmpipe, Shaders/Direct", 0, -1, 1, shaders_direct, {1, 1, 1}},
        {"llvmpipe, Hardware/Copy", 0, -1, 1, hardware_copy, {1, 1, 0}},
        {"llvmpipe, Software", 0, -1, 1, software, {1, 1, 0}},
        {"use_shader No", 0, -1, 0, shaders_copy, {1, 0, 0}},
        // Models pass tangents and bones on units 1 to 3.
        {"3 texture units", 3, -1, 1, shaders_copy, {0, 0, 0}},
        {"4 texture units", 4, -1, 1, shaders_copy, {1, 1, 1}},
        {"fragment without vertex shaders", 0, 0, 1, shaders_copy, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        if (c.texture_units)
            gl_caps.texture_units = c.texture_units;
        if (c.vertex_shader >= 0)
            gl_caps.has_vertex_shader = c.vertex_shader;
        switches s = derive(c.use_shader, c.render_texture);
        EXPECT_EQ(s.capable, c.expected.capable) << c.what;
        EXPECT_EQ(s.enabled, c.expected.enabled) << c.what;
        EXPECT_EQ(s.terrain, c.expected.terrain) << c.what;
        // Programs exist exactly while the shaders are on.
        EXPECT_EQ(get_shader_program(program_terrain) != 0, s.enabled == 1) << c.what;
        gl_caps = probed;
        reset_switches();
    }
}

TEST(shader_switches, OffWhenTheDriverHasNoFragmentShaders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without fragment shaders the driver offers only GL 1.5.
    EXPECT_EXIT(probe_without_fragment_shaders(), testing::ExitedWithCode(0),
        "GL 1\\.5 fragment 0 switches 0 0 0 program 0\n");
}
