// Model drawing arithmetic without GL: the variant chosen by distance, CPU skinning, and the
// environment-map coordinates.
#include "resources/model_draw.h"

#include "resources/mesh.h"
#include "resources/start_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A piece of n vertices held in vectors; boned pieces have both halves.
struct test_piece {
    mesh record = {};
    std::vector<float> positions, normals, tangents, uvs, weights;
    std::vector<int> indices, triangles;

    test_piece(int n, int bones)
    {
        size_t entries = size_t(bones > 0 ? 2 * n : n) * 3;
        positions.assign(entries, 0.0f);
        normals.assign(entries, 0.0f);
        tangents.assign(entries, 0.0f);
        uvs.assign(size_t(n) * 2, 0.0f);
        record.vertex_count = n;
        record.bone_count = bones;
        if (bones > 0) {
            weights.assign(size_t(n) * 4, 0.0f);
            indices.assign(size_t(n) * 4, 0);
        }
    }
    // The record, pointing at the vectors as they are now.
    mesh* get()
    {
        record.positions = positions.data();
        record.normals = normals.data();
        record.tangents = tangents.data();
        record.uvs = uvs.data();
        record.bone_weights = weights.empty() ? nullptr : weights.data();
        record.bone_indices = indices.empty() ? nullptr : indices.data();
        return &record;
    }
    void set_bind(int i, std::vector<float> p, std::vector<float> n, std::vector<float> t)
    {
        int count = record.vertex_count;
        for (int k = 0; k < 3; k++) {
            positions[3 * (count + i) + k] = p[k];
            normals[3 * (count + i) + k] = n[k];
            tangents[3 * (count + i) + k] = t[k];
        }
    }
};

} // namespace

TEST(select_model_lod, takes_the_farthest_variant_within_the_scaled_distance)
{
    mesh base = {};
    mesh near_variant = {};
    mesh far_variant = {};
    near_variant.lod_distance = 2.0f;
    far_variant.lod_distance = 8.0f;
    base.next_lod = &near_variant;
    near_variant.next_lod = &far_variant;
    scene_eye[0] = scene_eye[1] = scene_eye[2] = 0.0f;
    struct Case {
        float distance, scale, bias;
        const mesh* expected;
    };
    const Case cases[] = {
        {0.0f, 1, 0, &base},
        {1.99f, 1, 0, &base},
        {2.0f, 1, 0, &near_variant},
        {7.9f, 1, 0, &near_variant},
        {8.0f, 1, 0, &far_variant},
        {100.0f, 1, 0, &far_variant},
        {0.0f, 1, 4, &near_variant},
        {3.9f, 1, 4, &near_variant},
        {4.0f, 1, 4, &far_variant},
        {1.0f, 2, 0, &near_variant},
        {4.0f, 2, 0, &far_variant},
        {3.9f, 0.5f, 0, &base},
    };
    for (const Case& c : cases) {
        model_lod_scale = c.scale;
        model_lod_bias = c.bias;
        float position[3] = {0.0f, c.distance, 0.0f};
        EXPECT_EQ(select_model_lod(&base, position), c.expected)
            << "distance " << c.distance << " scale " << c.scale << " bias " << c.bias;
    }
    model_lod_scale = 1.0f;
    model_lod_bias = 0.0f;
}

TEST(skin_mesh_cpu, poses_vertices_by_their_weighted_bones)
{
    test_piece piece(2, 2);
    piece.set_bind(0, {2, 0, 0}, {1, 0, 0}, {0, 1, 0});
    piece.set_bind(1, {2, 0, 0}, {1, 0, 0}, {0, 1, 0});
    piece.weights = {1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
    piece.indices = {1, 0, 0, 0, 0, 1, 0, 0};
    // Bone 0 stays; bone 1 turns a quarter round z about (1, 0, 0) and moves up by 10.
    const float centres[6] = {0, 0, 0, 1, 0, 0};
    const float translations[6] = {0, 0, 0, 1, 10, 0};
    const float rotations[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    skin_mesh_cpu(piece.get(), centres, translations, rotations, 2);
    EXPECT_NEAR(piece.positions[0], 1.0f, 1e-6);
    EXPECT_NEAR(piece.positions[1], 11.0f, 1e-6);
    EXPECT_NEAR(piece.normals[1], 1.0f, 1e-6);
    EXPECT_NEAR(piece.tangents[0], -1.0f, 1e-6);
    // Halfway between the two bones; normals come back to unit length.
    EXPECT_NEAR(piece.positions[3], 1.5f, 1e-6);
    EXPECT_NEAR(piece.positions[4], 5.5f, 1e-6);
    EXPECT_NEAR(piece.normals[3], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(piece.normals[4], std::sqrt(0.5f), 1e-6);

    // A bone count other than the piece's leaves the last pose alone.
    std::vector<float> before = piece.positions;
    skin_mesh_cpu(piece.get(), centres, translations, rotations, 1);
    EXPECT_EQ(piece.positions, before);
}

TEST(compute_env_uvs, maps_reflections_up_to_the_centre_and_down_to_the_rim)
{
    test_piece piece(4, 0);
    // Vertex 0 lies below the eye and faces up: the ray bounces straight up.
    // Vertex 1 lies below the eye with its normal sideways: the ray goes on straight down.
    // Vertex 2: a grazing ray along +x passes a normal along +z unchanged.
    // Vertex 3 sits at the eye with no ray at all.
    const float eye[3] = {0, 0, 0};
    const float position[3] = {0, 0, 0};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    piece.positions = {0, -5, 0, 0, -5, 0, 5, 0, 0, 0, 0, 0};
    piece.normals = {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
    compute_env_uvs(piece.get(), eye, position, identity);
    EXPECT_NEAR(piece.uvs[0], 0.5f, 1e-6);
    EXPECT_NEAR(piece.uvs[1], 0.5f, 1e-6);
    EXPECT_NEAR(piece.uvs[2], 1.0f, 1e-6);
    EXPECT_NEAR(piece.uvs[3], 0.5f, 1e-6);
    EXPECT_NEAR(piece.uvs[4], 0.75f, 1e-6);
    EXPECT_NEAR(piece.uvs[5], 0.5f, 1e-6);
    EXPECT_NEAR(piece.uvs[6], 0.5f, 1e-6);
    EXPECT_NEAR(piece.uvs[7], 0.5f, 1e-6);
    for (float uv : piece.uvs)
        EXPECT_TRUE(std::isfinite(uv));
}

TEST(compute_env_uvs, turns_the_view_into_model_coordinates)
{
    test_piece piece(1, 0);
    piece.positions = {0, 0, 0};
    piece.normals = {0, 0, 1};
    // The model is turned a quarter round y and seen from +x in the world: in model coordinates
    // the ray meets the normal head on and bounces back towards the eye, +x in the world.
    const float eye[3] = {10, 0, 0};
    const float position[3] = {0, 0, 0};
    const float quarter_round_y[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    compute_env_uvs(piece.get(), eye, position, quarter_round_y);
    EXPECT_NEAR(piece.uvs[0], 0.75f, 1e-6);
    EXPECT_NEAR(piece.uvs[1], 0.5f, 1e-6);
}

TEST(model_has_env_pieces, only_while_reflections_are_on)
{
    mesh model = {};
    model.has_env = 1;
    active_reflections = 1;
    EXPECT_EQ(model_has_env_pieces(&model), 1);
    active_reflections = 0;
    EXPECT_EQ(model_has_env_pieces(&model), 0);
    active_reflections = 1;
    model.has_env = 0;
    EXPECT_EQ(model_has_env_pieces(&model), 0);
}
