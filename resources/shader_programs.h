// The eight GLSL program slots (slot 0 is fixed function), their build at start-up with an
// all-or-nothing fallback, and the uniforms that change while drawing: the environment-map
// rotation once per scene and the bones of each skinned piece. The programs read the standard
// light 0, material, light-model and fog state, so callers set those as for fixed function.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

constexpr int shader_slot_count = 8;
constexpr int max_shader_bones = 10;

// What each slot draws.
enum {
    program_fixed = 0,
    program_lit = 1,             // lit, textured models
    program_env = 2,             // environment-mapped (chrome) pieces
    program_norm_lit = 3,        // lit models with a normal map
    program_norm_env = 4,        // environment-mapped pieces with a normal map
    program_norm_spec_lit = 5,   // lit models with normal and specular maps
    program_terrain_normals = 6, // composing the ground's normal textures
    program_terrain = 7,         // the ground with normal and specular textures
};

struct shader_program_state {
    GLhandleARB program[shader_slot_count]; // slot 0 is always 0
    GLhandleARB vertex_shader[shader_slot_count];
    GLhandleARB fragment_shader[shader_slot_count];
    // Per slot the locations of nbones, bone_c, bone_t, bone_r; -1 until first looked up.
    int bone_uniform_locations[shader_slot_count][4];
    int envmat_locations[2]; // in env and norm_env; -1 until first used
    int current_program_slot;
};

// The two sources of a slot's program and the name the log gives it.
struct shader_source {
    const char* name;
    const char* vertex;
    const char* fragment;
};

// 1 when the shader programs are built and in use: models then skin on the GPU, every piece is
// a display list, and companion maps are loaded. The terrain's switch, terrain_shaders, is in
// terrain/terrain_settings.h. Set once by start-up (set_shader_switches).
extern int shaders_on;
extern shader_program_state shader_program_slots;
// By slot; slot 0 has none. Read by init_shader_programs only.
extern shader_source shader_sources[shader_slot_count];

// Builds the seven programs and sets their samplers; 1 when all linked. Any failure leaves every
// slot empty and returns 0. Without vertex and fragment shaders it changes nothing.
int init_shader_programs();
// Builds one slot into the three handle destinations, logging the status of each stage; a
// failure empties every slot and returns 0. The fragment shader is compiled only after the
// vertex shader compiled.
int compile_shader_program(GLhandleARB* program, GLhandleARB* vertex_shader,
    GLhandleARB* fragment_shader, const char* vertex_source, const char* fragment_source,
    const char* name);
// The program of slots 1-7, 0 for any other number.
GLhandleARB get_shader_program(int slot);
// Detaches and deletes the objects of all slots.
void delete_shader_programs();

// Binds the program of the slot (0 = fixed function) unless it is already current; numbers
// outside 0-7 do nothing. Each bind counts in program_switches.
void use_shader_program(int slot);

// Loads envmat of env and norm_env from a 3x3 rotation given row by row (the shaders see that
// matrix) and leaves slot 0 bound.
void set_env_matrix(const float rows[9]);

// Loads count bones into the current program (slots 1-7); nothing while slot 0 is current.
// rotations are count 3x3 matrices of 9 floats each, passed to GL as they are.
void set_bone_uniforms(
    int count, const float* centres, const float* translations, const float* rotations);
