// Image files made in tests for the texture and image caches, and emptying the texture, image
// and model caches so each test starts from nothing.
#pragma once
#include <string>
#include <vector>

// A plain "P3" PPM of width x height RGB pixels (rows top first).
std::string ppm_text(int width, int height, const std::vector<unsigned char>& rgb);
// A "Q6" (3 channels) or "Q7" (4 channels) image, the magic word included.
std::string delta_image(
    int width, int height, int channels, const std::vector<unsigned char>& pixels);
// width x height pixels of one colour.
std::vector<unsigned char> solid_pixels(int width, int height, std::vector<unsigned char> colour);

void empty_texture_caches();
void empty_model_cache();
// The newest console line, and the one posted back lines before it.
std::string last_console_line();
std::string console_line_back(int back);
// The lines posted from ring line mark on (console_ring.next_line when the test began), joined
// with blanks, so that a message wrapped at blanks reads as it was posted.
std::string console_text_since(int mark);
