// The mesh2 writer.
#include "resources/mesh_pov.h"

#include "resources/mesh.h"
#include "resources/stream.h"

namespace {

// Writes one piece as a mesh2 text object: positions, normals, texture coordinates, then
// triangles. Each block opens with its entry count, and separator puts a comma after every entry
// but the last. Pieces and variants linked behind the given one are not followed.
const char* separator(int index, int count) { return index + 1 < count ? "," : ""; }

void write_vectors(stream* out, const char* block, const float* values, int count)
{
    stream_printf(out, "\t%s {\n", block);
    stream_printf(out, "\t\t%d\n", count);
    for (int i = 0; i < count; i++)
        stream_printf(out, "\t\t<%f,%f,%f>%s\n", values[3 * i], values[3 * i + 1],
            values[3 * i + 2], separator(i, count));
    stream_printf(out, "\t}\n");
}

} // namespace

void write_mesh_pov(const mesh* piece, stream* out)
{
    // With bones the arrays hold 2n entries; stopping at n writes the posed half, which is also
    // the range the triangle indices refer to.
    int n = piece->vertex_count;
    stream_printf(out, "mesh2 {\n");
    write_vectors(out, "vertex_vectors", piece->positions, n);
    write_vectors(out, "normal_vectors", piece->normals, n);
    stream_printf(out, "\tuv_vectors {\n");
    stream_printf(out, "\t\t%d\n", n);
    for (int i = 0; i < n; i++)
        stream_printf(
            out, "\t\t<%f,%f>%s\n", piece->uvs[2 * i], piece->uvs[2 * i + 1], separator(i, n));
    stream_printf(out, "\t}\n");
    int t = piece->triangle_count;
    stream_printf(out, "\tface_indices {\n");
    stream_printf(out, "\t\t%d\n", t);
    for (int i = 0; i < t; i++)
        stream_printf(out, "\t\t<%d,%d,%d>%s\n", piece->triangles[3 * i],
            piece->triangles[3 * i + 1], piece->triangles[3 * i + 2], separator(i, t));
    stream_printf(out, "\t}\n");
    stream_printf(out, "}\n");
}
