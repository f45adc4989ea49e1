// Readers of the non-PNG image files of the game data: PPM ("P6", "P3") for RGB pictures, PGM
// ("P5", "P2") for grey maps and the delta-coded "Q6" (RGB) / "Q7" (RGBA) textures. RGB and RGBA
// results are mip chains; grey maps are one level.
#pragma once
#include "resources/mip_chain.h"

struct stream;

// Why the last reader refused its header (a terminated text).
extern char image_error_text[1024];

// Each reader returns 1 with a new xmalloc block (freed by the caller), 0 on failure; the stream
// stays open. magic is the word the caller already read from the stream.
int read_ppm(const char* magic, stream* in, unsigned char** pixels, int* width, int* height);
int read_pgm(stream* in, unsigned char** pixels, int* width, int* height);
// channels (3 or 4) is the layout wanted, whatever the file holds.
int read_delta_image(
    const char* magic, stream* in, int channels, unsigned char** pixels, int* width, int* height);

// The prediction of channel c of pixel (x, y) from its neighbours in an image of width pixels
// with channels bytes a pixel; the decoder and the data tool's encoder share it.
int predict_delta_sample(const unsigned char* image, int width, int channels, int x, int y, int c);
