// GL texture creation from mip chains, and the size rules every texture passes through.
#include "resources/gl_texture.h"

#include "platform/gl_caps.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "resources/mip_chain.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

// Uploads packed mip chains as GL textures and brings images of other sizes to powers of two
// first. The creation functions end in create_texture_from_mips, which sets wrapping, filters and
// border, uploads level by level and adds the storage used to this counter. Sizes are checked
// before any pixel is read. The power-of-two functions share the helpers that drop top levels and
// resample, one for a texture and one for an image that stays in memory.
int64_t texture_memory = 0;

namespace {

constexpr int skip_threshold = 128; // textures this small keep their top level
constexpr int max_error_drain = 64; // a broken driver must not keep us reading errors forever

// Clearing the lowest set bit leaves 0 only for a power of two: 96 & 95 is 64, 128 & 127 is 0.
int is_power_of_two(int value) { return value > 0 && (value & (value - 1)) == 0; }

// A power of two is returned as it is: 100 gives 128, and so does 128.
int next_power_of_two(int value)
{
    int power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

size_t level_bytes(int width, int height, int channels)
{
    return size_t(width) * size_t(height) * size_t(channels);
}

// The commonest edge colour of an RGB top level, from 8 x 8 x 8 bins; the lowest bin wins a tie.
void border_colour(const unsigned char* pixels, int width, int height, float colour[4])
{
    int counts[512] = {};
    auto count_pixel = [&](int x, int y) {
        const unsigned char* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
        // Each channel scales to 0-7, and only a full 255 reaches 7. The bin is red * 64 + green *
        // 8 + blue, so pure red lands in 448, which unpacks below to 1, 0, 0.
        counts[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
    };
    for (int x = 0; x < width; x++) {
        count_pixel(x, 0);
        count_pixel(x, height - 1);
    }
    // The corners are counted here a second time, so they weigh double.
    for (int y = 0; y < height; y++) {
        count_pixel(0, y);
        count_pixel(width - 1, y);
    }
    int best = 0;
    for (int bin = 1; bin < 512; bin++)
        if (counts[bin] > counts[best])
            best = bin;
    colour[0] = float(best / 64) / 7.0f;
    colour[1] = float(best / 8 % 8) / 7.0f;
    colour[2] = float(best % 8) / 7.0f;
    colour[3] = 0.0f;
}

// Storage a level took: the driver's figure when it really compressed the level (Mesa may keep
// it uncompressed and then reports no size), else the plain size.
int64_t uploaded_level_bytes(int level, int width, int height, int channels, int compressing)
{
    // The queries read the texture bound to GL_TEXTURE_2D, so this must run after the level's
    // upload and before the texture is unbound.
    if (compressing) {
        GLint compressed = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_ARB, &compressed);
        if (compressed) {
            GLint size = 0;
            glGetTexLevelParameteriv(
                GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
            if (size > 0)
                return size;
        }
    }
    return int64_t(level_bytes(width, height, channels));
}

// Steps past up to skip top levels while both sides exceed the threshold; returns the count.
int drop_top_levels(const unsigned char** pixels, int* width, int* height, int channels, int skip)
{
    int dropped = 0;
    // Both sides must exceed the threshold: 512 x 256 with skip 3 drops one level and stops at 256
    // x 128. The pointer then lies inside the caller's block and must not be freed.
    while (dropped<skip&& * width> skip_threshold && *height > skip_threshold) {
        *pixels += level_bytes(*width, *height, channels);
        *width = *width / 2 > 1 ? *width / 2 : 1;
        *height = *height / 2 > 1 ? *height / 2 : 1;
        dropped++;
    }
    return dropped;
}

// A new chain of the next powers of two, nearest-sampled from the given level.
unsigned char* resample_level(const unsigned char* pixels, int width, int height, int channels,
    int* new_width, int* new_height)
{
    // Sizes only grow here, so the scaled source index stays inside the level: going from 3 to 4
    // columns reads columns 0, 0, 1, 2. Only the given level is read, the smaller ones are built
    // anew, and the caller frees the result.
    int w = next_power_of_two(width);
    int h = next_power_of_two(height);
    unsigned char* chain =
        static_cast<unsigned char*>(xmalloc(mip_chain_pixels(w, h) * size_t(channels)));
    for (int y = 0; y < h; y++) {
        const unsigned char* row =
            pixels + size_t(int64_t(y) * height / h) * size_t(width) * size_t(channels);
        unsigned char* out = chain + size_t(y) * size_t(w) * size_t(channels);
        for (int x = 0; x < w; x++)
            memcpy(out + size_t(x) * size_t(channels),
                row + size_t(int64_t(x) * width / w) * size_t(channels), size_t(channels));
    }
    build_mip_chain(chain, w, h, channels, 0);
    *new_width = w;
    *new_height = h;
    return chain;
}

int valid_image(int width, int height, int channels)
{
    return (channels == 3 || channels == 4) && mip_chain_pixels(width, height) != 0;
}

// 0 without a context (the name 0), or with a line in the log for a size no texture can have.
int texture_wanted(int width, int height, int channels)
{
    if (!have_gl_context())
        return 0;
    if (!valid_image(width, height, channels)) {
        log_printf("Refusing a %d x %d texture of %d channels\n", width, height, channels);
        return 0;
    }
    return 1;
}

} // namespace

unsigned int create_texture_from_mips(
    const unsigned char* pixels, int width, int height, int channels, int flags)
{
    if (!texture_wanted(width, height, channels))
        return 0;
    int compressing = (flags & texture_compressed) && gl_caps.version_major > 1;
    GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    GLenum internal_format = format;
    if (compressing)
        internal_format = channels == 4 ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGB_ARB;

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL_CLAMP stays in force if the driver refuses GL_CLAMP_TO_EDGE below.
    glTexParameterf(
        GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & texture_repeat_s) ? GL_REPEAT : GL_CLAMP);
    glTexParameterf(
        GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & texture_repeat_t) ? GL_REPEAT : GL_CLAMP);

    // Probe GL_CLAMP_TO_EDGE: an old GL refuses it, and then also gets nearest filtering.
    for (int i = 0; i < max_error_drain && glGetError() != GL_NO_ERROR; i++) {}
    if (!(flags & texture_repeat_s))
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (!(flags & texture_repeat_t))
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With both repeat flags set nothing was probed, so this is normally 0 and filtering stays
    // linear.
    int no_edge_clamp = glGetError() != GL_NO_ERROR;
    int single = flags & texture_single_level;
    // A single level needs a filter without mipmaps, as GL treats a texture with missing levels as
    // incomplete under a mipmap filter.
    GLenum min_filter;
    if (no_edge_clamp)
        min_filter = single ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        min_filter = single ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, float(min_filter));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, float(GL_LINEAR));

    // Four-channel textures keep this transparent black border; border_colour steps through
    // three-byte pixels only.
    float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (channels == 3)
        border_colour(pixels, width, height, border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

    // Chain rows are packed; GL's default expects them padded to 4 bytes.
    GLint alignment = 4;
    // Saved and put back after the upload, so other uploads keep their own alignment.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const unsigned char* level_pixels = pixels;
    int w = width;
    int h = height;
    for (int level = 0;; level++) {
        glTexImage2D(GL_TEXTURE_2D, level, GLint(internal_format), w, h, 0, format,
            GL_UNSIGNED_BYTE, level_pixels);
        texture_memory += uploaded_level_bytes(level, w, h, channels, compressing);
        // Without the single-level flag the block must hold the chain right down to 1 x 1, because
        // every level is read.
        if (single || (w == 1 && h == 1))
            break;
        // Levels follow each other without gaps, and a side that reaches 1 stays there. An 8 x 2
        // RGB chain goes 8 x 2, 4 x 1, 2 x 1, 1 x 1 at byte offsets 0, 48, 60 and 66.
        level_pixels += level_bytes(w, h, channels);
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

unsigned int create_texture(const unsigned char* pixels, int width, int height, int channels)
{
    return create_texture_from_mips(pixels, width, height, channels, 0);
}

unsigned int create_texture_single_level(
    const unsigned char* pixels, int width, int height, int channels)
{
    return create_texture_from_mips(pixels, width, height, channels, texture_single_level);
}

unsigned int create_texture_pow2(
    const unsigned char* pixels, int width, int height, int channels, int skip, int flags)
{
    if (!texture_wanted(width, height, channels))
        return 0;
    if (is_power_of_two(width) && is_power_of_two(height)) {
        // Moves only the local copies of the pointer and sizes; the chain must hold the levels
        // stepped to.
        drop_top_levels(&pixels, &width, &height, channels, skip);
        return create_texture_from_mips(pixels, width, height, channels, flags);
    }
    int w = 0;
    int h = 0;
    unsigned char* chain = resample_level(pixels, width, height, channels, &w, &h);
    // Recurses once: the new sides are powers of two, so the call takes the branch above. GL
    // copies the pixels during upload, so the chain can be freed afterwards.
    unsigned int name = create_texture_pow2(chain, w, h, channels, skip, flags);
    free(chain);
    return name;
}

unsigned char* resample_image_pow2(
    unsigned char* pixels, int* width, int* height, int channels, int skip)
{
    if (!valid_image(*width, *height, channels))
        return pixels;
    const unsigned char* level = pixels;
    int w = *width;
    int h = *height;
    // Levels are dropped before resampling here: 300 x 200 with skip 1 becomes 150 x 100, then 256
    // x 128.
    int dropped = drop_top_levels(&level, &w, &h, channels, skip);
    unsigned char* result;
    if (!is_power_of_two(w) || !is_power_of_two(h)) {
        result = resample_level(level, w, h, channels, &w, &h);
    } else if (dropped == 0) {
        return pixels;
    } else {
        // The remaining levels are one contiguous run, so a single copy moves them. They need a
        // block of their own because a pointer into the middle of the old one could not be freed.
        size_t bytes = mip_chain_pixels(w, h) * size_t(channels);
        result = static_cast<unsigned char*>(xmalloc(bytes));
        memcpy(result, level, bytes);
    }
    // Only now, since level points into this block until the copy or resampling is done.
    free(pixels);
    *width = w;
    *height = h;
    return result;
}
