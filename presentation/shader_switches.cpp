// The shader switches.
#include "presentation/shader_switches.h"

#include "platform/gl_caps.h"
#include "resources/shader_programs.h"
#include "terrain/terrain_settings.h"

int shader_capable = 0;

void set_shader_switches(int use_shader, int render_texture)
{
    // Model drawing passes tangents and bones on units 1 to 3.
    shader_capable = gl_caps.has_fragment_shader && gl_caps.texture_units > 3;
    shaders_on = shader_capable && use_shader;
    if (shaders_on)
        shaders_on = init_shader_programs();
    terrain_shaders = shaders_on && (render_texture == 3 || render_texture == 4);
}
