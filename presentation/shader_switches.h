// The shader switches, set once by start-up right after the GL capability probe.
#pragma once

// Fragment shaders and at least 4 texture units (the setup page shows the shader options as
// available).
extern int shader_capable;

// Derives the three switches (shader_capable, shaders_on, terrain_shaders) from gl_caps and the
// settings: use_shader is 1 for "Yes" of Use Shader Programs, render_texture the Terrain
// Rendering Method choice (3 and 4 are the Shaders methods). Builds the shader programs when the
// switches allow them. Start-up calls it once, right after init_gl_extensions.
void set_shader_switches(int use_shader, int render_texture);
