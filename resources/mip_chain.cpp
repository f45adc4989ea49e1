// Smaller levels of an image chain, made by a 2x2 box filter that weights colour by alpha so
// transparent texels do not darken the edges of cut-out textures.
#include "resources/mip_chain.h"

// Builds image chains in place, each level written straight after the one it is made from. The
// level sizes come from one rule, halve and round down but never below 1, and mip_chain_pixels and
// build_mip_chain must both follow it or blocks end up too small. Every 2x2 block, or pair once a
// side is 1, becomes one texel; four-channel images go through average_rgba and others through a
// plain average.
size_t mip_chain_pixels(int width, int height)
{
    if (width < 1 || height < 1 || width > max_image_side || height > max_image_side)
        return 0;
    size_t w = (size_t)width;
    size_t h = (size_t)height;
    // The 1 x 1 level, where the loop stops, is counted here. A 4 x 2 image gives 1 + 8 + 2 = 11.
    size_t pixels = 1;
    while (w * h > 1) {
        pixels += w * h;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    return pixels;
}

// Colour of the alpha-weighted average; an all-transparent or all-opaque group averages plainly.
static unsigned char weighted_colour(
    const unsigned char* const* texels, int n, int c, unsigned total)
{
    // n must be 2 or 4, as the shifts assume. One opaque texel of 200 beside three transparent
    // ones gives 200 * 255 / 255 = 200, where a plain average would darken it to 50. A total of 0
    // must take the first branch, or the division below would be by zero.
    unsigned sum = 0;
    if (total == 0 || total == 255u * n) {
        for (int i = 0; i < n; i++)
            sum += texels[i][c];
        return (unsigned char)(n == 4 ? sum >> 2 : sum >> 1);
    }
    for (int i = 0; i < n; i++)
        sum += texels[i][c] * (unsigned)texels[i][3];
    return (unsigned char)(sum / total);
}

static void average_rgba(const unsigned char* const* texels, int n, int flags, unsigned char* out)
{
    unsigned total = 0;
    unsigned largest = 0;
    for (int i = 0; i < n; i++) {
        total += texels[i][3];
        if (texels[i][3] > largest)
            largest = texels[i][3];
    }
    for (int c = 0; c < 3; c++)
        out[c] = weighted_colour(texels, n, c, total);
    // For alphas 255, 0, 0, 0 the flag keeps 255; without it the result is 63.
    if (flags & 1)
        out[3] = (unsigned char)largest;
    else
        out[3] = (unsigned char)(n == 4 ? total >> 2 : total >> 1);
}

void halve_rgba_row(unsigned char* pixels, int count, int flags)
{
    unsigned char* out = pixels + (size_t)count * 4;
    // With an odd count the last texel goes unused: 5 texels make 2.
    for (int k = 0; k < count / 2; k++) {
        const unsigned char* pair[2] = {pixels + (size_t)k * 8, pixels + (size_t)k * 8 + 4};
        average_rgba(pair, 2, flags, out + (size_t)k * 4);
    }
}

static void halve_plain_row(unsigned char* pixels, int count, int channels)
{
    unsigned char* out = pixels + (size_t)count * channels;
    for (int k = 0; k < count / 2; k++) {
        const unsigned char* a = pixels + (size_t)k * 2 * channels;
        const unsigned char* b = a + channels;
        for (int c = 0; c < channels; c++)
            out[(size_t)k * channels + c] = (unsigned char)((a[c] + b[c]) >> 1);
    }
}

void downsample_mip_level(unsigned char* pixels, int width, int height, int channels, int flags)
{
    // Rows are packed without padding, so a one-wide column lies in memory just like a row and
    // both can be averaged in pairs.
    if (width == 1 || height == 1) {
        int count = width == 1 ? height : width;
        if (channels == 4)
            halve_rgba_row(pixels, count, flags);
        else
            halve_plain_row(pixels, count, channels);
        return;
    }
    size_t row = (size_t)width * channels;
    unsigned char* out = pixels + row * height;
    for (int y = 0; y < height / 2; y++) {
        for (int x = 0; x < width / 2; x++) {
            const unsigned char* s0 = pixels + (size_t)2 * y * row + (size_t)2 * x * channels;
            const unsigned char* block[4] = {s0, s0 + channels, s0 + row, s0 + row + channels};
            if (channels == 4) {
                average_rgba(block, 4, flags, out);
            } else {
                for (int c = 0; c < channels; c++)
                    out[c] =
                        (unsigned char)((block[0][c] + block[1][c] + block[2][c] + block[3][c]) >>
                            2);
            }
            out += channels;
        }
    }
}

void build_mip_chain(unsigned char* pixels, int width, int height, int channels, int flags)
{
    int w = width;
    int h = height;
    while ((size_t)w * h > 1) {
        downsample_mip_level(pixels, w, h, channels, flags);
        // Steps to the level just written, which is the source of the next round.
        pixels += (size_t)w * h * channels;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
}

void build_rgb_mip_chain(unsigned char* pixels, int width, int height)
{
    build_mip_chain(pixels, width, height, 3, 0);
}

void build_rgba_mip_chain(unsigned char* pixels, int width, int height)
{
    build_mip_chain(pixels, width, height, 4, 0);
}
