// PNG files on libpng. libpng reports errors by a long jump back to its setjmp, so every function
// that sets one keeps only plain pointers, in a record of its caller's, and the caller cleans up.
#include "resources/png_image.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/image.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/whole_file.h"

void png_read_callback(png_structp png, png_bytep data, size_t length)
{
    stream* in = (stream*)png_get_io_ptr(png);
    if (stream_read(in, data, (uint32_t)length) != (int)length)
        png_error(png, "Read Error");
}

void png_write_callback(png_structp png, png_bytep data, size_t length)
{
    stream* out = (stream*)png_get_io_ptr(png);
    if (stream_write(out, data, (uint32_t)length) != (int)length)
        png_error(png, "Write Error");
}

void png_flush_callback(png_structp png) { stream_flush((stream*)png_get_io_ptr(png)); }

// libpng's own messages go to the log, not to standard error; the caller reports the failure.
// errno is kept for the caller, which names the failed write's reason from it.
[[noreturn]] static void log_png_error(png_structp png, png_const_charp message)
{
    int reason = errno;
    log_printf("libpng error: %s\n", message);
    errno = reason;
    png_longjmp(png, 1);
}

static void log_png_warning(png_structp, png_const_charp message)
{
    int reason = errno;
    log_printf("libpng warning: %s\n", message);
    errno = reason;
}

// One PNG being read. Everything a long jump may leave behind is reachable from here.
struct png_reading {
    stream* in;
    png_structp png;
    png_infop info;
    png_infop end_info;
    png_bytep* rows;
    unsigned char* block; // the chain or the samples, freed on failure
    int width;
    int height;
    int bit_depth;
    int colour_type;
    int channels;
};

static void close_png_reading(png_reading* r)
{
    if (r->png)
        png_destroy_read_struct(&r->png, &r->info, &r->end_info);
    free(r->rows);
    r->rows = nullptr;
    stream_close(r->in);
    r->in = nullptr;
}

// Opens the file, checks the signature and makes libpng's structures.
static int open_png_reading(const char* name, png_reading* r)
{
    memset(r, 0, sizeof *r);
    r->in = stream_open(name, "rb");
    if (!r->in)
        return 0;
    png_byte signature[8];
    if (stream_read(r->in, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        stream_close(r->in);
        return 0;
    }
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, log_png_error, log_png_warning);
    if (r->png)
        r->info = png_create_info_struct(r->png);
    if (r->info)
        r->end_info = png_create_info_struct(r->png);
    if (!r->end_info) {
        close_png_reading(r);
        return 0;
    }
    return 1;
}

// Called under the reader's setjmp.
static void read_png_header(png_reading* r)
{
    png_set_read_fn(r->png, r->in, png_read_callback);
    png_set_sig_bytes(r->png, 8);
    png_set_user_limits(r->png, max_image_side, max_image_side);
    png_read_info(r->png, r->info);
    png_uint_32 width, height;
    png_get_IHDR(r->png, r->info, &width, &height, &r->bit_depth, &r->colour_type, nullptr, nullptr,
        nullptr);
    r->width = (int)width;
    r->height = (int)height;
}

// Reads the rows, row_stride bytes apart, into the block once the transformations are set, after
// checking that libpng will deliver exactly the row size the block was made for.
static void read_png_rows(png_reading* r, size_t block_size, size_t row_stride, size_t row_size)
{
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    if (png_get_rowbytes(r->png, r->info) != row_size)
        png_error(r->png, "Unexpected row size");
    r->block = (unsigned char*)xmalloc(block_size);
    r->rows = (png_bytep*)xmalloc((size_t)r->height * sizeof(png_bytep));
    for (int i = 0; i < r->height; i++)
        r->rows[i] = r->block + (size_t)i * row_stride;
    png_read_image(r->png, r->rows);
    png_read_end(r->png, r->end_info);
}

static int decode_png_colour(png_reading* r)
{
    if (setjmp(png_jmpbuf(r->png)))
        return 0;
    read_png_header(r);
    png_structp png = r->png;
    int type = r->colour_type;
    r->channels = (type & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
    if (png_get_valid(png, r->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        r->channels = 4;
    }
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && r->bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (r->bit_depth == 16)
        png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    size_t row_size = (size_t)r->width * r->channels;
    read_png_rows(r, mip_chain_pixels(r->width, r->height) * r->channels, row_size, row_size);
    return 1;
}

static int decode_png_grey16(png_reading* r)
{
    if (setjmp(png_jmpbuf(r->png)))
        return 0;
    read_png_header(r);
    png_structp png = r->png;
    int type = r->colour_type;
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && r->bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (r->bit_depth == 16)
        png_set_swap(png);
    // A palette with transparency expands to RGBA; heights have no use for it.
    if ((type & PNG_COLOR_MASK_ALPHA) ||
        (type == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, r->info, PNG_INFO_tRNS)))
        png_set_strip_alpha(png);
    if (type & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    // Rows are always 16-bit apart; 8-bit rows fill their first half and are widened afterwards.
    size_t row_stride = (size_t)r->width * 2;
    read_png_rows(
        r, row_stride * r->height, row_stride, (size_t)r->width * (r->bit_depth == 16 ? 2 : 1));
    return 1;
}

static void append_png_text(std::string* text, png_structp png, png_infop info)
{
    png_textp entries;
    int count = 0;
    if (png_get_text(png, info, &entries, &count) <= 0)
        return;
    for (int i = 0; i < count; i++)
        if (entries[i].text)
            *text += entries[i].text;
}

// The side file is read in pieces of 3 bytes, each taken as a terminated text, so a zero byte
// cuts off the rest of its piece only.
static void append_side_file(std::string* text, const char* image_name)
{
    std::string side_name = std::string(image_name) + ".info";
    stream* side = stream_open(side_name.c_str(), "rb");
    if (!side)
        return;
    char piece[4];
    int got;
    while ((got = stream_read(side, piece, 3)) > 0) {
        piece[got] = 0;
        *text += piece;
    }
    stream_close(side);
}

static char* copy_text(const std::string& text)
{
    if (text.empty())
        return nullptr;
    char* copy = (char*)xmalloc(text.size() + 1);
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Gathers the hand-made levels of a "[mip_custom]" image (top level of height top, the others
// stacked below it and then to the right) into a new chain; null when a level falls outside.
static unsigned char* gather_custom_levels(
    const unsigned char* image, int width, int height, int channels, int top)
{
    unsigned char* chain = (unsigned char*)xmalloc(mip_chain_pixels(width, top) * channels);
    unsigned char* out = chain;
    int w = width;
    int h = top;
    int column = 0;
    int row = 0;
    for (;;) {
        if (column + w > width || row + h > height) {
            free(chain);
            return nullptr;
        }
        for (int y = 0; y < h; y++) {
            const unsigned char* source = image + ((size_t)(row + y) * width + column) * channels;
            memcpy(out, source, (size_t)w * channels);
            out += (size_t)w * channels;
        }
        if ((size_t)w * h <= 1)
            return chain;
        if (row + h < height)
            row += h;
        else
            column += w;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
}

static void post_custom_warning(const char* format, const char* name)
{
    char line[1024];
    snprintf(line, sizeof line, format, name);
    console_print(line);
}

int read_png(
    const char* name, unsigned char** pixels, int* width, int* height, int* channels, char** text)
{
    png_reading r;
    if (!open_png_reading(name, &r))
        return 0;
    if (!decode_png_colour(&r)) {
        free(r.block);
        close_png_reading(&r);
        return 0;
    }
    std::string image_text;
    append_png_text(&image_text, r.png, r.info);
    append_png_text(&image_text, r.png, r.end_info);
    close_png_reading(&r);
    append_side_file(&image_text, name);

    int flags = image_text.find("[mip_max_alpha]") != std::string::npos ? 1 : 0;
    int custom = image_text.find("[mip_custom]") != std::string::npos;
    *pixels = r.block;
    *width = r.width;
    *height = r.height;
    *channels = r.channels;
    *text = copy_text(image_text);
    if (custom) {
        int top = 2 * r.height / 3;
        if (2 * r.height != 3 * top) {
            post_custom_warning("Warning: Invalid height for custom MIP map in '%.950s'", name);
        } else if (unsigned char* chain =
                       gather_custom_levels(r.block, r.width, r.height, r.channels, top)) {
            free(r.block);
            *pixels = chain;
            *height = top;
            return 1;
        } else {
            post_custom_warning("Warning: Invalid layout for custom MIP map in '%.950s'", name);
        }
    }
    // Also after a rejected custom layout: every user expects a complete chain.
    build_mip_chain(r.block, r.width, r.height, r.channels, flags);
    return 1;
}

int read_png_grey16(const char* name, uint16_t** samples, int* width, int* height)
{
    png_reading r;
    if (!open_png_reading(name, &r))
        return 0;
    if (!decode_png_grey16(&r)) {
        free(r.block);
        close_png_reading(&r);
        return 0;
    }
    close_png_reading(&r);
    uint16_t* out = (uint16_t*)r.block;
    if (r.bit_depth < 16) {
        // Each row holds one byte a pixel in its first half; widen from the end so nothing is
        // overwritten before it is read.
        for (int y = 0; y < r.height; y++) {
            uint16_t* row = out + (size_t)y * r.width;
            const unsigned char* bytes = (const unsigned char*)row;
            for (int x = r.width - 1; x >= 0; x--)
                row[x] = (uint16_t)(bytes[x] * 257);
        }
    }
    *samples = out;
    *width = r.width;
    *height = r.height;
    return 1;
}

// One PNG being written; as for reading, the record outlives a long jump.
struct png_writing {
    stream* out;
    png_structp png;
    png_infop info;
    png_bytep* rows;
};

static int encode_png(
    png_writing* w, int width, int height, int bit_depth, int colour_type, int transforms)
{
    if (setjmp(png_jmpbuf(w->png)))
        return 0;
    png_set_write_fn(w->png, w->out, png_write_callback, png_flush_callback);
    png_set_IHDR(w->png, w->info, (png_uint_32)width, (png_uint_32)height, bit_depth, colour_type,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(w->png, w->info, w->rows);
    png_write_png(w->png, w->info, transforms, nullptr);
    return 1;
}

// Encodes the rows into the save's temporary; a failure clears ok.
static void encode_png_rows(whole_file* file, png_bytep* rows, int width, int height, int bit_depth,
    int colour_type, int transforms)
{
    png_writing w = {};
    w.rows = rows;
    w.out = file->out;
    if (!file->ok)
        return;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, log_png_error, log_png_warning);
    if (w.png)
        w.info = png_create_info_struct(w.png);
    // errno still holds the failed write's reason after libpng's jump back.
    if (!w.info || !encode_png(&w, width, height, bit_depth, colour_type, transforms))
        fail_whole_file(file, errno);
    if (w.png)
        png_destroy_write_struct(&w.png, &w.info);
}

void write_png_grey16_into(whole_file* file, const uint16_t* samples, int width, int height)
{
    if (width < 1 || height < 1) {
        file->ok = 0;
        return;
    }
    png_bytep* rows = (png_bytep*)xmalloc((size_t)height * sizeof(png_bytep));
    for (int i = 0; i < height; i++)
        rows[i] = (png_bytep)(samples + (size_t)i * width);
    encode_png_rows(file, rows, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_TRANSFORM_SWAP_ENDIAN);
    free(rows);
}

int write_png_grey16(const char* name, const uint16_t* samples, int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    whole_file file;
    begin_whole_file(&file, name);
    write_png_grey16_into(&file, samples, width, height);
    return commit_whole_file(&file);
}

void write_png_rgb_into(whole_file* file, const unsigned char* pixels, int width, int height)
{
    if (width < 1 || height < 1) {
        file->ok = 0;
        return;
    }
    png_bytep* rows = (png_bytep*)xmalloc((size_t)height * sizeof(png_bytep));
    for (int i = 0; i < height; i++)
        rows[height - 1 - i] = (png_bytep)(pixels + (size_t)i * width * 3);
    encode_png_rows(file, rows, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_TRANSFORM_IDENTITY);
    free(rows);
}

int write_png_rgb(const char* name, const unsigned char* pixels, int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    whole_file file;
    begin_whole_file(&file, name);
    write_png_rgb_into(&file, pixels, width, height);
    return commit_whole_file(&file);
}

int read_image_stream(stream* in, unsigned char** pixels, int* width, int* height)
{
    char magic[16];
    if (stream_scanf(in, "%15s", magic) != 1)
        return 0;
    if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0)
        return read_ppm(magic, in, pixels, width, height);
    return read_delta_image(magic, in, 3, pixels, width, height);
}

// Widens an RGB chain to RGBA with opaque alpha on every level.
static unsigned char* add_opaque_alpha(const unsigned char* rgb, int width, int height)
{
    size_t count = mip_chain_pixels(width, height);
    unsigned char* rgba = (unsigned char*)xmalloc(count * 4);
    for (size_t i = 0; i < count; i++) {
        memcpy(rgba + i * 4, rgb + i * 3, 3);
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

int load_rgba_image(const char* name, unsigned char** pixels, int* width, int* height)
{
    unsigned char* block;
    int channels;
    char* text;
    if (read_png(name, &block, width, height, &channels, &text)) {
        free(text);
        if (channels == 3) {
            unsigned char* rgba = add_opaque_alpha(block, *width, *height);
            free(block);
            block = rgba;
        }
        *pixels = block;
        return 1;
    }
    stream* in = stream_open(name, "rb");
    if (!in)
        return 0;
    char magic[16];
    int done = stream_scanf(in, "%15s", magic) == 1 &&
        read_delta_image(magic, in, 4, pixels, width, height);
    stream_close(in);
    return done;
}
