// Reading ".qm" model files: both versions and the legacy form, bone weights cut to four and
// normalised, texture coordinates, tangents, and files that are refused.
#include "resources/mesh.h"

#include "resources/console.h"
#include "support/data_folders_fixture.h"
#include "support/texture_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One vertex line: position, normal, u, v, then the weights.
std::string vertex(float x, float y, float z, float u, float v, const std::string& weights = "")
{
    char line[256];
    // The normal is fixed at +z. %g keeps six significant digits, enough for the small values used
    // here; the overflowing number in the refusal test has to be written as text.
    snprintf(line, sizeof line, "%g %g %g 0 0 1 %g %g %s\n", x, y, z, u, v, weights.c_str());
    return line;
}

// A triangle piece with shininess, colour and alpha.
std::string triangle_piece(float shininess, float alpha, const std::string& weights = "")
{
    char header[128];
    // Alpha stands between shininess and the colour 0.25, 0.5, 0.75. The three corners use their x
    // and y as u and v, so texture directions can be compared with edges.
    snprintf(header, sizeof header, "%g %g 0.25 0.5 0.75 3 1\n", shininess, alpha);
    return header + vertex(0, 0, 0, 0, 0, weights) + vertex(1, 0, 0, 1, 0, weights) +
        vertex(0, 1, 0, 0, 1, weights) + "0 1 2\n";
}

class model_file_test : public testing::Test {
  protected:
    void SetUp() override { folders = use_test_folders(); }
    mesh* read(const std::string& text)
    {
        // Reads straight from the file without the model cache, so a rewritten test.qm gives a new
        // mesh. The caller frees it.
        write_test_file(folders.data + "m/test.qm", text);
        return read_model_file("@m/test.qm");
    }

    test_folders folders;
};

float length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

TEST_F(model_file_test, version_1_pieces_with_materials)
{
    mesh* model = read("QM1\n" + triangle_piece(64, 0.5f) + triangle_piece(-1, 0.5f));
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(get_mesh_name(model), "@m/test.qm");
    EXPECT_EQ(model->vertex_count, 3);
    EXPECT_EQ(model->triangle_count, 1);
    EXPECT_EQ(model->bone_count, 0);
    EXPECT_EQ(model->bone_weights, nullptr);
    EXPECT_FLOAT_EQ(model->shininess, 64);
    EXPECT_FLOAT_EQ(model->colour[0], 0.25f);
    EXPECT_FLOAT_EQ(model->colour[2], 0.75f);
    EXPECT_FLOAT_EQ(model->colour[3], 1.0f) << "alpha counts only below shininess 0";
    // The first piece has shininess 64 and does not reflect itself; its flag is set by the second.
    // A caller can therefore ask the head of the list without walking it.
    EXPECT_EQ(model->has_env, 1) << "the first piece tells whether any piece reflects";
    EXPECT_EQ(model->display_list, 0u);
    mesh* second = model->next_piece;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->has_env, 1);
    EXPECT_FLOAT_EQ(second->colour[3], 0.5f);
    EXPECT_EQ(second->next_piece, nullptr);
    EXPECT_FLOAT_EQ(model->uvs[5], 0.0f) << "v = 1 in the file is stored as 0";
    EXPECT_FLOAT_EQ(model->uvs[1], 1.0f);
    free_model(model);
}

TEST_F(model_file_test, texture_v_is_flipped)
{
    mesh* model = read("QM1\n1 1 1 1 1 3 1\n" + vertex(0, 0, 0, 0.5f, 0.25f) +
        vertex(1, 0, 0, 0, 0) + vertex(0, 1, 0, 0, 0) + "0 1 2\n");
    ASSERT_NE(model, nullptr);
    // A v of 0.25 becomes 1 - 0.25 = 0.75 while u stays. The value is off the middle on purpose:
    // 0.5 would look the same flipped or not.
    EXPECT_FLOAT_EQ(model->uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(model->uvs[1], 0.75f);
    free_model(model);
}

TEST_F(model_file_test, bone_weights_cut_to_four_and_normalised)
{
    struct Case {
        const char* weights;
        float expected[4];
        int bones[4];
        int warns;
    };
    // Weights of zero or below are dropped and the rest divided by their sum: "0 2 0 2 0" leaves
    // bones 1 and 3 with 2/4 each. With nothing left, bone 0 fills four slots with a quarter each.
    // With five influences the last, 0.5, takes the slot of the smallest, 0.1, so bone 4 comes
    // first and the sum is 1.4.
    const Case cases[] = {
        {"0.5 0.5 0 0 0", {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, 0},
        {"0 2 0 2 0", {0.5f, 0.5f, 0, 0}, {1, 3, 0, 0}, 0},
        {"0 0 0 0 0", {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}, 0},
        {"0 -1 0 0 0", {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}, 0},
        {"0.1 0.2 0.3 0.4 0.5", {0.5f / 1.4f, 0.2f / 1.4f, 0.3f / 1.4f, 0.4f / 1.4f}, {4, 1, 2, 3},
            1},
    };
    for (const Case& c : cases) {
        // Puts a known line last in the console, so that a warning from the case before cannot be
        // taken for one from this case.
        console_print("-");
        mesh* model = read("QM2\n5 rig\n" + triangle_piece(8, 1, c.weights));
        ASSERT_NE(model, nullptr) << c.weights;
        EXPECT_EQ(model->bone_count, 5);
        for (int vertex_index = 0; vertex_index < 3; vertex_index++) {
            for (int k = 0; k < 4; k++) {
                EXPECT_NEAR(model->bone_weights[4 * vertex_index + k], c.expected[k], 1e-6)
                    << c.weights;
                EXPECT_EQ(model->bone_indices[4 * vertex_index + k], c.bones[k]) << c.weights;
            }
        }
        // The bind pose is kept behind the posed copy.
        EXPECT_FLOAT_EQ(model->positions[3 * 3 + 3], 1.0f);
        // Index 9 is the first float of the second half: three posed vertices of three floats come
        // before it.
        EXPECT_FLOAT_EQ(model->tangents[3 * 3], model->tangents[0]);
        EXPECT_EQ(last_console_line(),
            c.warns ? "Warning: vertex with more than 4 bone influences in '@m/test.qm'" : "-")
            << c.weights;
        free_model(model);
    }
}

TEST_F(model_file_test, legacy_model_is_one_white_piece)
{
    // Without a "QM" line the text starts with the vertex and triangle counts. White space before
    // them must not change how the form is recognised.
    for (const char* start : {"", " \n"}) {
        mesh* model = read(std::string(start) + "3 1\n" + vertex(0, 0, 0, 0, 0) +
            vertex(1, 0, 0, 1, 0) + vertex(0, 1, 0, 0, 1) + "0 1 2\n");
        ASSERT_NE(model, nullptr) << "'" << start << "'";
        EXPECT_FLOAT_EQ(model->shininess, 32);
        EXPECT_FLOAT_EQ(model->colour[0], 1);
        EXPECT_FLOAT_EQ(model->colour[3], 1);
        EXPECT_EQ(model->next_piece, nullptr);
        free_model(model);
    }
}

TEST_F(model_file_test, refuses_bad_versions_counts_and_indices)
{
    struct Case {
        const char* what;
        std::string text;
    };
    std::string good = triangle_piece(8, 1);
    // With three vertices, 3 is the first index out of range. A bad index in a later piece refuses
    // the whole model, unlike a later piece that is merely cut short, which ends the list. The
    // text 1e999 is too large for a float and reads as infinity.
    const Case cases[] = {
        {"empty", ""},
        {"version 3", "QM3\n" + good},
        {"version 2 without its bone line", "QM2\n"},
        {"too many bones", "QM2\n11 rig\n" + good},
        {"negative bones", "QM2\n-1 rig\n" + good},
        {"no piece", "QM1\n"},
        {"index past the vertices",
            "QM1\n1 1 1 1 1 3 1\n" + vertex(0, 0, 0, 0, 0) + vertex(1, 0, 0, 0, 0) +
                vertex(0, 1, 0, 0, 0) + "0 1 3\n"},
        {"negative index in a later piece",
            "QM1\n" + good + "1 1 1 1 1 3 1\n" + vertex(0, 0, 0, 0, 0) + vertex(1, 0, 0, 0, 0) +
                vertex(0, 1, 0, 0, 0) + "0 -1 2\n"},
        {"negative vertex count", "QM1\n1 1 1 1 1 -3 1\n"},
        {"huge triangle count", "QM1\n1 1 1 1 1 3 100000000\n"},
        {"legacy index past the vertices",
            "3 1\n" + vertex(0, 0, 0, 0, 0) + vertex(1, 0, 0, 0, 0) + vertex(0, 1, 0, 0, 0) +
                "0 1 9\n"},
        {"infinite position",
            "QM1\n1 1 1 1 1 3 1\n1e999 0 0 0 0 1 0 0\n" + vertex(1, 0, 0, 0, 0) +
                vertex(0, 1, 0, 0, 0) + "0 1 2\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.text), nullptr) << c.what;
    EXPECT_EQ(read_model_file("@m/none.qm"), nullptr);
}

TEST_F(model_file_test, truncated_later_piece_ends_the_model)
{
    // The second piece promises three vertices and stops inside the first. The complete piece
    // before it is kept.
    mesh* model = read("QM1\n" + triangle_piece(8, 1) + "8 1 1 1 1 3 1\n0 0 0");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->next_piece, nullptr);
    free_model(model);
}

TEST_F(model_file_test, tangents_follow_the_texture_u_direction)
{
    // u grows along x; with v stored flipped the tangent comes out along -x for this winding.
    mesh* model = read("QM1\n" + triangle_piece(8, 1));
    ASSERT_NE(model, nullptr);
    for (int i = 0; i < 3; i++) {
        // Stored v falls from 1 to 0 along the second edge, so dv2 * e1 - dv1 * e2 is -1 * (1, 0,
        // 0). Dividing by the determinant, also -1, would turn the tangent round to +x.
        EXPECT_NEAR(model->tangents[3 * i], -1.0f, 1e-6);
        EXPECT_NEAR(length(model->tangents + 3 * i), 1.0f, 1e-6);
    }
    free_model(model);
}

TEST_F(model_file_test, triangle_without_texture_extent_takes_its_longer_edge)
{
    // All three texture coordinates equal: the tangent runs along the longer edge, e2 here.
    mesh* model = read("QM1\n1 1 1 1 1 3 1\n" + vertex(0, 0, 0, 0.5f, 0.5f) +
        vertex(1, 0, 0, 0.5f, 0.5f) + vertex(0, 2, 0, 0.5f, 0.5f) + "0 1 2\n");
    ASSERT_NE(model, nullptr);
    for (int i = 0; i < 3; i++) {
        // The edges from vertex 0 are 1 long in x and 2 long in y, so the unit tangent is +y.
        EXPECT_NEAR(model->tangents[3 * i], 0.0f, 1e-6);
        EXPECT_NEAR(model->tangents[3 * i + 1], 1.0f, 1e-6);
    }
    free_model(model);

    // Beside a triangle with a real tangent it hardly counts.
    model = read("QM1\n1 1 1 1 1 4 2\n" + vertex(0, 0, 0, 0, 0) + vertex(1, 0, 0, 1, 0) +
        vertex(0, 1, 0, 0, 1) + vertex(0, 0, 1, 0, 0) + "0 1 2\n0 2 3\n");
    ASSERT_NE(model, nullptr);
    // Vertex 0 belongs to both triangles. The second has u = 0 at its three corners and so no
    // texture area; its share must stay within the tolerance of 1e-5.
    EXPECT_NEAR(model->tangents[0], -1.0f, 1e-5);
    free_model(model);
}
