// The POV-Ray mesh2 writer against a golden block that POV-Ray parses.
#include "resources/mesh_pov.h"

#include "resources/mesh.h"
#include "resources/stream.h"
#include "support/data_folders_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the mesh to the path and returns the file's text. The stream is closed before reading, so
// that buffered output has reached the file.
std::string written_block(mesh* piece, const std::string& path)
{
    stream* out = stream_open(path.c_str(), "wb");
    write_mesh_pov(piece, out);
    stream_close(out);
    return read_test_file(path);
}

} // namespace

TEST(write_mesh_pov, writes_a_quad_as_the_golden_block)
{
    test_folders folders = use_test_folders();
    // The header's last two numbers, 4 and 2, match the four vertex records of eight numbers and
    // the two index triples.
    write_test_file(folders.data + "quad.qm",
        "QM1\n16 1 1 1 1 4 2\n"
        "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n"
        "1 1 0 0 0 1 1 1\n0 1 0 0 0 1 0 1\n"
        "0 1 2\n0 2 3\n");
    mesh* quad = read_model_file("@quad.qm");
    ASSERT_NE(quad, nullptr);
    std::string golden =
        read_test_file(std::string(TARNEL_SOURCE_DIR) + "/tests/resources/golden/quad_mesh2.pov");
    // Stops the comparison from passing on two empty texts.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written_block(quad, folders.user + "quad.pov"), golden);
    free_model(quad);
}

TEST(write_mesh_pov, last_entries_of_each_list_have_no_comma)
{
    test_folders folders = use_test_folders();
    write_test_file(folders.data + "tri.qm",
        "QM1\n16 1 1 1 1 3 1\n"
        "0 0 0 0 0 1 0 0\n2 0 0 0 0 1 1 0\n0 2 0 0 0 1 0 1\n0 1 2\n");
    mesh* triangle = read_model_file("@tri.qm");
    ASSERT_NE(triangle, nullptr);
    std::string block = written_block(triangle, folders.user + "tri.pov");
    // Searches for the vertex list only: its count, then three entries, the last followed directly
    // by the closing brace.
    EXPECT_NE(
        block.find("\t\t3\n\t\t<0.000000,0.000000,0.000000>,\n\t\t<2.000000,0.000000,0.000000>,\n"
                   "\t\t<0.000000,2.000000,0.000000>\n\t}\n"),
        std::string::npos);
    // A single face is also the last one, so it has no comma.
    EXPECT_NE(block.find("\tface_indices {\n\t\t1\n\t\t<0,1,2>\n\t}\n}\n"), std::string::npos);
    free_model(triangle);
}
