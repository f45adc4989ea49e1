// Reading ".qm" model files (versions 1 and 2 and the legacy form) and piece tangents.
#include "resources/mesh.h"

#include "platform/gl_caps.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/model_draw.h"
#include "resources/shader_programs.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds far above any model of the game; beyond them a file is taken as damaged.
constexpr int max_piece_vertices = 1 << 20;
constexpr int max_piece_triangles = 1 << 21;
constexpr int max_model_pieces = 4096;
// Used twice by triangle_tangent: as the smallest usable texture determinant and as the length of
// the stand-by tangent.
constexpr float tiny_tangent = 9.536743e-07f; // 2^-20
constexpr float legacy_shininess = 32.0f;

// What must be known before a piece can be allocated. read_mesh_piece fills it from the file; for
// a legacy model read_model_file supplies the material itself.
struct piece_header {
    float shininess;
    float colour[4];
    int vertex_count;
    int triangle_count;
};

// Puts the record, its arrays and the file name in one block, so a single free releases a piece.
// With 4 vertices, 2 triangles and no bones, the arrays take 3 * 48 + 32 + 24 = 200 bytes behind
// the record, then comes the name.
mesh* allocate_piece(const char* file_name, const piece_header& header, int bones)
{
    size_t n = size_t(header.vertex_count);
    size_t vertex_entries = bones > 0 ? 2 * n : n;
    size_t name_length = strlen(file_name);
    size_t bytes = sizeof(mesh) + 3 * (vertex_entries * 3 * sizeof(float)) + n * 2 * sizeof(float) +
        (bones > 0 ? n * 4 * (sizeof(float) + sizeof(int)) : 0) +
        size_t(header.triangle_count) * 3 * sizeof(int) + name_length + 1;
    mesh* piece = static_cast<mesh*>(xmalloc(bytes));
    // The zeros matter: links and display_list start empty, the bone arrays stay null without
    // bones, and add_influence takes a weight of 0 as a free slot.
    memset(piece, 0, bytes);
    char* cursor = reinterpret_cast<char*>(piece + 1);
    // The pieces taken must add up to the sum in bytes; a new array has to be entered in both
    // places.
    auto take = [&](size_t size) {
        char* start = cursor;
        cursor += size;
        return start;
    };
    piece->positions = reinterpret_cast<float*>(take(vertex_entries * 3 * sizeof(float)));
    piece->normals = reinterpret_cast<float*>(take(vertex_entries * 3 * sizeof(float)));
    piece->tangents = reinterpret_cast<float*>(take(vertex_entries * 3 * sizeof(float)));
    piece->uvs = reinterpret_cast<float*>(take(n * 2 * sizeof(float)));
    if (bones > 0) {
        piece->bone_weights = reinterpret_cast<float*>(take(n * 4 * sizeof(float)));
        piece->bone_indices = reinterpret_cast<int*>(take(n * 4 * sizeof(int)));
    }
    piece->triangles =
        reinterpret_cast<int*>(take(size_t(header.triangle_count) * 3 * sizeof(int)));
    // Taken last, since its length may be odd and would misalign an int or float array behind it.
    char* name = take(name_length + 1);
    memcpy(name, file_name, name_length + 1);

    piece->name = name;
    piece->vertex_count = header.vertex_count;
    piece->triangle_count = header.triangle_count;
    piece->bone_count = bones;
    piece->shininess = header.shininess;
    piece->has_env = header.shininess == -1.0f;
    memcpy(piece->colour, header.colour, sizeof piece->colour);
    return piece;
}

// Keeps the four largest influences; returns 1 when a non-zero one had to give way.
int add_influence(float* weights, int* bones, float weight, int bone)
{
    // The caller passes only positive weights, so slots still at 0 are filled before an influence
    // is displaced.
    int smallest = 0;
    for (int slot = 1; slot < 4; slot++)
        if (weights[slot] < weights[smallest])
            smallest = slot;
    int displaced = weights[smallest] != 0.0f;
    weights[smallest] = weight;
    bones[smallest] = bone;
    return displaced;
}

// Scales the kept weights to a sum of 1: 0.2, 0.2, 0, 0 becomes 0.5, 0.5, 0, 0. A vertex without
// influences gets 0.25 four times, and as its indices are all still 0 it follows bone 0 entirely.
void normalise_influences(float* weights)
{
    float sum = weights[0] + weights[1] + weights[2] + weights[3];
    for (int slot = 0; slot < 4; slot++)
        weights[slot] = sum != 0.0f ? weights[slot] / sum : 0.25f;
}

// 0 when a number is missing or not finite.
int read_vertices(stream* in, mesh* piece, int* too_many_influences)
{
    int n = piece->vertex_count;
    int bones = piece->bone_count;
    for (int i = 0; i < n; i++) {
        float v[8];
        if (stream_scanf(in, "%f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                &v[6], &v[7]) != 8)
            return 0;
        // A NaN or infinity would spread through the tangent sums to other vertices of the same
        // triangles.
        for (float value : v)
            if (!std::isfinite(value))
                return 0;
        memcpy(piece->positions + 3 * i, v, 3 * sizeof(float));
        memcpy(piece->normals + 3 * i, v + 3, 3 * sizeof(float));
        // Posed and bind halves start out equal.
        if (bones > 0) {
            memcpy(piece->positions + 3 * (n + i), v, 3 * sizeof(float));
            memcpy(piece->normals + 3 * (n + i), v + 3, 3 * sizeof(float));
        }
        piece->uvs[2 * i] = v[6];
        piece->uvs[2 * i + 1] = 1.0f - v[7];
        if (bones == 0)
            continue;
        float* weights = piece->bone_weights + 4 * i;
        int* indices = piece->bone_indices + 4 * i;
        // The file gives one weight for every bone of the model, zeros included, so each must be
        // read to stay in step with the next vertex.
        for (int b = 0; b < bones; b++) {
            float weight = 0.0f;
            if (stream_scanf(in, "%f", &weight) != 1 || !std::isfinite(weight))
                return 0;
            if (weight > 0.0f && add_influence(weights, indices, weight, b))
                *too_many_influences = 1;
        }
        normalise_influences(weights);
    }
    return 1;
}

// -1 when a number is missing, 0 when an index is outside the piece, else 1.
int read_triangles(stream* in, mesh* piece)
{
    for (int i = 0; i < piece->triangle_count; i++) {
        int* triangle = piece->triangles + 3 * i;
        if (stream_scanf(in, "%d %d %d", &triangle[0], &triangle[1], &triangle[2]) != 3)
            return -1;
        // compute_mesh_tangents indexes the vertex arrays with these numbers unchecked, so they
        // are tested here. In a piece without vertices, any triangle fails.
        for (int k = 0; k < 3; k++)
            if (triangle[k] < 0 || triangle[k] >= piece->vertex_count)
                return 0;
    }
    return 1;
}

// Records the arrays as they are now; later changes to them do not show in the list. Without a GL
// context display_list stays 0 and the piece is drawn from its arrays.
void compile_display_list(mesh* piece)
{
    if (!have_gl_context())
        return;
    piece->display_list = glGenLists(1);
    glNewList(piece->display_list, GL_COMPILE);
    draw_mesh_arrays(piece);
    glEndList();
}

// Must hold before allocate_piece, which converts the counts to size_t, where a negative one would
// become huge. Zero counts and the limits themselves pass.
int header_in_range(const piece_header& header)
{
    return header.vertex_count >= 0 && header.vertex_count <= max_piece_vertices &&
        header.triangle_count >= 0 && header.triangle_count <= max_piece_triangles &&
        std::isfinite(header.shininess);
}

// Reads the vertices and triangles that follow a header; see read_mesh_piece.
mesh* read_piece_body(stream* in, const char* file_name, const piece_header& header, int bones,
    int always_list, int* refused)
{
    if (!header_in_range(header)) {
        log_printf("Bad piece counts in '%.900s'\n", file_name);
        *refused = 1;
        return nullptr;
    }
    mesh* piece = allocate_piece(file_name, header, bones);
    int too_many_influences = 0;
    int vertices_read = read_vertices(in, piece, &too_many_influences);
    if (too_many_influences) {
        char message[1024];
        snprintf(message, sizeof message,
            "Warning: vertex with more than 4 bone influences in '%.900s'", file_name);
        console_print(message);
    }
    // Failed vertices count as a missing number, -1: the caller gets null with *refused untouched,
    // and pieces read earlier survive. Only a bad index, 0, condemns the whole model.
    int triangles = vertices_read ? read_triangles(in, piece) : -1;
    if (triangles <= 0) {
        if (triangles == 0) {
            log_printf("Bad triangle index in '%.900s'\n", file_name);
            *refused = 1;
        }
        // A plain free is enough, as no display list exists yet.
        free(piece);
        return nullptr;
    }
    compute_mesh_tangents(piece);
    // With shaders off, a piece that has bones or a negative shininess gets no list and is drawn
    // from its arrays, unless always_list asks for one.
    if (always_list || shaders_on || (bones == 0 && header.shininess >= 0.0f))
        compile_display_list(piece);
    return piece;
}

void subtract(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// out must not be a or b, because out[0] is written before a[0] and b[0] are last read.
void cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A triangle's tangent from its positions and texture coordinates. Where the coordinates give
// none, the longer edge at a tiny weight, so that it counts only where nothing better meets.
void triangle_tangent(const mesh* piece, const int* triangle, float* tangent)
{
    const float* p0 = piece->positions + 3 * triangle[0];
    const float* t0 = piece->uvs + 2 * triangle[0];
    const float* t1 = piece->uvs + 2 * triangle[1];
    const float* t2 = piece->uvs + 2 * triangle[2];
    float e1[3];
    float e2[3];
    subtract(piece->positions + 3 * triangle[1], p0, e1);
    subtract(piece->positions + 3 * triangle[2], p0, e2);
    float du1 = t1[0] - t0[0];
    float dv1 = t1[1] - t0[1];
    float du2 = t2[0] - t0[0];
    float dv2 = t2[1] - t0[1];
    // Twice the signed area of the triangle in texture space; near 0 the coordinates span no area
    // and the division below would blow up.
    float d = du1 * dv2 - du2 * dv1;
    if (std::fabs(d) >= tiny_tangent) {
        float r = 1.0f / d;
        float bitangent[3];
        for (int k = 0; k < 3; k++) {
            // Left unnormalised, so the length acts as the triangle's weight in the sums of
            // compute_mesh_tangents.
            tangent[k] = (e1[k] * dv2 - e2[k] * dv1) * r;
            bitangent[k] = (e2[k] * du1 - e1[k] * du2) * r;
        }
        float handed[3];
        float normal[3];
        cross(tangent, bitangent, handed);
        cross(e1, e2, normal);
        // Turns the tangent round where the texture is mirrored. With edges (1,0,0) and (0,1,0)
        // and texture steps (-1,0) and (0,1), d is -1, the tangent (-1,0,0) and the bitangent
        // (0,1,0); their cross product points against the normal, so the tangent becomes (1,0,0),
        // the same as without mirroring.
        if (dot(handed, normal) <= 0.0f)
            for (int k = 0; k < 3; k++)
                tangent[k] = -tangent[k];
        return;
    }
    float l1 = std::sqrt(dot(e1, e1));
    float l2 = std::sqrt(dot(e2, e2));
    // All three corners coincide, so there is no edge to divide by its length; an arbitrary tiny x
    // direction stands in.
    if (l1 == 0.0f && l2 == 0.0f) {
        tangent[0] = tiny_tangent;
        tangent[1] = 0.0f;
        tangent[2] = 0.0f;
        return;
    }
    const float* edge = l1 > l2 ? e1 : e2;
    float length = l1 > l2 ? l1 : l2;
    for (int k = 0; k < 3; k++)
        tangent[k] = edge[k] / length * tiny_tangent;
}

} // namespace

// Adds each triangle's tangent to its three corners, then normalises the sums. Clearing first lets
// it run again on the same piece. With bones it works from the posed half and copies the result to
// the bind half.
void compute_mesh_tangents(mesh* piece)
{
    int n = piece->vertex_count;
    memset(piece->tangents, 0, size_t(n) * 3 * sizeof(float));
    for (int i = 0; i < piece->triangle_count; i++) {
        const int* triangle = piece->triangles + 3 * i;
        float tangent[3];
        triangle_tangent(piece, triangle, tangent);
        for (int corner = 0; corner < 3; corner++) {
            float* sum = piece->tangents + 3 * triangle[corner];
            for (int k = 0; k < 3; k++)
                sum[k] += tangent[k];
        }
    }
    for (int i = 0; i < n; i++) {
        float* tangent = piece->tangents + 3 * i;
        float length = std::sqrt(dot(tangent, tangent));
        // A vertex in no triangle, or one whose tangents cancel out, keeps a zero tangent instead
        // of dividing by 0.
        if (length > 0.0f)
            for (int k = 0; k < 3; k++)
                tangent[k] /= length;
    }
    if (piece->bone_count > 0)
        memcpy(piece->tangents + 3 * size_t(n), piece->tangents, size_t(n) * 3 * sizeof(float));
}

mesh* read_mesh_piece(stream* in, const char* file_name, int bone_count, int* refused)
{
    piece_header header = {};
    float alpha = 0.0f;
    // Failing here is also how the end of the file shows: null without *refused, which ends the
    // piece loop of read_model_file normally.
    if (stream_scanf(in, "%f %f %f %f %f %d %d", &header.shininess, &alpha, &header.colour[0],
            &header.colour[1], &header.colour[2], &header.vertex_count,
            &header.triangle_count) != 7)
        return nullptr;
    // Alpha counts only with a negative shininess: 0.5 stays 0.5 at shininess -1 but becomes 1 at
    // shininess 32.
    header.colour[3] = header.shininess < 0.0f ? alpha : 1.0f;
    return read_piece_body(in, file_name, header, bone_count, 0, refused);
}

mesh* read_model_file(const char* name)
{
    stream* in = stream_open(name, "rb");
    if (!in)
        return nullptr;
    mesh* first = nullptr;
    int version = 0;
    // The legacy branch relies on a failed match leaving the first count unread in the stream.
    if (stream_scanf(in, "QM%d", &version) == 1) {
        int bones = 0;
        if (version == 2) {
            // Read only to move past the word, so that the first piece header comes next.
            char unused_name[1024];
            if (stream_scanf(in, "%d %1023s", &bones, unused_name) != 2) {
                stream_close(in);
                return nullptr;
            }
            if (bones < 0 || bones > max_model_bones) {
                log_printf("Bad bone count %d in '%.900s'\n", bones, name);
                stream_close(in);
                return nullptr;
            }
        } else if (version != 1) {
            stream_close(in);
            return nullptr;
        }
        int refused = 0;
        int pieces = 0;
        mesh* last = nullptr;
        while (mesh* piece = read_mesh_piece(in, name, bones, &refused)) {
            if (last)
                last->next_piece = piece;
            else
                first = piece;
            last = piece;
            // first is already set here, even for the first piece, so the flag gathers there for
            // the whole model.
            if (piece->has_env)
                first->has_env = 1;
            // The 4096th piece is still accepted; the 4097th refuses the model.
            if (++pieces > max_model_pieces) {
                log_printf("Too many pieces in '%.900s'\n", name);
                refused = 1;
                break;
            }
        }
        // One refused piece discards the good ones before it too. first is null when the very
        // first piece was refused, which free_mesh_pieces accepts.
        if (refused) {
            free_mesh_pieces(first);
            first = nullptr;
        }
    } else {
        // A legacy model: one white piece without bones.
        piece_header header = {legacy_shininess, {1.0f, 1.0f, 1.0f, 1.0f}, 0, 0};
        // Needed only for the call: with a single piece, a null result already says everything.
        int refused = 0;
        if (stream_scanf(in, "%d %d", &header.vertex_count, &header.triangle_count) == 2)
            first = read_piece_body(in, name, header, 0, 1, &refused);
    }
    stream_close(in);
    return first;
}

// The text lies in the piece's own block and is gone once the piece is freed.
const char* get_mesh_name(const mesh* piece) { return piece->name; }

void free_mesh_pieces(mesh* first)
{
    while (first) {
        mesh* next = first->next_piece;
        if (first->display_list && have_gl_context())
            glDeleteLists(first->display_list, 1);
        free(first);
        first = next;
    }
}

// next_lod sits in the first piece, which free_mesh_pieces releases, so it must be read
// beforehand.
void free_model(mesh* model)
{
    while (model) {
        mesh* next = model->next_lod;
        free_mesh_pieces(model);
        model = next;
    }
}
