// Number-plate textures: a text drawn with the number font, tinted between two colours.
#pragma once

// The RGBA mip chain of width x height: colour a where nothing is drawn, b where the glyphs are
// dark, alpha as drawn, and the outermost ring of every level cleared to (255, 255, 255, 0).
// Null when the size is refused. The caller frees it.
unsigned char* make_tinted_chain(
    const char* text, int width, int height, const unsigned char a[3], const unsigned char b[3]);
// A texture of that chain, not cached: clamped and mipmapped. 0 without a GL context.
unsigned int create_tinted_texture(
    const char* text, int width, int height, const unsigned char a[3], const unsigned char b[3]);
