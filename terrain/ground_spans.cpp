// The quad rasteriser and the plain row routines of the software ground textures. Texel
// addressing is fixed point along a row; floating point is used per row only.
#include "terrain/ground_spans.h"
#include "terrain/clamp.h"

#include <math.h>
#include <string.h>

// Fills a convex quad one pixel row at a time. raster_ground_span finds the columns whose centres
// lie between the left and right edges, computes the texel position at the first of them and hands
// the run to a row routine picked once per quad from the magnification and use_mmx. The row
// routines step a 16.16 position by a constant and clamp the texel indices, so positions outside
// the image repeat its border. modulate_shading_span works on its own: it scales existing pixels
// by an interpolated shading grid.
int use_mmx = 0;

namespace {

typedef void (*blend_row)(
    unsigned char*, int, const unsigned char*, int, int, int32_t, int32_t, int32_t, int32_t);

// 16.16 from a float, bounded so that a row of size pixels cannot overflow: degenerate
// decals can have any texel step.
int32_t to_fixed(float v, float bound)
{
    float f = v * 65536.0f;
    if (!(f > -bound))
        return (int32_t)-bound; // also a value that is no number
    return f < bound ? (int32_t)f : (int32_t)bound;
}

float edge_x(span_point a, span_point b, float y)
{
    // A level edge has no slope to divide by, so its first end stands for it.
    if (b.y == a.y)
        return a.x;
    return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

void blend_pixel(unsigned char* out, const unsigned char* texel, int alpha)
{
    if (alpha == 255) {
        memcpy(out, texel, 3);
    } else if (alpha != 0) {
        // The division truncates, and the SIMD routine has to give the same result: texel 200 at
        // alpha 128 over pixel 100 gives (25600 + 12700) / 255 = 150.
        for (int c = 0; c < 3; c++)
            out[c] = (unsigned char)((texel[c] * alpha + out[c] * (255 - alpha)) / 255);
    }
}

} // namespace

void raster_ground_span(unsigned char* image, int size, const unsigned char* texels, int width,
    int height, span_point top, span_point left, span_point bottom, span_point right,
    span_point reference, span_point step_x, span_point step_y)
{
    // A row belongs to the quad when its centre lies below top.y and not below bottom.y. With an
    // edge at y = 2.5, the quad above it ends with row 2 and the quad below starts with row 3, so
    // a shared edge is neither drawn twice nor left open.
    float first_row = floorf(top.y - 0.5f) + 1.0f;
    float last_row = floorf(bottom.y - 0.5f);
    // The negated comparisons also reject values that are no number, and they run before the casts
    // to int below.
    if (!(first_row < (float)size) || !(last_row >= 0.0f))
        return;
    int r0 = first_row > 0.0f ? (int)first_row : 0;
    int r1 = last_row < (float)(size - 1) ? (int)last_row : size - 1;

    // Magnified in some direction: bilinear; otherwise the nearest texel.
    bool bilinear = step_x.x * step_x.x + step_x.y * step_x.y < 1.0f ||
        step_y.x * step_y.x + step_y.y * step_y.y < 1.0f;
    blend_row row = bilinear ? (use_mmx ? blend_span_bilinear_mmx : blend_span_bilinear)
                             : (use_mmx ? blend_span_nearest_mmx : blend_span_nearest);
    const float start_bound = 536870912.0f; // 2^29: a start plus a row of steps stays in range
    // With size 256 a step is held to 2^21, which is 32 texels per pixel; start and steps together
    // then stay within 2^30.
    float step_bound = start_bound / (float)size;
    int32_t du = to_fixed(step_x.x, step_bound), dv = to_fixed(step_x.y, step_bound);

    for (int r = r0; r <= r1; r++) {
        float yc = (float)r + 0.5f;
        // Each side of the quad is two edges that meet at its left or right corner, so the row's
        // height relative to that corner selects the edge.
        float left_x = yc < left.y ? edge_x(top, left, yc) : edge_x(left, bottom, yc);
        float right_x = yc < right.y ? edge_x(top, right, yc) : edge_x(right, bottom, yc);
        float first = floorf(left_x - 0.5f) + 1.0f;
        float last = floorf(right_x - 0.5f);
        if (!(first < (float)size) || !(last >= 0.0f))
            continue;
        int c0 = first > 0.0f ? (int)first : 0;
        int c1 = last < (float)(size - 1) ? (int)last : size - 1;
        // A sliver that passes between two pixel centres covers no column in this row.
        if (c1 < c0)
            continue;
        // The position is computed anew from the reference point for each row, so the rounding of
        // du and dv cannot build up from row to row.
        float px = (float)c0 + 0.5f - reference.x, py = yc - reference.y;
        int32_t u = to_fixed(px * step_x.x + py * step_y.x, start_bound);
        int32_t v = to_fixed(px * step_x.y + py * step_y.y, start_bound);
        row(image + 3 * ((size_t)r * size + c0), c1 - c0 + 1, texels, width, height, u, v, du, dv);
    }
}

void blend_span_nearest(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    for (int k = 0; k < count; k++) {
        // The shift rounds down, so -0.25 texels becomes -1 and is then clamped to 0.
        int tx = clamp_int(u >> 16, 0, width - 1);
        int ty = clamp_int(v >> 16, 0, height - 1);
        const unsigned char* texel = texels + 4 * ((size_t)ty * width + tx);
        blend_pixel(out, texel, texel[3]);
        out += 3;
        u += du;
        v += dv;
    }
}

void blend_span_bilinear(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    // A side of one texel has no neighbour to blend with: it stays at 0 with no weight.
    int u_limit = width > 1 ? width * 256 - 257 : 0;
    // The limit is the last position that still has a following row: height 4 gives 767, which is
    // row 2 with fraction 255, so the row after it is 3 and stays inside the image.
    int v_limit = height > 1 ? height * 256 - 257 : 0;
    for (int k = 0; k < count; k++) {
        // Texel centres lie at half positions, hence the shift by 0x8000: u = 1.5 texels becomes
        // 256, which is texel 1 with fraction 0.
        int uu = clamp_int((u - 0x8000) >> 8, 0, u_limit);
        int vv = clamp_int((v - 0x8000) >> 8, 0, v_limit);
        int fu = uu & 255, fv = vv & 255;
        int x0 = uu >> 8, z0 = vv >> 8;
        int x1 = width > 1 ? x0 + 1 : x0;
        const unsigned char* row0 = texels + 4 * (size_t)z0 * width;
        const unsigned char* row1 = height > 1 ? row0 + 4 * (size_t)width : row0;
        // The four weights sum to 65536, which the shift by 16 divides out again. For fu = 64 and
        // fv = 128 they are 24576, 8192, 24576 and 8192.
        int w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv,
            w11 = fu * fv;
        unsigned char texel[4];
        for (int c = 0; c < 4; c++) {
            texel[c] = (unsigned char)((w00 * row0[4 * x0 + c] + w10 * row0[4 * x1 + c] +
                                           w01 * row1[4 * x0 + c] + w11 * row1[4 * x1 + c]) >>
                16);
        }
        blend_pixel(out, texel, texel[3]);
        out += 3;
        u += du;
        v += dv;
    }
}

void modulate_shading_span(unsigned char* out, int count, const unsigned char* shading, int dim,
    uint32_t x, uint32_t step, uint32_t z)
{
    // Positions are unsigned, so only the upper end needs a limit. It keeps a second row and
    // column available and requires dim to be at least 2, as a smaller value would wrap around.
    uint32_t limit = (uint32_t)dim * 256 - 257;
    uint32_t zz = z >> 8 < limit ? z >> 8 : limit;
    uint32_t fv = zz & 255;
    const unsigned char* row0 = shading + 3 * (size_t)dim * (zz >> 8);
    const unsigned char* row1 = row0 + 3 * (size_t)dim;
    for (int k = 0; k < count; k++) {
        uint32_t xx = x >> 8 < limit ? x >> 8 : limit;
        uint32_t fu = xx & 255;
        size_t at = 3 * (size_t)(xx >> 8);
        uint32_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv,
                 w11 = fu * fv;
        for (int c = 0; c < 3; c++) {
            uint32_t light = w00 * row0[at + c] + w10 * row0[at + 3 + c] + w01 * row1[at + c] +
                w11 * row1[at + 3 + c];
            // The shift removes 16 bits of weights and 7 bits of half intensity: shading 128 gives
            // light 2^23 and leaves the pixel alone, while shading 192 turns 200 into 300, which
            // is cut to 255. The largest product, 255 * 65536 * 255, still fits 32 unsigned bits
            // but not a signed int.
            uint32_t value = (light * out[c]) >> 23;
            out[c] = (unsigned char)(value < 255 ? value : 255);
        }
        out += 3;
        x += step;
    }
}
