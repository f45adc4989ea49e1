// What the GL driver offers, probed once at start-up after the context is current, and the
// extension entry points that model drawing and the shader bones call through.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

struct gl_capabilities {
    const char* vendor; // the driver's own strings, "NULL" when it gives none
    const char* renderer;
    const char* version;
    const char* extensions;
    int version_major; // 0 until the probe has seen a context
    int version_minor;
    int has_multitexture;
    int has_vertex_shader;
    int has_fragment_shader;
    int has_generate_mipmap;
    int has_framebuffer_object;
    int texture_units;
};

// Null where the driver has none; callers test the flags (or shaders_on) first. A driver may
// also hand out a stub for a name it does not support, so a pointer alone proves nothing.
struct gl_extension_functions {
    PFNGLACTIVETEXTUREARBPROC active_texture;
    PFNGLCLIENTACTIVETEXTUREARBPROC client_active_texture;
    PFNGLMULTITEXCOORD3FVARBPROC multi_tex_coord_3fv;
    PFNGLMULTITEXCOORD4FVARBPROC multi_tex_coord_4fv;
    PFNGLMULTITEXCOORD4IVARBPROC multi_tex_coord_4iv;
    PFNGLGETUNIFORMLOCATIONARBPROC get_uniform_location;
    PFNGLUNIFORM1IARBPROC uniform_1i;
    PFNGLUNIFORM3FVARBPROC uniform_3fv;
    PFNGLUNIFORMMATRIX3FVARBPROC uniform_matrix_3fv;
    PFNGLGENFRAMEBUFFERSEXTPROC gen_framebuffers;
    PFNGLDELETEFRAMEBUFFERSEXTPROC delete_framebuffers;
    PFNGLBINDFRAMEBUFFEREXTPROC bind_framebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebuffer_texture_2d;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC check_framebuffer_status;
    PFNGLGENERATEMIPMAPEXTPROC generate_mipmap;
    PFNGLUSEPROGRAMOBJECTARBPROC use_program_object;
    PFNGLATTACHOBJECTARBPROC attach_object;
    PFNGLCOMPILESHADERARBPROC compile_shader;
    PFNGLCREATEPROGRAMOBJECTARBPROC create_program_object;
    PFNGLCREATESHADEROBJECTARBPROC create_shader_object;
    PFNGLDELETEOBJECTARBPROC delete_object;
    PFNGLDETACHOBJECTARBPROC detach_object;
    PFNGLGETINFOLOGARBPROC get_info_log;
    PFNGLGETOBJECTPARAMETERIVARBPROC get_object_parameter_iv;
    PFNGLLINKPROGRAMARBPROC link_program;
    PFNGLSHADERSOURCEARBPROC shader_source;
};

extern gl_capabilities gl_caps;
extern gl_extension_functions gl_ext;

// Fills gl_caps and gl_ext from the current context; logs the texture unit count.
void init_gl_extensions();
// Whole-word test against gl_caps.extensions.
int gl_extension_listed(const char* name);
// 1 once the probe has found a GL context. Without one (headless runs) textures and display
// lists are not made and their names stay 0.
int have_gl_context();
