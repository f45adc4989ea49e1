// Turning mip chains into GL textures: wrapping, filters, optional compression, a border colour
// from the picture's edges, power-of-two resampling and dropping of top levels. The texture
// manager, the terrain, ground textures and fonts create their textures here.
#pragma once
#include <cstdint>

// Texture flags.
constexpr int texture_repeat_s = 1;
constexpr int texture_repeat_t = 2;
constexpr int texture_compressed = 4; // honoured from GL major version 2 on
constexpr int texture_single_level = 8;

// Bytes of texture storage uploaded for the textures of the current level.
extern int64_t texture_memory;

// pixels: a mip chain of 3 or 4 channels. Returns the new GL name (0 without a GL context) and
// leaves no texture bound.
unsigned int create_texture_from_mips(
    const unsigned char* pixels, int width, int height, int channels, int flags);
unsigned int create_texture(const unsigned char* pixels, int width, int height, int channels);
unsigned int create_texture_single_level(
    const unsigned char* pixels, int width, int height, int channels);
// Any size: resampled up to powers of two, then up to skip top levels dropped while both sides
// exceed 128. The caller's block is left alone.
unsigned int create_texture_pow2(
    const unsigned char* pixels, int width, int height, int channels, int skip, int flags);
// The same size rules for an image kept in memory. Returns the block to use from now on: the
// caller's own, or a new one after freeing the caller's. width and height are updated.
unsigned char* resample_image_pow2(
    unsigned char* pixels, int* width, int* height, int channels, int skip);
