// Image writers of the game-data program: the formats the game reads but never writes itself.
// Paths are real paths (parents are created); rows are top first. Each returns 1 when written.
#pragma once

// RGB (3 channels) or RGBA (4) PNG; each text, when not null, goes into one "Comment" text chunk,
// the first before the image data and the second after it.
int write_tool_png(const char* path, const unsigned char* pixels, int width, int height,
    int channels, const char* text_before, const char* text_after);
// Raw "P5" grey map and raw "P6" RGB picture, maxval 255.
int write_tool_pgm(const char* path, const unsigned char* grey, int width, int height);
int write_tool_ppm(const char* path, const unsigned char* rgb, int width, int height);
// Delta-coded "Q6" (3 channels) or "Q7" (4 channels).
int write_tool_delta_image(
    const char* path, const unsigned char* pixels, int width, int height, int channels);
