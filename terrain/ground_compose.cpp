// Composition of one software ground texture in the terrain's pixel buffer, and its upload.
// Tiles are sampled at the nearest texel over the window s, t in [1/16, 15/16] of each tile
// image, so their borders never show.
#include "terrain/ground_compose.h"

#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include "terrain/clamp.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_spans.h"
#include "terrain/terrain_settings.h"

namespace {

// Builds a ground texture on the CPU and hands it to OpenGL. Tiles overwrite the cleared buffer,
// decals blend over them in list order, and the shading multiplies the result, so the three steps
// cannot change places. The upload then halves the image repeatedly, writing each level right
// behind the previous one in pixel_buffer, which must have room for the whole chain. Source images
// are RGBA with their mip levels stored back to back, while the buffer is RGB.
const float window_start = 0.0625f;
const float window_size = 0.875f;

// First and last pixel whose centre lies in [a, b), clamped to the image.
void pixel_range(float a, float b, int size, int* first, int* last)
{
    *first = clamp_int((int)floorf(a - 0.5f) + 1, 0, size - 1);
    *last = clamp_int((int)floorf(b - 0.5f), 0, size - 1);
}

void copy_tile(terrain_data* terrain, int type, int i, int j, int n, int size)
{
    const unsigned char* texels = terrain->tile_pixels[type];
    int w = terrain->tile_widths[type], h = terrain->tile_heights[type];
    float x0 = (float)(j * size) / (float)n, x1 = (float)((j + 1) * size) / (float)n;
    float y0 = (float)(i * size) / (float)n, y1 = (float)((i + 1) * size) / (float)n;
    float rx = (float)w * window_size / (x1 - x0), ry = (float)h * window_size / (y1 - y0);
    // rx and ry are texels per pixel, and the loop steps down the mip chain until either is at
    // most 1. A 256-texel square tile over 64 pixels starts at 3.5 and stops at 0.875, on the
    // 64-texel level.
    while (w > 1 && h > 1 && rx > 1.0f && ry > 1.0f) {
        texels += 4 * (size_t)w * h;
        w /= 2;
        h /= 2;
        rx /= 2.0f;
        ry /= 2.0f;
    }
    int r0, r1, c0, c1;
    // Neighbouring tiles neither overlap nor leave a gap: three tiles over 256 pixels have their
    // first border at 85.33, giving last pixel 84 and next first pixel 85.
    pixel_range(y0, y1, size, &r0, &r1);
    pixel_range(x0, x1, size, &c0, &c1);
    // 16.16 fixed point, sampled at pixel centres. With w = 64, rx = 0.875 and x0 = 0, pixel 0
    // starts at 4 + 0.4375 texels, so u >> 16 is 4.
    int32_t u0 = (int32_t)((window_start * (float)w + ((float)c0 + 0.5f - x0) * rx) * 65536.0f);
    int32_t du = (int32_t)(rx * 65536.0f);
    for (int r = r0; r <= r1; r++) {
        int row = (int)(window_start * (float)h + ((float)r + 0.5f - y0) * ry);
        const unsigned char* source = texels + 4 * (size_t)row * w;
        unsigned char* out = terrain->pixel_buffer + 3 * ((size_t)r * size + c0);
        int32_t u = u0;
        for (int c = c0; c <= c1; c++) {
            memcpy(out, source + 4 * (u >> 16), 3);
            out += 3;
            u += du;
        }
    }
}

void draw_decal(terrain_data* terrain, const decal* d, float x0, float z0, float k, int size)
{
    const unsigned char* texels = d->pixels;
    int w = d->width, h = d->height;
    float width = d->aspect * d->size * k, length = d->size * k;
    span_point c = {(d->x - x0) * k, (d->z - z0) * k};
    span_point u = {d->cos_angle * width / 2.0f, -d->sin_angle * width / 2.0f};
    span_point v = {d->sin_angle * length / 2.0f, d->cos_angle * length / 2.0f};
    // gx and gy hold the change in texel position (s, t) for one pixel along x and one along y.
    span_point gx = {(float)w * d->cos_angle / width, (float)h * d->sin_angle / length};
    span_point gy = {-(float)w * d->sin_angle / width, (float)h * d->cos_angle / length};
    // Ends once both steps are under 2 texels, or a side is down to 1: a 256-texel decal over 64
    // pixels goes from 4 to 2 to 1.
    while (w > 1 && h > 1 &&
        (gx.x * gx.x + gx.y * gx.y >= 4.0f || gy.x * gy.x + gy.y * gy.y >= 4.0f)) {
        texels += 4 * (size_t)w * h;
        w /= 2;
        h /= 2;
        gx = {gx.x / 2.0f, gx.y / 2.0f};
        gy = {gy.x / 2.0f, gy.y / 2.0f};
    }
    // Corners by texture coordinate, in the order (0, 0), (0, 1), (1, 1), (1, 0) around the quad.
    span_point corners[4] = {
        {c.x - u.x - v.x, c.y - u.y - v.y},
        {c.x - u.x + v.x, c.y - u.y + v.y},
        {c.x + u.x + v.x, c.y + u.y + v.y},
        {c.x + u.x - v.x, c.y + u.y - v.y},
    };
    const span_point &p00 = corners[0], &p01 = corners[1], &p11 = corners[2], &p10 = corners[3];
    int top;
    // Opposite sides are parallel, so two comparisons find the corner with the least y. An
    // unrotated decal has p00.y equal to p10.y and picks 3; the & 3 below then wraps round to
    // corner 0.
    if (p00.y < p10.y)
        top = p00.y < p01.y ? 0 : 1;
    else
        top = p10.y < p11.y ? 3 : 2;
    raster_ground_span(terrain->pixel_buffer, size, texels, w, h, corners[top],
        corners[(top + 1) & 3], corners[(top + 2) & 3], corners[(top + 3) & 3], p00, gx, gy);
}

void draw_decals(terrain_data* terrain, int x, int z, int n, int size)
{
    float s = terrain->sample_spacing;
    // A tile is two samples wide. With spacing 1, x = 8 and n = 4 cover 16 to 24, and at size 256
    // k is 32 pixels per world unit.
    float x0 = 2.0f * (float)x * s, z0 = 2.0f * (float)z * s;
    float x1 = 2.0f * (float)(x + n) * s, z1 = 2.0f * (float)(z + n) * s;
    const growable_array* found = find_decals_in_rect(terrain, x0, z0, x1, z1);
    terrain->decal_quad_count += found->count;
    float k = (float)size / (x1 - x0);
    const decal* decals = (const decal*)terrain->decals.items;
    for (int e = 0; e < found->count; e++) {
        const decal* d = &decals[((const int*)found->items)[e]];
        if (d->pixels)
            draw_decal(terrain, d, x0, z0, k, size);
    }
}

void apply_shading(terrain_data* terrain, int x, int z, int n, int size)
{
    // Samples per pixel in 16.16: n = 4 and size 256 give 2048, which is 1/32 of a sample.
    uint32_t step = (uint32_t)(((uint64_t)(2 * n) << 16) / (uint32_t)size);
    uint32_t x_start = (uint32_t)(2 * x) << 16;
    uint32_t z_position = (uint32_t)(2 * z) << 16;
    for (int r = 0; r < size; r++) {
        unsigned char* row = terrain->pixel_buffer + 3 * (size_t)r * size;
        if (use_mmx)
            modulate_shading_span_mmx(
                row, size, terrain->shading, terrain->dim, x_start, step, z_position);
        else
            modulate_shading_span(
                row, size, terrain->shading, terrain->dim, x_start, step, z_position);
        z_position += step;
    }
}

} // namespace

void compose_ground_texture(terrain_data* terrain, int x, int z, int n)
{
    int size = terrain->ground_texture_size;
    if (size < 1 || size > max_composed_texture_size)
        return;
    // Black stays where a tile type has no image and no decal covers it.
    memset(terrain->pixel_buffer, 0, 3 * (size_t)size * size);
    int tiles = 1 << terrain->levels;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            int type = terrain->tile_map[(size_t)(z + i) * tiles + (x + j)];
            if (terrain->tile_pixels[type])
                copy_tile(terrain, type, i, j, n, size);
        }
    }
    terrain->decal_quad_count += n * n;
    if (terrain->decals.items)
        draw_decals(terrain, x, z, n, size);
    if (terrain->shading)
        apply_shading(terrain, x, z, n, size);
}

void raster_ground_texture(terrain_data* terrain, unsigned int texture, int x, int z, int n)
{
    compose_ground_texture(terrain, x, z, n);
    int size = terrain->ground_texture_size;
    // The size test is repeated because composing returns without drawing for such sizes, and the
    // buffer would not hold this area.
    if (!texture || size < 1 || size > max_composed_texture_size)
        return;
    GLint alignment;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // the small levels' rows are not word-aligned
    glBindTexture(GL_TEXTURE_2D, texture);
    unsigned char* level = terrain->pixel_buffer;
    // This call only replaces pixels, so the texture must already have storage for each level
    // uploaded.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, level);
    for (int l = 1; size > 1 && ground_mipmaps; l++) {
        unsigned char* next = level + 3 * (size_t)size * size;
        int half = size / 2;
        for (int r = 0; r < half; r++) {
            const unsigned char* a = level + 3 * (size_t)(2 * r) * size;
            const unsigned char* b = a + 3 * (size_t)size;
            for (int c = 0; c < 3 * half; c++) {
                // c counts bytes, and e is the same channel in the left source pixel: c = 4, the
                // green of pixel 1, gives e = 7, and e + 3 is the green of the pixel beside it.
                int e = 6 * (c / 3) + c % 3;
                next[3 * (size_t)r * half + c] =
                    (unsigned char)((a[e] + a[e + 3] + b[e] + b[e + 3]) >> 2);
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, half, half, GL_RGB, GL_UNSIGNED_BYTE, next);
        level = next;
        size = half;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
