// PPM, PGM and "Q6"/"Q7" readers. Headers are read with the stream scanf so comment lines may
// stand before any number; sizes and sample ranges are checked before anything is allocated.
#include "resources/image.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/memory.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"

char image_error_text[1024];

static void set_image_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(image_error_text, sizeof image_error_text, format, args);
    va_end(args);
}

// A header number: comment lines first, then one decimal; -1 when none scans.
static int read_header_number(stream* in)
{
    char hash[2];
    while (stream_scanf(in, " %1[#]%*[^\n]", hash) == 1) {}
    int value;
    if (stream_scanf(in, "%d", &value) != 1)
        return -1;
    return value;
}

// Checks the sides of an image about to be read; kind names the format in the message.
static int check_image_sides(const char* kind, int width, int height)
{
    if (width < 1 || height < 1) {
        set_image_error("Can't get %s dimensions", kind);
        return 0;
    }
    if (width > max_image_side || height > max_image_side) {
        set_image_error("%s too large (%d x %d)", kind, width, height);
        return 0;
    }
    return 1;
}

// Width, height and maxval of a Netpbm header. Samples are one byte, so maxval must be 1..255.
static int read_netpbm_header(stream* in, const char* kind, int* width, int* height, int* maxval)
{
    *width = read_header_number(in);
    *height = read_header_number(in);
    *maxval = read_header_number(in);
    if (*width < 0 || *height < 0 || *maxval < 0) {
        set_image_error("Can't get %s dimensions", kind);
        return 0;
    }
    if (!check_image_sides(kind, *width, *height))
        return 0;
    if (*maxval < 1 || *maxval > 255) {
        set_image_error("Unsupported %s maxval %d", kind, *maxval);
        return 0;
    }
    return 1;
}

// Raw samples after the one separator byte; a short file leaves the rest black rather than
// whatever the block held.
static void read_raw_samples(stream* in, unsigned char* samples, size_t count, int maxval)
{
    stream_getc(in);
    int got = stream_read(in, samples, (uint32_t)count);
    size_t have = got > 0 ? (size_t)got : 0;
    memset(samples + have, 0, count - have);
    if (maxval == 255)
        return;
    for (size_t i = 0; i < count; i++) {
        unsigned b = samples[i] < maxval ? samples[i] : (unsigned)maxval;
        samples[i] = (unsigned char)(b * 255 / maxval);
    }
}

// Plain samples, one header number each; a missing or out-of-range one is clamped to 0..maxval.
static void read_plain_samples(stream* in, unsigned char* samples, size_t count, int maxval)
{
    for (size_t i = 0; i < count; i++) {
        int v = read_header_number(in);
        if (v < 0)
            v = 0;
        if (v > maxval)
            v = maxval;
        samples[i] = (unsigned char)(v * 255 / maxval);
    }
}

int read_ppm(const char* magic, stream* in, unsigned char** pixels, int* width, int* height)
{
    int raw = strcmp(magic, "P6") == 0;
    if (!raw && strcmp(magic, "P3") != 0) {
        set_image_error("Can't parse PPM header");
        return 0;
    }
    int w, h, maxval;
    if (!read_netpbm_header(in, "PPM", &w, &h, &maxval))
        return 0;
    unsigned char* block = (unsigned char*)xmalloc(mip_chain_pixels(w, h) * 3);
    size_t count = (size_t)w * h * 3;
    if (raw)
        read_raw_samples(in, block, count, maxval);
    else
        read_plain_samples(in, block, count, maxval);
    build_rgb_mip_chain(block, w, h);
    *pixels = block;
    *width = w;
    *height = h;
    return 1;
}

int read_pgm(stream* in, unsigned char** pixels, int* width, int* height)
{
    char magic[16];
    if (stream_scanf(in, "%15s", magic) != 1)
        return 0;
    int raw = strcmp(magic, "P5") == 0;
    if (!raw && strcmp(magic, "P2") != 0) {
        set_image_error("Can't parse PGM header");
        return 0;
    }
    int w, h, maxval;
    if (!read_netpbm_header(in, "PGM", &w, &h, &maxval))
        return 0;
    size_t count = (size_t)w * h;
    unsigned char* block = (unsigned char*)xmalloc(count);
    if (raw)
        read_raw_samples(in, block, count, maxval);
    else
        read_plain_samples(in, block, count, maxval);
    *pixels = block;
    *width = w;
    *height = h;
    return 1;
}

int predict_delta_sample(const unsigned char* image, int width, int channels, int x, int y, int c)
{
    ptrdiff_t row = (ptrdiff_t)width * channels;
    const unsigned char* here = image + y * row + (ptrdiff_t)x * channels + c;
    if (x == 0 && y == 0)
        return 0;
    if (x == 0)
        return here[-row];
    if (y == 0)
        return here[-channels];
    int p = here[-channels] + here[-row] - here[-row - channels];
    return p < 0 ? 0 : p > 255 ? 255 : p;
}

int read_delta_image(
    const char* magic, stream* in, int channels, unsigned char** pixels, int* width, int* height)
{
    if (strncmp(magic, "Q6", 2) != 0 && strncmp(magic, "Q7", 2) != 0)
        return 0;
    int file_channels = magic[1] == '6' ? 3 : 4;
    const char* kind = file_channels == 3 ? "Q6" : "Q7";
    int w = read_header_number(in);
    int h = read_header_number(in);
    if (!check_image_sides(kind, w, h))
        return 0;
    stream_getc(in);
    unsigned char* block = (unsigned char*)xmalloc(mip_chain_pixels(w, h) * channels);
    // Past the end every delta is the low byte of the end value -1, so a cut file still decodes.
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned char* out = block + ((size_t)y * w + x) * channels;
            for (int c = 0; c < file_channels; c++) {
                int delta = stream_getc(in);
                if (c < channels)
                    out[c] =
                        (unsigned char)(predict_delta_sample(block, w, channels, x, y, c) + delta);
            }
            // A "Q6" read as RGBA: alpha gets no delta, so its prediction of 0 stays.
            for (int c = file_channels; c < channels; c++)
                out[c] = 0;
        }
    }
    build_mip_chain(block, w, h, channels, 0);
    *pixels = block;
    *width = w;
    *height = h;
    return 1;
}
