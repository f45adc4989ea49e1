// Drawing models: level of detail by distance from the eye, materials per piece, skinning on
// the CPU when the shader programs are off, and a second pass for environment-mapped pieces.
// The bike and rider drawing and the track objects call these with textures and programs bound.
#pragma once

struct mesh;

// The eye point of the view being drawn, world feet; the scene drawing publishes it.
extern float scene_eye[3];
// Pieces and triangles drawn since the scene drawing last set them to 0.
extern int model_vertices_drawn;
extern int model_triangles_drawn;

// Bone data for count bones: centres and translations count x 3 floats, rotations count x 9
// floats m0..m8 turning (x, y, z) into (m0 x + m3 y + m6 z, m1 x + m4 y + m7 z, m2 x + m5 y + m8 z).

// The normal pass; stops at the first environment-mapped piece. eye and orientation are unused
// (the distance is taken from scene_eye).
void draw_skinned_model(mesh* model, const float* eye, const float* position,
    const float* orientation, const float* centres, const float* translations,
    const float* rotations, int count);
// The environment pass over the pieces of shininess -1; eye is the camera position and
// orientation the model's rotation, rows first (world = orientation x local).
void draw_skinned_model_env(mesh* model, const float* eye, const float* position,
    const float* orientation, const float* centres, const float* translations,
    const float* rotations, int count);
void draw_model(mesh* model, const float* eye, const float* position, const float* orientation);
void draw_model_env(mesh* model, const float* eye, const float* position, const float* orientation);
// 1 when reflections are on and the model has environment-mapped pieces.
int model_has_env_pieces(const mesh* model);

// The variant drawn for a model at position, by distance from scene_eye.
mesh* select_model_lod(mesh* model, const float* position);
// Poses a boned piece into its entries 0..n-1; nothing with shaders on or when count is not the
// piece's bone count.
void skin_mesh_cpu(mesh* piece, const float* centres, const float* translations,
    const float* rotations, int count);
// Reflection texture coordinates of an environment-mapped piece, from its posed vertices.
void compute_env_uvs(
    mesh* piece, const float* eye, const float* position, const float* orientation);

void draw_mesh_arrays(const mesh* piece);
void draw_mesh_immediate(const mesh* piece);
void draw_mesh_wireframe(const mesh* piece);
