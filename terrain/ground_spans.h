// The inner loops of the software ground textures: a textured convex quad blended into an RGB
// image row by row, and the rows multiplied by the terrain's shading. Each row routine has a
// plain form and one in the processor's SIMD instructions, chosen at run time.
#pragma once

#include <stdint.h>

// 1 when the SIMD row routines are used: set by cpu_has_mmx, cleared again by --nommx.
extern int use_mmx;

// Sets use_mmx when the processor reports MMX (CPUID function 1, EDX bit 23); never clears it.
void cpu_has_mmx();
// The choice cpu_has_mmx makes from what CPUID function 1 answered (answered 0: no answer).
void note_processor_features(int answered, unsigned int edx);

struct span_point {
    float x;
    float y;
};

// Blends the quad with corners top (least y), left, bottom and right, in pixel coordinates,
// into the size x size RGB image. Texel coordinates are affine: at pixel centre p they are
// (p - reference) . (step_x, step_y) in texels of the RGBA image of width x height. The image
// is magnified bilinearly, else sampled at the nearest texel; texels outside it are clamped.
void raster_ground_span(unsigned char* image, int size, const unsigned char* texels, int width,
    int height, span_point top, span_point left, span_point bottom, span_point right,
    span_point reference, span_point step_x, span_point step_y);

// One row of a span: count pixels from out, texel position (u, v) in 16.16 texels, advanced by
// (du, dv) per pixel; alpha 255 replaces a pixel, 0 leaves it.
void blend_span_nearest(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv);
void blend_span_bilinear(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv);
void blend_span_nearest_mmx(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv);
void blend_span_bilinear_mmx(unsigned char* out, int count, const unsigned char* texels, int width,
    int height, int32_t u, int32_t v, int32_t du, int32_t dv);

// Multiplies count RGB pixels by the shading (RGB at half intensity, dim x dim samples) at
// sample position (x + k step, z) for pixel k, in 16.16 samples; 128 leaves a pixel as it is.
void modulate_shading_span(unsigned char* out, int count, const unsigned char* shading, int dim,
    uint32_t x, uint32_t step, uint32_t z);
void modulate_shading_span_mmx(unsigned char* out, int count, const unsigned char* shading, int dim,
    uint32_t x, uint32_t step, uint32_t z);
