// The data program's image writers, through the stream layer and libpng like the game's own.
#include "tools/write_images.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/memory.h"
#include "resources/image.h"
#include "resources/png_image.h"
#include "resources/stream.h"

// One PNG being written; a long jump leaves it to the caller to clean up.
struct tool_png {
    stream* out;
    png_structp png;
    png_infop info;
    png_bytep* rows;
};

// The chunk can live on this stack frame because png_set_text copies the key and text into the
// info struct; nothing is written until the next png_write_info or png_write_end.
static void add_comment(tool_png* p, const char* text)
{
    png_text chunk = {};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = (png_charp) "Comment";
    chunk.text = (png_charp)text;
    png_set_text(p->png, p->info, &chunk, 1);
}

static int encode_tool_png(tool_png* p, int width, int height, int channels,
    const char* text_before, const char* text_after)
{
    // A libpng error in any call below jumps back here and gives 0. The handles stay in the
    // caller's struct, so write_tool_png can still free them after the jump.
    if (setjmp(png_jmpbuf(p->png)))
        return 0;
    png_set_write_fn(p->png, p->out, png_write_callback, png_flush_callback);
    png_set_IHDR(p->png, p->info, (png_uint_32)width, (png_uint_32)height, 8,
        channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Text set before png_write_info goes out ahead of the image data.
    if (text_before)
        add_comment(p, text_before);
    png_write_info(p->png, p->info);
    png_write_image(p->png, p->rows);
    // Text set after the header is written goes out behind the image data.
    if (text_after)
        add_comment(p, text_after);
    png_write_end(p->png, p->info);
    return 1;
}

int write_tool_png(const char* path, const unsigned char* pixels, int width, int height,
    int channels, const char* text_before, const char* text_after)
{
    if (width < 1 || height < 1 || (channels != 3 && channels != 4))
        return 0;
    // Zeroed so that info stays null when png_create_write_struct fails, which the test before
    // encoding relies on.
    tool_png p = {};
    p.out = stream_open(path, "wb");
    if (!p.out)
        return 0;
    p.rows = (png_bytep*)xmalloc((size_t)height * sizeof(png_bytep));
    // The rows point into the caller's pixels without copying, packed with no padding: at width
    // 128 and 4 channels, row 2 starts at byte 1024.
    for (int i = 0; i < height; i++)
        p.rows[i] = (png_bytep)(pixels + (size_t)i * width * channels);
    p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (p.png)
        p.info = png_create_info_struct(p.png);
    int written = p.info && encode_tool_png(&p, width, height, channels, text_before, text_after);
    if (p.png)
        png_destroy_write_struct(&p.png, &p.info);
    free(p.rows);
    // The flush makes a failed write of buffered data count as failure; it is skipped when
    // encoding already failed, but the stream is closed either way.
    written = written && stream_flush(p.out) == 0;
    stream_close(p.out);
    return written;
}

static int write_netpbm(const char* path, const char* magic, const unsigned char* samples,
    int width, int height, int channels)
{
    if (width < 1 || height < 1)
        return 0;
    stream* out = stream_open(path, "wb");
    if (!out)
        return 0;
    uint32_t count = (uint32_t)((size_t)width * height * channels);
    // The text header ends in a single newline, and the raw samples must follow it directly. A
    // short write gives 0.
    int written = stream_printf(out, "%s\n%d %d\n255\n", magic, width, height) > 0 &&
        stream_write(out, samples, count) == (int)count && stream_flush(out) == 0;
    stream_close(out);
    return written;
}

int write_tool_pgm(const char* path, const unsigned char* grey, int width, int height)
{
    return write_netpbm(path, "P5", grey, width, height, 1);
}

int write_tool_ppm(const char* path, const unsigned char* rgb, int width, int height)
{
    return write_netpbm(path, "P6", rgb, width, height, 3);
}

// Stores each sample as its difference from a prediction made on the original pixels, not on the
// deltas. The difference wraps modulo 256: sample 10 predicted as 250 is stored as 16, and 250 +
// 16 wraps back to 10.
int write_tool_delta_image(
    const char* path, const unsigned char* pixels, int width, int height, int channels)
{
    if (width < 1 || height < 1 || (channels != 3 && channels != 4))
        return 0;
    size_t count = (size_t)width * height * channels;
    unsigned char* deltas = (unsigned char*)xmalloc(count);
    size_t i = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++, i++)
                deltas[i] = (unsigned char)(pixels[i] -
                    predict_delta_sample(pixels, width, channels, x, y, c));
    // A failed open falls through instead of returning, so that deltas is still freed.
    stream* out = stream_open(path, "wb");
    int written = 0;
    if (out) {
        written =
            stream_printf(out, "%s\n%d %d\n", channels == 3 ? "Q6" : "Q7", width, height) > 0 &&
            stream_write(out, deltas, (uint32_t)count) == (int)count && stream_flush(out) == 0;
        stream_close(out);
    }
    free(deltas);
    return written;
}
