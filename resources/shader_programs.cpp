// Building the program slots, binding them, and the environment and bone uniforms. The build is
// all or nothing: one failed stage leaves every slot empty, and every bind then selects fixed
// function.
#include "resources/shader_programs.h"

#include "platform/gl_caps.h"
#include "platform/log.h"
#include "resources/bind_counts.h"

#include <stdlib.h>

namespace {

// New programs may place their uniforms elsewhere.
void forget_locations(shader_program_state* slots)
{
    for (auto& locations : slots->bone_uniform_locations)
        for (int& location : locations)
            location = -1;
    slots->envmat_locations[0] = slots->envmat_locations[1] = -1;
}

shader_program_state initial_slots()
{
    shader_program_state slots = {};
    forget_locations(&slots);
    return slots;
}

// Slots are built all or nothing, so slot 1 tells whether any program exists; until one does,
// GL's program stays 0 and no shader entry point needs calling.
int programs_exist() { return shader_program_slots.program[program_lit] != 0; }

// The object's info log, when it has one, whether or not the step succeeded.
void log_status(GLhandleARB object, const char* what, const char* name)
{
    GLint length = 0;
    gl_ext.get_object_parameter_iv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length < 1)
        return;
    char* text = (char*)malloc((size_t)length);
    if (!text)
        return; // the log is worth no more than the line
    gl_ext.get_info_log(object, length, nullptr, text);
    text[length - 1] = 0;
    log_printf("%s for %s:\n%s\n", what, name, text);
    free(text);
}

int compile_stage(GLhandleARB shader, const char* what, const char* name)
{
    gl_ext.compile_shader(shader);
    log_status(shader, what, name);
    GLint compiled = 0;
    gl_ext.get_object_parameter_iv(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    return compiled != 0;
}

int fail_build()
{
    delete_shader_programs();
    return 0;
}

// A uniform's location in the slot's program, looked up once; a driver may have optimised the
// name away (-1), which GL ignores in loads.
int cached_location(int* location, int slot, const char* name)
{
    if (*location == -1)
        *location = gl_ext.get_uniform_location(shader_program_slots.program[slot], name);
    return *location;
}

} // namespace

int shaders_on = 0;
shader_program_state shader_program_slots = initial_slots();

int init_shader_programs()
{
    if (!gl_caps.has_fragment_shader || !gl_caps.has_vertex_shader)
        return 0;
    shader_program_state& slots = shader_program_slots;
    for (int slot = 0; slot < shader_slot_count; slot++)
        slots.program[slot] = slots.vertex_shader[slot] = slots.fragment_shader[slot] = 0;
    forget_locations(&slots);
    for (int slot = 1; slot < shader_slot_count; slot++) {
        const shader_source& source = shader_sources[slot];
        if (!compile_shader_program(&slots.program[slot], &slots.vertex_shader[slot],
                &slots.fragment_shader[slot], source.vertex, source.fragment, source.name))
            return fail_build();
    }
    struct sampler {
        int slot;
        const char* name;
        int unit;
    };
    static const sampler samplers[] = {{program_norm_lit, "nmap", 1}, {program_norm_env, "nmap", 1},
        {program_norm_spec_lit, "nmap", 1}, {program_terrain, "nmap", 1},
        {program_norm_spec_lit, "smap", 2}, {program_terrain, "smap", 2},
        {program_terrain_normals, "base", 1}};
    for (const sampler& s : samplers) {
        use_shader_program(s.slot);
        int location = gl_ext.get_uniform_location(slots.program[s.slot], s.name);
        if (location != -1)
            gl_ext.uniform_1i(location, s.unit);
        use_shader_program(program_fixed);
    }
    return 1;
}

int compile_shader_program(GLhandleARB* program, GLhandleARB* vertex_shader,
    GLhandleARB* fragment_shader, const char* vertex_source, const char* fragment_source,
    const char* name)
{
    *vertex_shader = gl_ext.create_shader_object(GL_VERTEX_SHADER_ARB);
    *fragment_shader = gl_ext.create_shader_object(GL_FRAGMENT_SHADER_ARB);
    gl_ext.shader_source(*vertex_shader, 1, &vertex_source, nullptr);
    gl_ext.shader_source(*fragment_shader, 1, &fragment_source, nullptr);
    if (!compile_stage(*vertex_shader, "vertex shader status", name) ||
        !compile_stage(*fragment_shader, "fragment shader status", name))
        return fail_build();
    *program = gl_ext.create_program_object();
    gl_ext.attach_object(*program, *vertex_shader);
    gl_ext.attach_object(*program, *fragment_shader);
    gl_ext.link_program(*program);
    log_status(*program, "link status", name);
    GLint linked = 0;
    gl_ext.get_object_parameter_iv(*program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (!linked)
        return fail_build();
    return 1;
}

GLhandleARB get_shader_program(int slot)
{
    return slot >= 1 && slot < shader_slot_count ? shader_program_slots.program[slot] : 0;
}

void delete_shader_programs()
{
    // GL keeps a deleted program while it is in use.
    if (programs_exist())
        use_shader_program(program_fixed);
    shader_program_state& s = shader_program_slots;
    for (int slot = 0; slot < shader_slot_count; slot++) {
        if (s.program[slot]) {
            if (s.vertex_shader[slot])
                gl_ext.detach_object(s.program[slot], s.vertex_shader[slot]);
            if (s.fragment_shader[slot])
                gl_ext.detach_object(s.program[slot], s.fragment_shader[slot]);
        }
        GLhandleARB* objects[3] = {
            &s.vertex_shader[slot], &s.fragment_shader[slot], &s.program[slot]};
        for (GLhandleARB* object : objects) {
            if (*object)
                gl_ext.delete_object(*object);
            *object = 0;
        }
    }
}

void use_shader_program(int slot)
{
    if (slot < 0 || slot >= shader_slot_count || slot == shader_program_slots.current_program_slot)
        return;
    shader_program_slots.current_program_slot = slot;
    program_switches++;
    if (programs_exist())
        gl_ext.use_program_object(shader_program_slots.program[slot]);
}

void set_env_matrix(const float rows[9])
{
    // Loaded column by column without GL's transpose flag, the transpose of the rows is the
    // matrix itself in the shaders.
    float columns[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            columns[3 * c + r] = rows[3 * r + c];
    const int slots[2] = {program_env, program_norm_env};
    for (int k = 0; k < 2; k++) {
        use_shader_program(slots[k]);
        if (shader_program_slots.program[slots[k]])
            gl_ext.uniform_matrix_3fv(
                cached_location(&shader_program_slots.envmat_locations[k], slots[k], "envmat"), 1,
                GL_FALSE, columns);
    }
    use_shader_program(program_fixed);
}

void set_bone_uniforms(
    int count, const float* centres, const float* translations, const float* rotations)
{
    int slot = shader_program_slots.current_program_slot;
    if (slot < 1 || slot >= shader_slot_count || !shader_program_slots.program[slot])
        return;
    int* locations = shader_program_slots.bone_uniform_locations[slot];
    static const char* const names[4] = {"nbones", "bone_c", "bone_t", "bone_r"};
    for (int i = 0; i < 4; i++)
        cached_location(&locations[i], slot, names[i]);
    if (count > max_shader_bones)
        count = max_shader_bones;
    gl_ext.uniform_1i(locations[0], count);
    if (count <= 0)
        return;
    gl_ext.uniform_3fv(locations[1], count, centres);
    gl_ext.uniform_3fv(locations[2], count, translations);
    gl_ext.uniform_matrix_3fv(locations[3], count, GL_FALSE, rotations);
}
