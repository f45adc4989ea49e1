// Height field reading and writing. Samples are 16-bit values v scaled to
// min + v x (max - min) / 65535; their bytes feed a digest that --super-debug logs.
#include "terrain/height_field.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/png_image.h"
#include "resources/ripemd160.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/whole_file.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_settings.h"

namespace {

// Loading goes through read_height_field, which checks the text header, fills the geometry fields,
// allocates the heights and then takes the samples from the rest of the same file or from the
// picture, depending on the one character after the header. Both readers store the samples row by
// row along z and hash the same byte pairs, so equal samples give an equal digest from either
// source. Saving first finds the true range of the heights, because both the header and the 16-bit
// quantisation depend on it.
const long double inverse_65535 = 1.0 / 65535; // the double constant, used in extended precision
const int sample_chunk = 32768;                // samples read and hashed at a time

struct height_scale {
    long double min;
    long double range;
};

// With min -10 and range 50, v = 13107, a fifth of 65535, gives 0. The sum stays in long double
// and is rounded to float once, at the end.
float scaled_height(const height_scale& scale, unsigned v)
{
    return (float)(scale.min + (long double)v * scale.range * inverse_65535);
}

void refuse_header(const char* reason)
{
    console_print(reason);
    console_print("Error reading heights");
}

// Raw samples after ':', low byte first; reading past the end gives 0xFF bytes.
void read_raw_samples(
    terrain_data* terrain, stream* file, const height_scale& scale, ripemd160_state* digest)
{
    size_t total = (size_t)terrain->dim * terrain->dim;
    // One 64 KiB buffer serves the whole file: the largest dim, 8193, makes 67125249 samples, read
    // in 2049 rounds of which the last holds 16385.
    unsigned char* bytes = (unsigned char*)xmalloc(2 * (size_t)sample_chunk);
    for (size_t first = 0; first < total; first += sample_chunk) {
        size_t count = total - first < (size_t)sample_chunk ? total - first : (size_t)sample_chunk;
        int got = stream_read(file, bytes, (uint32_t)(2 * count));
        // After a short or failed read the buffer still holds bytes of the previous round;
        // overwriting them keeps them out of both heights and digest. A sample missing entirely
        // becomes 65535, the maximum height.
        for (size_t k = got > 0 ? (size_t)got : 0; k < 2 * count; k++)
            bytes[k] = 0xFF;
        ripemd160_update(digest, bytes, (int)(2 * count));
        for (size_t k = 0; k < count; k++)
            terrain->heights[first + k] =
                scaled_height(scale, bytes[2 * k] | (unsigned)bytes[2 * k + 1] << 8);
    }
    free(bytes);
}

// Samples from terrain.png of any size: sample (x, z) takes pixel (min(x, w - 1), min(z, h - 1)).
// An unreadable picture leaves the ground flat at the minimum and feeds the digest nothing.
void read_png_samples(
    terrain_data* terrain, const char* folder, const height_scale& scale, ripemd160_state* digest)
{
    int dim = terrain->dim;
    std::string name = std::string(folder) + "/terrain.png";
    uint16_t* pixels = nullptr;
    int width = 0, height = 0;
    // pixels starts as null, so the free below is harmless even when nothing was allocated.
    if (!read_png_grey16(name.c_str(), &pixels, &width, &height) || width < 1 || height < 1) {
        free(pixels);
        float minimum = (float)scale.min;
        for (size_t k = 0; k < (size_t)dim * dim; k++)
            terrain->heights[k] = minimum;
        return;
    }
    unsigned char* row_bytes = (unsigned char*)xmalloc(2 * (size_t)dim);
    for (int z = 0; z < dim; z++) {
        // With dim 2049 and a picture of 2048 x 2048, the last row and column are each used twice.
        const uint16_t* row = pixels + (size_t)(z < height ? z : height - 1) * width;
        for (int x = 0; x < dim; x++) {
            unsigned v = row[x < width ? x : width - 1];
            // Splitting by value rather than copying memory gives the raw file's byte order on any
            // machine: 0x1234 is hashed as 0x34, 0x12.
            row_bytes[2 * x] = (unsigned char)(v & 0xFF);
            row_bytes[2 * x + 1] = (unsigned char)(v >> 8);
            terrain->heights[x + (size_t)dim * z] = scaled_height(scale, v);
        }
        ripemd160_update(digest, row_bytes, 2 * dim);
    }
    free(row_bytes);
    free(pixels);
}

void log_digest(ripemd160_state* digest)
{
    // Twenty bytes make 40 digits; each snprintf overwrites the terminator of the one before, and
    // the last terminator takes the 41st place.
    char hex[41];
    for (int k = 0; k < 20; k++)
        snprintf(hex + 2 * k, 3, "%02x", digest->digest[k]);
    log_printf("%s\n", hex);
}

} // namespace

int read_height_field(terrain_data* terrain, const char* folder)
{
    stream* file = open_track_file(folder, "terrain.hf", "rb", 1);
    if (!file)
        return 0;
    int levels;
    float spacing, minimum, maximum;
    // The space that ends the format skips white space after the fourth number, so the next
    // character read is the one that tells raw samples from a picture.
    if (stream_scanf(file, "%d %f %f %f ", &levels, &spacing, &minimum, &maximum) != 4) {
        refuse_header("Bad height field parameters");
        stream_close(file);
        return 0;
    }
    char reason[128];
    // This must precede the shift and the allocation sized from levels. The record is written only
    // after both header checks, so a refused header leaves it untouched.
    if (levels < min_terrain_levels || levels > max_terrain_levels) {
        snprintf(reason, sizeof reason, "Bad height field size %d (%d to %d allowed)", levels,
            (int)min_terrain_levels, (int)max_terrain_levels);
        refuse_header(reason);
        stream_close(file);
        return 0;
    }
    if (!isfinite(spacing) || !(spacing > 0.0f) || !isfinite(minimum) || !isfinite(maximum)) {
        refuse_header("Bad height field spacing or height range");
        stream_close(file);
        return 0;
    }

    // Levels 6 gives n = 64 tiles a side and dim 129: two sample intervals per tile plus the
    // closing sample. The world is then 128 spacings wide.
    int n = 1 << levels;
    terrain->sample_spacing = spacing;
    terrain->levels = levels;
    terrain->dim = 2 * n + 1;
    terrain->world_size = 2.0f * (float)n * spacing;
    terrain->tile_size = 2.0f * spacing;
    terrain->detail = terrain_detail;
    terrain->max_height = maximum;
    terrain->min_height = minimum;
    terrain->heights_generation = 1;
    size_t samples = (size_t)terrain->dim * terrain->dim;
    terrain->heights = (float*)xmalloc(samples * sizeof(float));

    // Subtracting in long double keeps the range from being rounded to float before it scales the
    // samples.
    height_scale scale = {(long double)minimum, (long double)maximum - (long double)minimum};
    ripemd160_state digest;
    ripemd160_init(&digest);
    // Anything but ':' selects the picture, including the end of the file, which is what follows
    // the header that write_height_field writes.
    if (stream_getc(file) == ':')
        read_raw_samples(terrain, file, scale, &digest);
    else
        read_png_samples(terrain, folder, scale, &digest);
    ripemd160_final(&digest);
    if (debug_level == 2)
        log_digest(&digest);
    stream_close(file);
    return 1;
}

void find_height_range(const terrain_data* terrain, float* minimum, float* maximum)
{
    size_t samples = (size_t)terrain->dim * terrain->dim;
    *minimum = *maximum = terrain->heights[0];
    for (size_t k = 1; k < samples; k++) {
        float h = terrain->heights[k];
        if (h < *minimum)
            *minimum = h;
        if (h > *maximum)
            *maximum = h;
    }
}

void write_height_png(
    const terrain_data* terrain, float minimum, float maximum, whole_file* png_file)
{
    size_t samples = (size_t)terrain->dim * terrain->dim;
    uint16_t* values = (uint16_t*)xmalloc(samples * sizeof(uint16_t));
    // Flat ground has no range to divide by; scale 0 turns every sample into value 0, which reads
    // back as the minimum.
    double scale = maximum > minimum ? 1.0 / ((double)maximum - (double)minimum) : 0.0;
    for (size_t k = 0; k < samples; k++) {
        // Adding 0.5 makes the cast round to nearest: height 50 in a range of 0 to 100 gives
        // 32768. The maximum comes to 65535.5 and is held at 65535 by the clamp below.
        double v = ((double)terrain->heights[k] - minimum) * scale * 65535.0 + 0.5;
        values[k] = (uint16_t)(v > 0.0 ? (v < 65535.0 ? (int)v : 65535) : 0);
    }
    write_png_grey16_into(png_file, values, terrain->dim, terrain->dim);
    free(values);
}

void write_height_field(terrain_data* terrain, whole_file* hf_file, whole_file* png_file)
{
    float minimum, maximum;
    find_height_range(terrain, &minimum, &maximum);
    terrain->min_height = minimum;
    terrain->max_height = maximum;
    whole_file_printf(
        hf_file, "%d %f %f %f\n", terrain->levels, terrain->sample_spacing, minimum, maximum);
    write_height_png(terrain, minimum, maximum, png_file);
}
