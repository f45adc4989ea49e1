// Building ".qm" models for the game-data program: pieces of boxes, tubes and tori with texture
// coordinates and bone weights, written in the text form the model loader reads.
#pragma once
#include <array>
#include <vector>

struct tool_vertex {
    float position[3];
    float normal[3];
    float uv[2];                // v as the file holds it (the loader stores 1 - v)
    std::vector<float> weights; // one per bone of the model
};

struct tool_piece {
    float shininess; // -1 reflective (written last), -2 self-lit
    float colour[4]; // r, g, b, a (alpha counts only for shininess below 0)
    std::vector<tool_vertex> vertices;
    std::vector<std::array<int, 3>> triangles;
};

struct tool_model {
    int bones; // 0 writes version 1
    std::vector<tool_piece> pieces;
};

// Where a shape's texture coordinates come from in the model's texture.
struct uv_rect {
    float u0, v0, u1, v1;
};

tool_piece make_piece(float shininess, float r, float g, float b, float a = 1.0f);
// An axis-aligned box; every vertex gets the weights given (empty: none).
void add_box(tool_piece* piece, const float centre[3], const float half[3], uv_rect uv,
    const std::vector<float>& weights = {});
// A closed tube of radius between two points, with sides facets.
void add_tube(tool_piece* piece, const float from[3], const float to[3], float radius, int sides,
    uv_rect uv, const std::vector<float>& weights = {});
// A torus round the x axis at centre: ring radius, tube radius.
void add_torus(tool_piece* piece, const float centre[3], float ring_radius, float tube_radius,
    int ring_steps, int tube_steps, uv_rect uv);
// A flat quad facing along normal_axis (0 x, 1 y, 2 z), the other way when facing is negative;
// half holds its half sizes along the next two axes in turn. Its picture reads upright from
// outside: u to the right, v upwards (towards -z on a quad facing up or down).
void add_plate(tool_piece* piece, const float centre[3], int normal_axis, int facing,
    const float half[2], uv_rect uv, const std::vector<float>& weights = {});

// 1 when the whole file was written.
int write_tool_model(const char* path, const tool_model& model);
