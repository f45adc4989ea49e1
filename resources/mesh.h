// Model pieces read from ".qm" files: positions, normals, tangents, texture coordinates, up to
// four bone weights a vertex, triangles and a material. A model is its first piece; its
// coarser level-of-detail variants hang behind it through next_lod.
#pragma once

struct stream;

// The shader programs hold this many bones; a model with more is refused.
constexpr int max_model_bones = 10;

struct mesh {
    const char* name;          // the file name, stored at the block's end
    mesh* next_piece;          // null at the model's end
    int generation;            // model_generation when last asked for (first piece)
    int has_env;               // shininess -1; in the first piece: any piece has it
    unsigned int display_list; // 0: drawn from the arrays each time
    int vertex_count;
    int triangle_count;
    int bone_count;
    float colour[4]; // r, g, b, a
    float shininess; // specular exponent; -1 environment-mapped; -2 self-lit
    // With bones the three vertex arrays hold 2n entries: 0..n-1 posed, n..2n-1 the bind pose.
    float* positions;
    float* normals;
    float* tangents;
    float* uvs;          // v stored as 1 - v of the file
    float* bone_weights; // 4 a vertex summing to 1, or null
    int* bone_indices;   // 4 a vertex, or null
    int* triangles;      // 3 vertex indices each, all within 0..n-1
    float lod_distance;  // 2^x for a "_lod" variant x; 0 in a base model
    mesh* next_lod;      // the next variant by increasing lod_distance
};

// Reads a ".qm" file without the cache; the first piece or null.
mesh* read_model_file(const char* name);
// Reads one piece; null when its header does not scan or a later number is missing. A piece
// whose counts or triangle indices are out of range also gives null and sets *refused, which
// fails the whole model.
mesh* read_mesh_piece(stream* in, const char* file_name, int bone_count, int* refused);
void compute_mesh_tangents(mesh* piece);
const char* get_mesh_name(const mesh* piece);
// A model with its variants and display lists.
void free_model(mesh* model);
// A chain of pieces from first on, with their display lists.
void free_mesh_pieces(mesh* first);
