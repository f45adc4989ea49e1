// Model drawing passes, CPU skinning and environment coordinates.
#include "resources/model_draw.h"

#include "platform/gl_caps.h"
#include "resources/angles.h"
#include "resources/mesh.h"
#include "resources/shader_programs.h"
#include "resources/start_settings.h"
#include "resources/track_lighting.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

// Draws a model as a chain of pieces in two passes: the normal pass sets a material for each piece
// and stops at the first reflective one, and the environment pass draws just the reflective ones.
// Both choose a variant by distance from scene_eye, pass the bone data on as uniforms, and pose
// boned pieces on the CPU when shaders are off. The geometry then leaves through a display list,
// immediate mode or vertex arrays.
float scene_eye[3] = {0.0f, 0.0f, 0.0f};
int model_vertices_drawn = 0;
int model_triangles_drawn = 0;

namespace {

// Negative shininess values serve as markers for the kind of piece, not as exponents. They are
// compared exactly, so a piece must hold precisely -1 or -2 to be recognised.
constexpr float env_shininess = -1.0f;
constexpr float self_lit_shininess = -2.0f;
constexpr float least_shininess = 0.125f;
constexpr float most_shininess = 128.0f; // GL refuses larger exponents

// The matrix is stored column by column: (1, 0, 0) turns into m0, m1, m2. out must not be the same
// array as v, since v is still read after out[0] is written.
void rotate(const float* m, const float* v, float* out)
{
    out[0] = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
    out[1] = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
    out[2] = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
}

// A zero vector stays zero instead of becoming NaN.
void normalise(float* v)
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; k++)
            v[k] /= length;
}

void draw_piece_geometry(const mesh* piece)
{
    model_vertices_drawn += piece->vertex_count;
    model_triangles_drawn += piece->triangle_count;
    // A compiled list wins over the other two paths; the vertex arrays of the piece are then not
    // read here.
    if (piece->display_list)
        glCallList(piece->display_list);
    else if (no_vertex_arrays)
        draw_mesh_immediate(piece);
    else
        draw_mesh_arrays(piece);
}

// With global ambient, diffuse and specular black, the piece's colour comes in through the ambient
// term of light 0. That light is shared by everything drawn later, so restore_track_lighting must
// follow the draw.
void set_self_lit_material(const mesh* piece)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, piece->colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 1.0f);
}

// Specular and shininess are left alone because draw_skinned_model sets both for every ordinary
// piece.
void restore_track_lighting()
{
    const float* g = track_lighting.global_ambient;
    const float* a = track_lighting.ambient;
    const float global_ambient[4] = {g[0], g[1], g[2], 1.0f};
    const float ambient[4] = {a[0], a[1], a[2], 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
}

// Leaves unit selected for client state, so the caller has to return to unit 0 when it is done.
void enable_texture_array(GLenum unit, int size, GLenum type, const void* data)
{
    gl_ext.client_active_texture(unit);
    glTexCoordPointer(size, type, 0, data);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void disable_texture_array(GLenum unit)
{
    gl_ext.client_active_texture(unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // namespace

mesh* select_model_lod(mesh* model, const float* position)
{
    float dx = position[0] - scene_eye[0];
    float dy = position[1] - scene_eye[1];
    float dz = position[2] - scene_eye[2];
    // Squared distances are compared, which saves the root; the scale is therefore squared too.
    float d2 = (dx * dx + dy * dy + dz * dz) * (model_lod_scale * model_lod_scale);
    mesh* chosen = model;
    for (mesh* variant = model->next_lod; variant; variant = variant->next_lod) {
        // With variants at 8 and 64, scale 1 and bias 0, a distance of 20 takes the first (64 <=
        // 400) and stops at the second (4096 > 400). A bias at or above a variant's distance makes
        // it eligible from anywhere; the test for k > 0 keeps the square of a negative k from
        // ending the search.
        float k = variant->lod_distance - model_lod_bias;
        if (k > 0.0f && k * k > d2)
            break;
        chosen = variant;
    }
    return chosen;
}

void draw_skinned_model(mesh* model, const float*, const float* position, const float*,
    const float* centres, const float* translations, const float* rotations, int count)
{
    mesh* chosen = select_model_lod(model, position);
    set_bone_uniforms(count, centres, translations, rotations);
    for (mesh* piece = chosen; piece; piece = piece->next_piece) {
        // Reflective pieces come last in a model; the environment pass draws them.
        if (piece->shininess == env_shininess)
            break;
        int self_lit = piece->shininess == self_lit_shininess;
        if (self_lit) {
            set_self_lit_material(piece);
        } else {
            // Shininess 0 becomes 0.125, 40 stays 40 and 200 becomes 128.
            float s = piece->shininess;
            glMaterialfv(GL_FRONT, GL_SPECULAR, piece->colour);
            glMaterialf(GL_FRONT, GL_SHININESS,
                s <= least_shininess     ? least_shininess
                    : s < most_shininess ? s
                                         : most_shininess);
        }
        if (piece->bone_count >= 1)
            skin_mesh_cpu(piece, centres, translations, rotations, count);
        draw_piece_geometry(piece);
        // The lights may be put back only after the piece is drawn, and must be before the next
        // piece needs them.
        if (self_lit)
            restore_track_lighting();
    }
}

void draw_skinned_model_env(mesh* model, const float* eye, const float* position,
    const float* orientation, const float* centres, const float* translations,
    const float* rotations, int count)
{
    mesh* chosen = select_model_lod(model, position);
    set_bone_uniforms(count, centres, translations, rotations);
    for (mesh* piece = chosen; piece; piece = piece->next_piece) {
        // Skips rather than stops, so this pass does not depend on where the reflective pieces
        // stand in the chain.
        if (piece->shininess != env_shininess)
            continue;
        if (!shaders_on)
            compute_env_uvs(piece, eye, position, orientation);
        // The fourth colour value acts as the strength of the reflection: (1, 0.5, 0) at 0.5 is
        // drawn as (0.5, 0.25, 0) with alpha 1.
        const float* c = piece->colour;
        glColor4f(c[3] * c[0], c[3] * c[1], c[3] * c[2], 1.0f);
        if (piece->bone_count >= 1)
            skin_mesh_cpu(piece, centres, translations, rotations, count);
        draw_piece_geometry(piece);
    }
}

// The null bone arrays are never read by the CPU skinning: count 0 differs from the bone count of
// any boned piece, so skin_mesh_cpu returns at once and the piece keeps the pose its entries
// already hold.
void draw_model(mesh* model, const float* eye, const float* position, const float* orientation)
{
    draw_skinned_model(model, eye, position, orientation, nullptr, nullptr, nullptr, 0);
}

void draw_model_env(mesh* model, const float* eye, const float* position, const float* orientation)
{
    draw_skinned_model_env(model, eye, position, orientation, nullptr, nullptr, nullptr, 0);
}

int model_has_env_pieces(const mesh* model) { return active_reflections && model->has_env; }

// The position, normal and tangent arrays hold 2n entries: the posed copy in 0..n-1 and the
// untouched bind pose in n..2n-1. Starting from the bind pose each time keeps successive poses
// from adding up. Weights and indices have four slots for each of the n vertices.
void skin_mesh_cpu(
    mesh* piece, const float* centres, const float* translations, const float* rotations, int count)
{
    if (shaders_on || count != piece->bone_count)
        return;
    int n = piece->vertex_count;
    for (int i = 0; i < n; i++) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 0.0f};
        float tangent[3] = {0.0f, 0.0f, 0.0f};
        const float* bind_position = piece->positions + 3 * (n + i);
        const float* bind_normal = piece->normals + 3 * (n + i);
        const float* bind_tangent = piece->tangents + 3 * (n + i);
        for (int k = 0; k < 4; k++) {
            float w = piece->bone_weights[4 * i + k];
            // Unused slots are skipped before their bone index is read; the others must name a
            // bone below count.
            if (w <= 0.0f)
                continue;
            int b = piece->bone_indices[4 * i + k];
            const float* m = rotations + 9 * b;
            const float* centre = centres + 3 * b;
            const float* translation = translations + 3 * b;
            // The translation is where the bone's centre ends up, not a shift added to it. Without
            // rotation, a vertex at z 12 on a centre at z 10 with translation z 15 lands at 17.
            // The weights are not rescaled, so they should sum to 1 or the vertex is drawn towards
            // the origin.
            float d[3] = {bind_position[0] - centre[0], bind_position[1] - centre[1],
                bind_position[2] - centre[2]};
            float turned[3];
            rotate(m, d, turned);
            for (int c = 0; c < 3; c++)
                position[c] += w * (turned[c] + translation[c]);
            rotate(m, bind_normal, turned);
            for (int c = 0; c < 3; c++)
                normal[c] += w * turned[c];
            rotate(m, bind_tangent, turned);
            for (int c = 0; c < 3; c++)
                tangent[c] += w * turned[c];
        }
        // Blending shortens directions: two bones at half weight turned 90 degrees apart can leave
        // a length of about 0.71.
        normalise(normal);
        normalise(tangent);
        for (int c = 0; c < 3; c++) {
            piece->positions[3 * i + c] = position[c];
            piece->normals[3 * i + c] = normal[c];
            piece->tangents[3 * i + c] = tangent[c];
        }
    }
}

// Reflects the eye ray at each vertex in model coordinates, so normals need no turning, and
// rotates just the result into world space. The map is a disc seen along the y axis: straight up
// falls on the centre (0.5, 0.5), the horizon on radius 0.25 and straight down on the rim at 0.5.
// A reflection along +x has acos(0) / two_pi = 0.25 and lands on (0.75, 0.5).
void compute_env_uvs(mesh* piece, const float* eye, const float* position, const float* orientation)
{
    const float* o = orientation;
    float view[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
    // The model's offset from the eye in model coordinates: orientation transposed x view.
    float local_view[3] = {o[0] * view[0] + o[3] * view[1] + o[6] * view[2],
        o[1] * view[0] + o[4] * view[1] + o[7] * view[2],
        o[2] * view[0] + o[5] * view[1] + o[8] * view[2]};
    for (int i = 0; i < piece->vertex_count; i++) {
        const float* p = piece->positions + 3 * i;
        const float* n = piece->normals + 3 * i;
        float u[3] = {p[0] + local_view[0], p[1] + local_view[1], p[2] + local_view[2]};
        float un = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
        // This mirror formula holds only for normals of unit length.
        float r[3] = {u[0] - 2.0f * un * n[0], u[1] - 2.0f * un * n[1], u[2] - 2.0f * un * n[2]};
        float w[3] = {o[0] * r[0] + o[1] * r[1] + o[2] * r[2],
            o[3] * r[0] + o[4] * r[1] + o[5] * r[2], o[6] * r[0] + o[7] * r[1] + o[8] * r[2]};
        float* uv = piece->uvs + 2 * i;
        float length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // A vertex exactly at the eye has no direction; the negated test catches NaN as well.
        if (!(length > 0.0f)) {
            uv[0] = 0.5f;
            uv[1] = 0.5f;
            continue;
        }
        for (float& c : w)
            c /= length;
        // Rounding can push y slightly past 1, where acos returns NaN.
        float y = w[1] < -1.0f ? -1.0f : w[1] > 1.0f ? 1.0f : w[1];
        float radius = std::acos(y) / two_pi;
        float horizontal = std::sqrt(w[0] * w[0] + w[2] * w[2]);
        // Straight up or down has no direction round the map; take +x, the limit along it.
        float dx = horizontal > 0.0f ? w[0] / horizontal : 1.0f;
        float dz = horizontal > 0.0f ? w[2] / horizontal : 0.0f;
        uv[0] = 0.5f + radius * dx;
        uv[1] = 0.5f + radius * dz;
    }
}

void draw_mesh_arrays(const mesh* piece)
{
    glVertexPointer(3, GL_FLOAT, 0, piece->positions);
    // Applies to the client texture unit selected at the moment, so unit 0 must be active on
    // entry.
    glTexCoordPointer(2, GL_FLOAT, 0, piece->uvs);
    glNormalPointer(GL_FLOAT, 0, piece->normals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    int extras = shaders_on;
    if (extras) {
        // Tangents travel on unit 1, weights on unit 2 and bone indices on unit 3.
        // draw_mesh_immediate uses the same units, so a change has to be made in both.
        enable_texture_array(GL_TEXTURE1_ARB, 3, GL_FLOAT, piece->tangents);
        if (piece->bone_weights) {
            enable_texture_array(GL_TEXTURE2_ARB, 4, GL_FLOAT, piece->bone_weights);
            enable_texture_array(GL_TEXTURE3_ARB, 4, GL_INT, piece->bone_indices);
        }
    }
    glDrawElements(GL_TRIANGLES, 3 * piece->triangle_count, GL_UNSIGNED_INT, piece->triangles);
    if (extras) {
        if (piece->bone_weights) {
            disable_texture_array(GL_TEXTURE3_ARB);
            disable_texture_array(GL_TEXTURE2_ARB);
        }
        disable_texture_array(GL_TEXTURE1_ARB);
        // Without this the next texture coordinate pointer, and the disabling below, would go to
        // unit 1.
        gl_ext.client_active_texture(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void draw_mesh_immediate(const mesh* piece)
{
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3 * piece->triangle_count; i++) {
        int v = piece->triangles[i];
        // glVertex3fv emits the vertex with the attributes current at that moment, so all of them
        // have to be set before it.
        if (shaders_on) {
            gl_ext.multi_tex_coord_3fv(GL_TEXTURE1_ARB, piece->tangents + 3 * v);
            if (piece->bone_weights) {
                gl_ext.multi_tex_coord_4fv(GL_TEXTURE2_ARB, piece->bone_weights + 4 * v);
                gl_ext.multi_tex_coord_4iv(GL_TEXTURE3_ARB, piece->bone_indices + 4 * v);
            }
        }
        glNormal3fv(piece->normals + 3 * v);
        glTexCoord2fv(piece->uvs + 2 * v);
        glVertex3fv(piece->positions + 3 * v);
    }
    glEnd();
}

void draw_mesh_wireframe(const mesh* piece)
{
    for (int i = 0; i < piece->triangle_count; i++) {
        // A line loop closes once per begin and end, hence a pair for each triangle. An edge
        // shared by two triangles is drawn twice, and the drawing counters are not touched.
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; k++)
            glVertex3fv(piece->positions + 3 * piece->triangles[3 * i + k]);
        glEnd();
    }
}
