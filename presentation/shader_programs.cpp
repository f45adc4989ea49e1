// Program slots and the bone uniforms of skinned pieces.
#include "presentation/shader_programs.h"

#include "presentation/gl_caps.h"

namespace {

shader_program_state initial_slots()
{
    // Zeroing makes slot 0 current with program 0, so a first use_shader_program(0) changes
    // nothing. The locations need -1 instead, because 0 is a valid uniform location.
    shader_program_state slots = {};
    for (auto& locations : slots.bone_uniform_locations)
        for (int& location : locations)
            location = -1;
    return slots;
}

} // namespace

shader_program_state shader_program_slots = initial_slots();
int program_switches = 0;

void use_shader_program(int slot)
{
    if (slot < 0 || slot >= shader_slot_count || slot == shader_program_slots.current_program_slot)
        return;
    shader_program_slots.current_program_slot = slot;
    program_switches++;
    if (gl_ext.use_program_object)
        gl_ext.use_program_object(shader_program_slots.program[slot]);
}

void set_bone_uniforms(
    int count, const float* centres, const float* translations, const float* rotations)
{
    int slot = shader_program_slots.current_program_slot;
    if (slot < 1 || slot >= shader_slot_count)
        return;
    int* locations = shader_program_slots.bone_uniform_locations[slot];
    // The nbones entry stands for all four: while it is -1, a call looks them all up. Code that
    // puts another program into a slot has to set it back to -1, or the old program's locations
    // stay in use.
    if (locations[0] == -1) {
        GLhandleARB program = shader_program_slots.program[slot];
        static const char* const names[4] = {"nbones", "bone_c", "bone_t", "bone_r"};
        for (int i = 0; i < 4; i++)
            locations[i] = gl_ext.get_uniform_location(program, names[i]);
    }
    if (count > max_shader_bones)
        count = max_shader_bones;
    // Sent even for a count of 0, so the previous piece's count does not linger in the program.
    gl_ext.uniform_1i(locations[0], count);
    if (count <= 0)
        return;
    gl_ext.uniform_3fv(locations[1], count, centres);
    gl_ext.uniform_3fv(locations[2], count, translations);
    gl_ext.uniform_matrix_3fv(locations[3], count, GL_FALSE, rotations);
}
