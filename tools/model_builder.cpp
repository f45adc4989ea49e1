// Geometry helpers and the ".qm" writer of the game-data program.
#include "tools/model_builder.h"

#include "resources/angles.h"
#include "resources/stream.h"

#include <cmath>

namespace {

// Shapes are appended to a piece as vertices plus triangles that index into that piece's own
// vertex list, so a helper notes the vertex count before it adds anything and offsets its indices
// by it. A box is built from plates and a plate from one quad, while tubes and tori lay out grids
// of vertices of their own. Triangles run counter-clockwise seen from outside. The finished
// pieces, gathered in a model, are printed as text by the writer at the end.
int add_vertex(tool_piece* piece, const float p[3], const float n[3], float u, float v,
    const std::vector<float>& weights)
{
    tool_vertex vertex = {{p[0], p[1], p[2]}, {n[0], n[1], n[2]}, {u, v}, weights};
    piece->vertices.push_back(vertex);
    return int(piece->vertices.size()) - 1;
}

// A zero vector is left as it is, which avoids dividing by zero.
void normalise(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; k++)
            v[k] /= length;
}

// Right-handed: x cross y gives z. Swapping the arguments flips the result, and with it the
// winding of tubes and the picture direction of plates.
void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Four corners in order round the face, counter-clockwise seen from outside.
void add_quad(tool_piece* piece, const float corners[4][3], const float normal[3], uv_rect uv,
    const std::vector<float>& weights)
{
    const float us[4] = {uv.u0, uv.u1, uv.u1, uv.u0};
    const float vs[4] = {uv.v0, uv.v0, uv.v1, uv.v1};
    int first = int(piece->vertices.size());
    for (int i = 0; i < 4; i++)
        add_vertex(piece, corners[i], normal, us[i], vs[i], weights);
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the corners' order, so
    // they face the same way.
    piece->triangles.push_back({first, first + 1, first + 2});
    piece->triangles.push_back({first, first + 2, first + 3});
}

} // namespace

tool_piece make_piece(float shininess, float r, float g, float b, float a)
{
    tool_piece piece;
    piece.shininess = shininess;
    piece.colour[0] = r;
    piece.colour[1] = g;
    piece.colour[2] = b;
    piece.colour[3] = a;
    return piece;
}

// Faces share no vertices, since each corner needs a different normal per face: a box adds 24
// vertices and 12 triangles. Each face shows the whole uv rectangle.
void add_box(tool_piece* piece, const float centre[3], const float half[3], uv_rect uv,
    const std::vector<float>& weights)
{
    // Each face is a plate at the box's side, facing out.
    for (int axis = 0; axis < 3; axis++) {
        for (int sign = -1; sign <= 1; sign += 2) {
            float face[3] = {centre[0], centre[1], centre[2]};
            face[axis] = centre[axis] + sign * half[axis];
            // The half sizes go in the order add_plate unpacks them: for axis 1 that is z first,
            // then x.
            const float face_half[2] = {half[(axis + 1) % 3], half[(axis + 2) % 3]};
            add_plate(piece, face, axis, sign, face_half, uv, weights);
        }
    }
}

void add_tube(tool_piece* piece, const float from[3], const float to[3], float radius, int sides,
    uv_rect uv, const std::vector<float>& weights)
{
    float axis[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    normalise(axis);
    float helper[3] = {0.0f, 1.0f, 0.0f};
    // The helper must not be nearly parallel to the axis, or their cross product shrinks towards
    // zero. Within about 26 degrees of vertical, x takes the place of y.
    if (std::fabs(axis[1]) > 0.9f) {
        helper[0] = 1.0f;
        helper[1] = 0.0f;
    }
    float side_a[3];
    float side_b[3];
    cross(axis, helper, side_a);
    normalise(side_a);
    // This is already of unit length, because axis and side_a are perpendicular unit vectors.
    cross(axis, side_a, side_b);
    int first = int(piece->vertices.size());
    // One more step than sides: the last pair repeats the first position but carries u1, so the
    // texture doesn't run backwards across the last facet. With 8 sides this makes 9 pairs, 18
    // vertices.
    for (int i = 0; i <= sides; i++) {
        float angle = 2.0f * pi * float(i) / float(sides);
        float n[3];
        for (int k = 0; k < 3; k++)
            n[k] = std::cos(angle) * side_a[k] + std::sin(angle) * side_b[k];
        float u = uv.u0 + (uv.u1 - uv.u0) * float(i) / float(sides);
        float p0[3];
        float p1[3];
        for (int k = 0; k < 3; k++) {
            p0[k] = from[k] + radius * n[k];
            p1[k] = to[k] + radius * n[k];
        }
        add_vertex(piece, p0, n, u, uv.v0, weights);
        add_vertex(piece, p1, n, u, uv.v1, weights);
    }
    for (int i = 0; i < sides; i++) {
        // Vertices alternate between the two ends: a and a + 2 lie at from, a + 1 and a + 3 at to.
        int a = first + 2 * i;
        piece->triangles.push_back({a, a + 2, a + 3});
        piece->triangles.push_back({a, a + 3, a + 1});
    }
    // End caps as fans round their centres.
    for (int end = 0; end < 2; end++) {
        const float* point = end ? to : from;
        // The caps get vertices of their own because their normals point along the axis, not
        // outwards from it as on the side.
        float n[3] = {end ? axis[0] : -axis[0], end ? axis[1] : -axis[1], end ? axis[2] : -axis[2]};
        int centre =
            add_vertex(piece, point, n, (uv.u0 + uv.u1) * 0.5f, (uv.v0 + uv.v1) * 0.5f, weights);
        for (int i = 0; i <= sides; i++) {
            float angle = 2.0f * pi * float(i) / float(sides);
            float p[3];
            for (int k = 0; k < 3; k++)
                p[k] =
                    point[k] + radius * (std::cos(angle) * side_a[k] + std::sin(angle) * side_b[k]);
            // The rim maps to the ellipse that fills the uv rectangle: angle 0 lands on u1 at half
            // the height.
            add_vertex(piece, p, n, uv.u0 + (uv.u1 - uv.u0) * 0.5f * (1.0f + std::cos(angle)),
                uv.v0 + (uv.v1 - uv.v0) * 0.5f * (1.0f + std::sin(angle)), weights);
        }
        for (int i = 0; i < sides; i++) {
            // Seen from outside, the rim runs the opposite way round at the from end, so its
            // triangles swap their last two indices.
            if (end)
                piece->triangles.push_back({centre, centre + 1 + i, centre + 2 + i});
            else
                piece->triangles.push_back({centre, centre + 2 + i, centre + 1 + i});
        }
    }
}

void add_torus(tool_piece* piece, const float centre[3], float ring_radius, float tube_radius,
    int ring_steps, int tube_steps, uv_rect uv)
{
    int first = int(piece->vertices.size());
    for (int i = 0; i <= ring_steps; i++) {
        float ring = 2.0f * pi * float(i) / float(ring_steps);
        float out[3] = {0.0f, std::cos(ring), std::sin(ring)};
        for (int j = 0; j <= tube_steps; j++) {
            float tube = 2.0f * pi * float(j) / float(tube_steps);
            // Tube angle 0 points away from the ring's centre, so those vertices lie at
            // ring_radius + tube_radius; half a turn on they lie at the difference.
            float n[3] = {std::sin(tube), std::cos(tube) * out[1], std::cos(tube) * out[2]};
            float p[3];
            for (int k = 0; k < 3; k++)
                p[k] = centre[k] + ring_radius * out[k] + tube_radius * n[k];
            add_vertex(piece, p, n, uv.u0 + (uv.u1 - uv.u0) * float(i) / float(ring_steps),
                uv.v0 + (uv.v1 - uv.v0) * float(j) / float(tube_steps), {});
        }
    }
    // Vertices per ring step, counting the repeated seam vertex. With 6 tube steps a row is 7, so
    // i = 2, j = 3 starts at first + 17.
    int row = tube_steps + 1;
    for (int i = 0; i < ring_steps; i++) {
        for (int j = 0; j < tube_steps; j++) {
            int a = first + i * row + j;
            piece->triangles.push_back({a, a + row, a + row + 1});
            piece->triangles.push_back({a, a + row + 1, a + 1});
        }
    }
}

void add_plate(tool_piece* piece, const float centre[3], int normal_axis, int facing,
    const float half[2], uv_rect uv, const std::vector<float>& weights)
{
    float normal[3] = {0.0f, 0.0f, 0.0f};
    normal[normal_axis] = facing < 0 ? -1.0f : 1.0f;
    // Seen from outside, u runs to the right and v up: up is +y, or the front (-z) on a plate
    // that faces up or down.
    float up[3] = {0.0f, 1.0f, 0.0f};
    if (normal_axis == 1) {
        up[1] = 0.0f;
        up[2] = -1.0f;
    }
    float right[3];
    // The order matters: for a plate facing +z, y cross z gives +x as right, and for one facing -z
    // it gives -x, so the picture isn't mirrored.
    cross(up, normal, right);
    float extent[3] = {0.0f, 0.0f, 0.0f};
    extent[(normal_axis + 1) % 3] = half[0];
    extent[(normal_axis + 2) % 3] = half[1];
    float half_right = 0.0f;
    float half_up = 0.0f;
    // right and up each lie along a single axis, so the sums just pick that axis's half size; fabs
    // keeps it positive where right or up points down its axis.
    for (int k = 0; k < 3; k++) {
        half_right += std::fabs(right[k]) * extent[k];
        half_up += std::fabs(up[k]) * extent[k];
    }
    const float steps[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float corners[4][3];
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            corners[i][k] = centre[k] + steps[i][0] * half_right * right[k] +
                steps[i][1] * half_up * up[k];
    add_quad(piece, corners, normal, uv, weights);
}

// A failed print clears ok but doesn't end the loops, so the stream is still closed on the way
// out.
int write_tool_model(const char* path, const tool_model& model)
{
    stream* out = stream_open(path, "wb");
    if (!out)
        return 0;
    int ok = 1;
    if (model.bones > 0)
        ok &= stream_printf(out, "QM2\n%d skeleton\n", model.bones) > 0;
    else
        ok &= stream_printf(out, "QM1\n") > 0;
    for (const tool_piece& piece : model.pieces) {
        // Alpha goes before red, green and blue here, unlike in the colour array.
        ok &= stream_printf(out, "%g %g %g %g %g %d %d\n", piece.shininess, piece.colour[3],
                  piece.colour[0], piece.colour[1], piece.colour[2], int(piece.vertices.size()),
                  int(piece.triangles.size())) > 0;
        for (const tool_vertex& v : piece.vertices) {
            ok &= stream_printf(out, "%.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g", v.position[0],
                      v.position[1], v.position[2], v.normal[0], v.normal[1], v.normal[2], v.uv[0],
                      v.uv[1]) > 0;
            // Each vertex line must hold exactly model.bones weights: a shorter list, such as the
            // empty one from add_torus, is filled up with zeros and a longer one is cut.
            for (int b = 0; b < model.bones; b++)
                ok &=
                    stream_printf(out, " %g", b < int(v.weights.size()) ? v.weights[b] : 0.0f) > 0;
            ok &= stream_printf(out, "\n") > 0;
        }
        for (const auto& t : piece.triangles)
            ok &= stream_printf(out, "%d %d %d\n", t[0], t[1], t[2]) > 0;
    }
    // The flush is checked so that an error in the last buffered output still reaches ok.
    ok &= stream_flush(out) == 0;
    stream_close(out);
    return ok;
}
