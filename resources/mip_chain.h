// The one in-memory layout of RGB and RGBA images: the full picture followed without gaps by all
// its smaller levels down to 1 x 1. Readers, textures, fonts and ground textures build and
// upload these chains.
#pragma once
#include <cstddef>

// Sides beyond this come only from damaged or hostile files; refusing them keeps every chain
// size far from overflow.
constexpr int max_image_side = 16384;

// Pixels in a whole chain for a level 0 of width x height, or 0 when a side is below 1 or above
// max_image_side.
size_t mip_chain_pixels(int width, int height);

// Computes the level after the one at pixels (width x height) and writes it right behind it.
// Flags bit 0: alpha takes the largest of the source alphas.
void downsample_mip_level(unsigned char* pixels, int width, int height, int channels, int flags);
// The RGBA case of a level one pixel wide or high; count is the length of the other side.
void halve_rgba_row(unsigned char* pixels, int count, int flags);

// Fill all smaller levels of a chain whose level 0 is in place and whose block is large enough.
void build_mip_chain(unsigned char* pixels, int width, int height, int channels, int flags);
void build_rgb_mip_chain(unsigned char* pixels, int width, int height);
void build_rgba_mip_chain(unsigned char* pixels, int width, int height);
