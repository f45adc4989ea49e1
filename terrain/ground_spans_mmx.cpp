// The SIMD row routines, in SSE2 integer instructions (which unlike MMX need no state switch
// around the program's floating point): one pixel per iteration with all its channels in one
// register; the shading row blends its two sample rows once for the whole span. They compute
// exactly what the plain routines do, only faster.
#include <cpuid.h>
#include <emmintrin.h>
#include <string.h>

#include "terrain/clamp.h"
#include "terrain/ground_spans.h"

namespace {

int32_t read_rgba(const unsigned char* p)
{
    int32_t word;
    memcpy(&word, p, 4);
    return word;
}

int32_t read_rgb(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16; }

// Two pixels as eight 16-bit lanes, a first.
__m128i pair_lanes(int32_t a, int32_t b)
{
    __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
    return _mm_unpacklo_epi8(both, _mm_setzero_si128());
}

// Four lanes of w0 then four of w1.
__m128i weight_pair(int w0, int w1)
{
    return _mm_unpacklo_epi64(_mm_set1_epi16((short)w0), _mm_set1_epi16((short)w1));
}

void store_rgb(unsigned char* out, __m128i lanes16)
{
    int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(lanes16, lanes16));
    memcpy(out, &word, 3);
}

// (texel a + pixel (255 - a)) / 255 per channel; the division is exact for these sums.
void blend_pixel(unsigned char* out, __m128i texel16, int alpha)
{
    if (alpha == 0)
        return;
    if (alpha == 255) {
        store_rgb(out, texel16);
        return;
    }
    __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(read_rgb(out)), _mm_setzero_si128());
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(texel16, _mm_set1_epi16((short)alpha)),
        _mm_mullo_epi16(p, _mm_set1_epi16((short)(255 - alpha))));
    __m128i q =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
    store_rgb(out, q);
}

// The bilinear sum of four samples of 4 channels with 8-bit fractions, as 32-bit lanes:
// (256 - fu)(256 - fv) s00 + fu (256 - fv) s10 + (256 - fu) fv s01 + fu fv s11.
__m128i bilinear_sum(__m128i top_pair, __m128i bottom_pair, int fu, int fv)
{
    __m128i wx = weight_pair(256 - fu, fu);
    __m128i pt = _mm_mullo_epi16(top_pair, wx);
    __m128i pb = _mm_mullo_epi16(bottom_pair, wx);
    __m128i top = _mm_add_epi16(pt, _mm_srli_si128(pt, 8)); // at most 65280
    __m128i bottom = _mm_add_epi16(pb, _mm_srli_si128(pb, 8));
    __m128i rows = _mm_unpacklo_epi64(top, bottom);
    __m128i wy = weight_pair(256 - fv, fv);
    __m128i lo = _mm_mullo_epi16(rows, wy);
    __m128i hi = _mm_mulhi_epu16(rows, wy);
    return _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
}

// Sample columns whose vertical blend is kept at a time.
const int span_columns = 1024;

// By the fraction fu: (256 - fu) for the three channels of one column, fu for the next's.
const __m128i* along_x_weights()
{
    static __m128i table[256];
    static bool made = false;
    if (!made) {
        for (int fu = 0; fu < 256; fu++)
            table[fu] = _mm_set_epi16(0, 0, (short)fu, (short)fu, (short)fu, (short)(256 - fu),
                (short)(256 - fu), (short)(256 - fu));
        made = true;
    }
    return table;
}

// out[k] = (256 - fv) a[k] + fv b[k] for count bytes; at most 65280, so 16 bits hold it.
void blend_rows(uint16_t* out, const unsigned char* a, const unsigned char* b, int count, int fv)
{
    __m128i wa = _mm_set1_epi16((short)(256 - fv)), wb = _mm_set1_epi16((short)fv);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        __m128i va =
            _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(a + k)), _mm_setzero_si128());
        __m128i vb =
            _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(b + k)), _mm_setzero_si128());
        _mm_storeu_si128(
            (__m128i*)(out + k), _mm_add_epi16(_mm_mullo_epi16(va, wa), _mm_mullo_epi16(vb, wb)));
    }
    for (; k < count; k++)
        out[k] = (uint16_t)(a[k] * (256 - fv) + b[k] * fv);
}

} // namespace

void note_processor_features(int answered, unsigned int edx)
{
    if (answered && (edx & bit_MMX))
        use_mmx = 1;
}

void cpu_has_mmx()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    int answered = __get_cpuid(1, &a, &b, &c, &d);
    note_processor_features(answered, d);
}

void blend_span_nearest_mmx(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    for (int k = 0; k < count; k++) {
        int tx = clamp_int(u >> 16, 0, width - 1);
        int ty = clamp_int(v >> 16, 0, height - 1);
        const unsigned char* texel = texels + 4 * ((size_t)ty * width + tx);
        blend_pixel(out,
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(read_rgba(texel)), _mm_setzero_si128()), texel[3]);
        out += 3;
        u += du;
        v += dv;
    }
}

void blend_span_bilinear_mmx(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    int u_limit = width > 1 ? width * 256 - 257 : 0;
    int v_limit = height > 1 ? height * 256 - 257 : 0;
    size_t next_column = width > 1 ? 4 : 0;
    size_t next_row = height > 1 ? 4 * (size_t)width : 0;
    for (int k = 0; k < count; k++) {
        int uu = clamp_int((u - 0x8000) >> 8, 0, u_limit);
        int vv = clamp_int((v - 0x8000) >> 8, 0, v_limit);
        const unsigned char* t = texels + 4 * ((size_t)(vv >> 8) * width + (uu >> 8));
        __m128i sum = bilinear_sum(pair_lanes(read_rgba(t), read_rgba(t + next_column)),
            pair_lanes(read_rgba(t + next_row), read_rgba(t + next_row + next_column)), uu & 255,
            vv & 255);
        __m128i texel = _mm_srli_epi32(sum, 16);
        int alpha = _mm_cvtsi128_si32(_mm_srli_si128(texel, 12));
        blend_pixel(out, _mm_packs_epi32(texel, texel), alpha);
        out += 3;
        u += du;
        v += dv;
    }
}

void modulate_shading_span_mmx(unsigned char* out, int count, const unsigned char* shading, int dim,
    uint32_t x, uint32_t step, uint32_t z)
{
    // Per sample column of the two rows, the vertical blend (256 - fv) s0 + fv s1 of each
    // channel; then per pixel only the blend along x remains.
    static uint16_t vertical[3 * span_columns + 8];
    uint32_t limit = (uint32_t)dim * 256 - 257;
    uint32_t zz = z >> 8 < limit ? z >> 8 : limit;
    int fv = (int)(zz & 255);
    const unsigned char* row0 = shading + 3 * (size_t)dim * (zz >> 8);
    const unsigned char* row1 = row0 + 3 * (size_t)dim;
    const __m128i* weights = along_x_weights();
    int k = 0;
    while (k < count) {
        int first = (int)((x >> 8 < limit ? x >> 8 : limit) >> 8);
        int columns = dim - first < span_columns ? dim - first : span_columns;
        blend_rows(vertical, row0 + 3 * (size_t)first, row1 + 3 * (size_t)first, 3 * columns, fv);
        for (; k < count; k++) {
            uint32_t xx = x >> 8 < limit ? x >> 8 : limit;
            int column = (int)(xx >> 8) - first;
            if (column + 1 >= columns)
                break;
            // 32-bit products of both columns' channels, then their sum per channel.
            __m128i v = _mm_loadu_si128((const __m128i*)(vertical + 3 * column));
            __m128i w = weights[xx & 255];
            __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
            __m128i light = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi),
                _mm_unpacklo_epi16(_mm_srli_si128(lo, 6), _mm_srli_si128(hi, 6)));
            __m128i p = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(read_rgb(out)), _mm_setzero_si128()),
                _mm_setzero_si128());
            // light x pixel >> 23 in 64-bit halves: the product needs 32 bits.
            __m128i even = _mm_srli_epi64(_mm_mul_epu32(light, p), 23);
            __m128i odd =
                _mm_srli_epi64(_mm_mul_epu32(_mm_srli_si128(light, 4), _mm_srli_si128(p, 4)), 23);
            __m128i value = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
            store_rgb(out, _mm_packs_epi32(value, value));
            out += 3;
            x += step;
        }
    }
}
