// PNG reading and writing through the stream layer, so PNG files may be @ names, archive members,
// gzip-compressed or enciphered. Textures arrive as 8-bit RGB or RGBA mip chains, terrain heights
// as one level of 16-bit grey; screenshots and saved heights are written here.
#pragma once
#include <cstddef>
#include <cstdint>

#include <png.h>

struct stream;
struct whole_file;

// Each returns 1 on success, 0 on failure. Blocks and texts handed out are the caller's to free.

// pixels: a chain of channels (3 or 4) bytes a pixel with every level filled; text: the image
// text (text chunks before and after the image data, then the ".info" side file), null when none.
int read_png(
    const char* name, unsigned char** pixels, int* width, int* height, int* channels, char** text);
// Samples in the machine's byte order, rows top first; 8-bit files widen to v x 257.
int read_png_grey16(const char* name, uint16_t** samples, int* width, int* height);
// Writers save whole or not at all (resources/whole_file.h).
int write_png_grey16(const char* name, const uint16_t* samples, int width, int height);
// The same into a save already begun, for a save of several files; a failure clears ok.
void write_png_grey16_into(whole_file* file, const uint16_t* samples, int width, int height);
// The first row of pixels is the bottom of the picture, as GL reads back a frame.
int write_png_rgb(const char* name, const unsigned char* pixels, int width, int height);
// The same picture into a save's temporary; a failure clears ok with its reason.
void write_png_rgb_into(whole_file* file, const unsigned char* pixels, int width, int height);

// Whichever PPM or "Q6"/"Q7" image the open stream holds, as an RGB chain.
int read_image_stream(stream* in, unsigned char** pixels, int* width, int* height);
// Any PNG or "Q6"/"Q7" file as an RGBA chain with every level filled.
int load_rgba_image(const char* name, unsigned char** pixels, int* width, int* height);

// libpng's byte source and sink: the io pointer is the stream. A short read or write is a
// libpng error.
void png_read_callback(png_structp png, png_bytep data, size_t length);
void png_write_callback(png_structp png, png_bytep data, size_t length);
void png_flush_callback(png_structp png);
