// The GL capability probe.
#include "platform/gl_caps.h"

#include "platform/display.h"
#include "platform/log.h"

#include <cstring>

// Probes the current GL context once and keeps the answers in two global records.
// init_gl_extensions stores the driver's strings, parses the version, sets flags from the
// extension list and fetches the entry points. It needs a current context, and gl_extension_listed
// and have_gl_context give useful answers only after it has run.
gl_capabilities gl_caps = {nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 1};
gl_extension_functions gl_ext = {};

namespace {

const char* gl_text(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "NULL";
}

// Reads a decimal number at *text and moves past it; fields that do not parse stay 0.
int read_version_number(const char** text)
{
    int value = 0;
    // The limit prevents overflow: the largest result is 99999 * 10 + 9 = 999999. "4.6.0" gives 4
    // and then 6; a text that starts with a letter gives 0.
    while (**text >= '0' && **text <= '9' && value < 100000)
        value = value * 10 + (*(*text)++ - '0');
    return value;
}

template <typename function_pointer>
void fetch(function_pointer* slot, const char* name)
{
    *slot = reinterpret_cast<function_pointer>(get_gl_proc_address(name));
}

} // namespace

int gl_extension_listed(const char* name)
{
    // An empty name would be found at every position without moving on, and one with a space could
    // span two entries.
    if (!name[0] || strchr(name, ' '))
        return 0;
    const char* all = gl_caps.extensions ? gl_caps.extensions : "";
    size_t length = strlen(name);
    const char* start = all;
    for (;;) {
        const char* hit = strstr(start, name);
        if (!hit)
            return 0;
        // The name must end where the entry ends: "GL_EXT_texture" is not found in
        // "GL_EXT_texture3D".
        const char* end = hit + length;
        if ((hit == start || hit[-1] == ' ') && (*end == ' ' || *end == 0))
            return 1;
        start = end;
    }
}

void init_gl_extensions()
{
    gl_caps.vendor = gl_text(GL_VENDOR);
    gl_caps.renderer = gl_text(GL_RENDERER);
    gl_caps.version = gl_text(GL_VERSION);
    // Must be stored before the flags below, which are looked up in it.
    gl_caps.extensions = gl_text(GL_EXTENSIONS);

    const char* version = gl_caps.version;
    gl_caps.version_major = read_version_number(&version);
    gl_caps.version_minor = 0;
    if (*version == '.') {
        version++;
        gl_caps.version_minor = read_version_number(&version);
    }

    gl_caps.has_generate_mipmap = gl_extension_listed("GL_SGIS_generate_mipmap");
    gl_caps.has_framebuffer_object = gl_extension_listed("GL_EXT_framebuffer_object");
    gl_caps.has_multitexture = gl_extension_listed("GL_ARB_multitexture");
    gl_caps.has_fragment_shader = gl_extension_listed("GL_ARB_fragment_shader");
    gl_caps.has_vertex_shader = gl_extension_listed("GL_ARB_vertex_shader");

    if (gl_caps.has_multitexture) {
        // The limit is only a valid query with the extension present; 1 stands if GL writes
        // nothing.
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        gl_caps.texture_units = units;
        log_printf("%d texture units\n", units);
    }

    // Fetched whatever the flags say. A non-null address does not prove that the driver supports
    // the call, so the flags are what to test.
    fetch(&gl_ext.active_texture, "glActiveTextureARB");
    fetch(&gl_ext.client_active_texture, "glClientActiveTextureARB");
    fetch(&gl_ext.multi_tex_coord_3fv, "glMultiTexCoord3fvARB");
    fetch(&gl_ext.multi_tex_coord_4fv, "glMultiTexCoord4fvARB");
    fetch(&gl_ext.multi_tex_coord_4iv, "glMultiTexCoord4ivARB");
    fetch(&gl_ext.get_uniform_location, "glGetUniformLocationARB");
    fetch(&gl_ext.uniform_1i, "glUniform1iARB");
    fetch(&gl_ext.uniform_3fv, "glUniform3fvARB");
    fetch(&gl_ext.uniform_matrix_3fv, "glUniformMatrix3fvARB");
    fetch(&gl_ext.gen_framebuffers, "glGenFramebuffersEXT");
    fetch(&gl_ext.delete_framebuffers, "glDeleteFramebuffersEXT");
    fetch(&gl_ext.bind_framebuffer, "glBindFramebufferEXT");
    fetch(&gl_ext.framebuffer_texture_2d, "glFramebufferTexture2DEXT");
    fetch(&gl_ext.check_framebuffer_status, "glCheckFramebufferStatusEXT");
    // Belongs to GL_EXT_framebuffer_object, not to the SGIS extension behind has_generate_mipmap.
    fetch(&gl_ext.generate_mipmap, "glGenerateMipmapEXT");
    fetch(&gl_ext.use_program_object, "glUseProgramObjectARB");
    fetch(&gl_ext.attach_object, "glAttachObjectARB");
    fetch(&gl_ext.compile_shader, "glCompileShaderARB");
    fetch(&gl_ext.create_program_object, "glCreateProgramObjectARB");
    fetch(&gl_ext.create_shader_object, "glCreateShaderObjectARB");
    fetch(&gl_ext.delete_object, "glDeleteObjectARB");
    fetch(&gl_ext.detach_object, "glDetachObjectARB");
    fetch(&gl_ext.get_info_log, "glGetInfoLogARB");
    fetch(&gl_ext.get_object_parameter_iv, "glGetObjectParameterivARB");
    fetch(&gl_ext.link_program, "glLinkProgramARB");
    fetch(&gl_ext.shader_source, "glShaderSourceARB");
}

// Without a context the version text yields major 0, as it is before the probe.
int have_gl_context() { return gl_caps.version_major > 0; }
