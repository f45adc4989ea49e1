// The whole-word extension test of the GL probe.
#include "platform/gl_caps.h"
#include "resources/shader_programs.h"

#include <gtest/gtest.h>

TEST(gl_extension_listed, matches_whole_names_only)
{
    struct Case {
        const char* extensions;
        const char* name;
        int listed;
    };
    // A name counts only when spaces or the ends of the text bound it on both sides: GL_AB is
    // passed over and the search goes on to GL_A. A name with a space inside is not listed even if
    // the text holds it.
    const Case cases[] = {
        {"GL_ARB_multitexture_extra GL_ARB_fragment_shader", "GL_ARB_multitexture", 0},
        {"GL_ARB_multitexture_extra GL_ARB_fragment_shader", "GL_ARB_fragment_shader", 1},
        {"GL_A GL_B GL_C", "GL_A", 1},
        {"GL_A GL_B GL_C", "GL_C", 1},
        {"GL_A GL_B GL_C", "GL_B", 1},
        {"GL_AB GL_A", "GL_A", 1},
        {"XGL_A GL_B", "GL_A", 0},
        {"GL_A GL_B", "", 0},
        {"GL_A GL_B", "GL_A GL_B", 0},
        {"", "GL_A", 0},
        {"NULL", "GL_A", 0},
    };
    // The extension text is global state, so the pointer found here is put back for the tests that
    // follow.
    const char* kept = gl_caps.extensions;
    for (const Case& c : cases) {
        gl_caps.extensions = c.extensions;
        EXPECT_EQ(gl_extension_listed(c.name), c.listed) << c.extensions << " / " << c.name;
    }
    gl_caps.extensions = kept;
}

// These are the globals' starting values, so the test holds only while nothing in the process has
// probed a context.
TEST(gl_caps, no_context_until_probed)
{
    EXPECT_EQ(gl_caps.version_major, 0);
    EXPECT_EQ(gl_caps.texture_units, 1);
    EXPECT_EQ(have_gl_context(), 0);
    EXPECT_EQ(shaders_on, 0);
}
