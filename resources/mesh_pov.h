// Writing a model piece as a POV-Ray mesh2 block, for the editor's scene export.
#pragma once

struct mesh;
struct stream;

// Writes entries 0..n-1 (the posed copy of a boned piece).
void write_mesh_pov(const mesh* piece, stream* out);
