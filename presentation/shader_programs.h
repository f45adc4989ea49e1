// The eight GLSL program slots (slot 0 is fixed function) and the per-piece bone uniforms that
// model drawing loads into the bound program.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

constexpr int shader_slot_count = 8;
constexpr int max_shader_bones = 10;

struct shader_program_state {
    GLhandleARB program[shader_slot_count]; // slot 0 is always 0
    // Per slot the locations of nbones, bone_c, bone_t, bone_r; -1 until first looked up.
    int bone_uniform_locations[shader_slot_count][4];
    int current_program_slot;
};

extern shader_program_state shader_program_slots;
// Program changes since the statistics were last reset.
extern int program_switches;

// Binds the program of the slot (0 = fixed function) unless it is already current.
void use_shader_program(int slot);

// Loads count bones into the current program (slots 1-7); nothing while slot 0 is current.
// rotations are count 3x3 matrices of 9 floats each, passed to GL as they are.
void set_bone_uniforms(
    int count, const float* centres, const float* translations, const float* rotations);
