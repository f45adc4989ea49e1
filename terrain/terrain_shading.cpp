// Terrain shading and the lightmap blocks. The shading bytes hold light at half intensity, so
// that a value of 128 leaves a ground texel as it is and brighter light can double it.
#include "terrain/terrain_shading.h"

#include <GL/gl.h>
#include <string.h>

#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/start_settings.h"
#include "resources/track_lighting.h"
#include "terrain/clamp.h"
#include "terrain/ground_rings.h"

namespace {

// A normal component as a byte: trunc(c x 127), kept to -127..127, plus 128.
unsigned char normal_byte(float c)
{
    float scaled = c * 127.0f;
    int v = scaled > -127.0f ? (scaled < 127.0f ? (int)scaled : 127) : -127; // NaN gives -127
    return (unsigned char)(v + 128);
}

// Light as a byte, truncated: 0.5 gives 127.5 and so 127. The range is tested before the cast
// because converting an out-of-range float to int is undefined; the negated test also sends NaN to
// 0.
unsigned char light_byte(float v)
{
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled < 255.0f ? (unsigned char)(int)scaled : 255;
}

} // namespace

// Recomputes the light of the samples x0..x1 by z0..z1, both ends included, after a change of
// heights or shadows. The corners are clamped here because fill_normal_bytes indexes with them
// unchecked. Without shading or shadow bytes nothing happens, not even the invalidation.
void update_terrain_shading(terrain_data* terrain, int x0, int z0, int x1, int z1)
{
    if (!terrain->shading || !terrain->shadows)
        return;
    int last = terrain->dim - 1;
    x0 = clamp_int(x0, 0, last);
    z0 = clamp_int(z0, 0, last);
    x1 = clamp_int(x1, 0, last);
    z1 = clamp_int(z1, 0, last);
    const track_lighting_state& light = track_lighting;
    for (int z = z0; z <= z1; z++) {
        for (int x = x0; x <= x1; x++) {
            float n[3];
            sample_normal(terrain, x, z, n);
            float facing = clamp_unit(light.sun_vector[0] * n[0] + light.sun_vector[1] * n[1] +
                light.sun_vector[2] * n[2]);
            size_t sample = (size_t)x + (size_t)terrain->dim * z;
            // A shadow byte of 255 removes the sun entirely and leaves the ambient light; 0 lets
            // all of it through.
            float lit = facing * (1.0f - (float)terrain->shadows[sample] / 255.0f);
            unsigned char* out = terrain->shading + 3 * sample;
            // Halving before the conversion keeps light up to 2.0 in range: sun plus ambient of
            // 1.0 is stored as 127, and 2.0 as 255.
            for (int c = 0; c < 3; c++)
                out[c] = light_byte((light.sun_color[c] * lit + light.ambient[c]) * 0.5f);
        }
    }
    fill_normal_bytes(terrain, x0, z0, x1, z1);
    // This comes after both byte arrays are written, since the textures marked here are rebuilt
    // from them.
    invalidate_ground_textures(terrain, x0, z0, x1, z1);
}

// Expects corners already inside the terrain. Does nothing unless normal maps are on and their
// bytes are allocated.
void fill_normal_bytes(terrain_data* terrain, int x0, int z0, int x1, int z1)
{
    if (!terrain->normal_maps_on || !terrain->normal_bytes)
        return;
    for (int z = z0; z <= z1; z++) {
        for (int x = x0; x <= x1; x++) {
            float n[3];
            sample_normal(terrain, x, z, n);
            size_t sample = (size_t)x + (size_t)terrain->dim * z;
            unsigned char* out = terrain->normal_bytes + 3 * sample;
            out[0] = normal_byte(n[0]);
            // The middle byte carries the sunlight share (255 unshadowed, 0 in full shadow) in
            // place of the normal's y component.
            out[1] = (unsigned char)(255 - terrain->shadows[sample]);
            out[2] = normal_byte(n[2]);
        }
    }
}

void invalidate_ground_textures(terrain_data* terrain, int x0, int z0, int x1, int z1)
{
    // Back end 1 marks its ground textures at once. For the others only block bits are set here,
    // and upload_dirty_lightmap_blocks marks the ground textures when it takes each block.
    if (terrain->back_end == 1) {
        mark_ground_textures_stale(terrain, x0, z0, x1, z1);
        return;
    }
    if (!terrain->lightmap_dirty_bits)
        return;
    int m = terrain->lightmap_blocks_per_side;
    // The clamp keeps a sample on the far edge from selecting a block past the last one.
    int bx0 = clamp_int(x0 / lightmap_block_samples, 0, m - 1);
    int bx1 = clamp_int(x1 / lightmap_block_samples, 0, m - 1);
    int bz0 = clamp_int(z0 / lightmap_block_samples, 0, m - 1);
    int bz1 = clamp_int(z1 / lightmap_block_samples, 0, m - 1);
    for (int bz = bz0; bz <= bz1; bz++) {
        for (int bx = bx0; bx <= bx1; bx++) {
            int index = bx + m * bz;
            terrain->lightmap_dirty_bits[index >> 3] |= (unsigned char)(1 << (index & 7));
        }
    }
}

// Refreshes at most limit dirty blocks, or all of them when limit is 0. The cursor persists
// between calls, so small limits still work round the whole grid instead of favouring the first
// blocks.
void upload_dirty_lightmap_blocks(terrain_data* terrain, int limit)
{
    if (terrain->back_end != 2 && terrain->back_end != 3)
        return;
    if (!terrain->lightmap_dirty_bits)
        return;
    int m = terrain->lightmap_blocks_per_side;
    int blocks = m * m;
    if (limit == 0)
        limit = blocks;
    int uploaded = 0;
    int bound = 0;
    // Each block is examined at most once per call, so the loop ends even when fewer than limit
    // blocks are dirty.
    for (int examined = 0; examined < blocks && uploaded < limit; examined++) {
        int index = terrain->lightmap_upload_cursor;
        terrain->lightmap_upload_cursor = index + 1 == blocks ? 0 : index + 1;
        unsigned char* byte = &terrain->lightmap_dirty_bits[index >> 3];
        unsigned char bit = (unsigned char)(1 << (index & 7));
        if (!(*byte & bit))
            continue;
        *byte &= (unsigned char)~bit;
        uploaded++;
        int bx = index % m, bz = index / m;
        int sx = lightmap_block_samples * bx, sz = lightmap_block_samples * bz;
        // Done before the texture test, so the ground textures go stale even when there is no
        // lightmap texture to fill.
        mark_ground_textures_stale(
            terrain, sx, sz, sx + lightmap_block_samples, sz + lightmap_block_samples);
        unsigned int texture = terrain->lightmap_textures ? terrain->lightmap_textures[index] : 0;
        if (!texture)
            continue; // no GL context: nothing to upload to
        build_lightmap_block(terrain, bx, bz);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, lightmap_block_texels(terrain, bx),
            lightmap_block_texels(terrain, bz), GL_RGB, GL_UNSIGNED_BYTE, terrain->pixel_buffer);
        bound = 1;
    }
    if (bound)
        glBindTexture(GL_TEXTURE_2D, 0);
}

// Blocks per side: whole runs of 128 samples, divided by three and rounded up. A dim of 1025 gives
// 8 runs and 3 blocks; a dim of 128 or less gives 0, which create_lightmap_textures reports as an
// error.
int lightmap_blocks_for(const terrain_data* terrain) { return ((terrain->dim - 1) / 128 + 2) / 3; }

int lightmap_block_texels(const terrain_data* terrain, int b)
{
    // The samples left from this block to the terrain's end plus a margin on both sides, rounded
    // up to a power of two and capped: 300 needed texels become 512 if the cap allows it.
    int needed = (terrain->dim - 1) - lightmap_block_samples * b + 2 * lightmap_margin;
    int texels = 1;
    while (texels < needed && texels < lightmap_max_texels)
        texels *= 2;
    return texels;
}

// Fills pixel_buffer with tightly packed RGB texels, overwriting the previous block, so each block
// must be handed to GL before the next is built.
void build_lightmap_block(terrain_data* terrain, int bx, int bz)
{
    int width = lightmap_block_texels(terrain, bx), height = lightmap_block_texels(terrain, bz);
    int last = terrain->dim - 1;
    // Texel 0 lies lightmap_margin samples before the block, so neighbouring textures overlap.
    // Coordinates off the terrain are clamped in the loops, which repeats the edge sample there
    // and in the padding up to the power of two.
    int first_x = lightmap_block_samples * bx - lightmap_margin;
    int first_z = lightmap_block_samples * bz - lightmap_margin;
    // The terrain shader lights the ground itself from the normals.
    const unsigned char* source =
        terrain->normal_maps_on ? terrain->normal_bytes : terrain->shading;
    unsigned char* out = terrain->pixel_buffer;
    for (int tz = 0; tz < height; tz++) {
        const unsigned char* row =
            source + 3 * (size_t)terrain->dim * clamp_int(first_z + tz, 0, last);
        for (int tx = 0; tx < width; tx++) {
            memcpy(out, row + 3 * clamp_int(first_x + tx, 0, last), 3);
            out += 3;
        }
    }
}

int create_lightmap_textures(terrain_data* terrain)
{
    int m = lightmap_blocks_for(terrain);
    if (m == 0) {
        console_print("Error creating low LOD textures");
        return 0;
    }
    terrain->lightmap_textures = (unsigned int*)xmalloc((size_t)m * m * sizeof(unsigned int));
    terrain->lightmap_blocks_per_side = m;
    for (int bz = 0; bz < m; bz++) {
        for (int bx = 0; bx < m; bx++) {
            build_lightmap_block(terrain, bx, bz);
            terrain->lightmap_textures[bx + m * bz] =
                create_texture_single_level(terrain->pixel_buffer,
                    lightmap_block_texels(terrain, bx), lightmap_block_texels(terrain, bz), 3);
        }
    }
    terrain->lightmap_texel = 1.0f / (float)lightmap_block_texels(terrain, m - 1);
    terrain->lightmap_dirty_bits = (unsigned char*)xmalloc(((size_t)m * m + 7) / 8);
    // All bits start clear because every block has just been uploaded.
    memset(terrain->lightmap_dirty_bits, 0, ((size_t)m * m + 7) / 8);
    terrain->lightmap_upload_cursor = 0;
    if (debug_level >= 1)
        log_printf(
            "%dx%d low detail textures needed for %dx%d field\n", m, m, terrain->dim, terrain->dim);
    return 1;
}
