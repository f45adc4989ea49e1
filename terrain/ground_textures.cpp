// The ground texture cache: back-end choice, placeholders, ring scrolling as the eye moves and
// the order of rebuilding (unbuilt ring slots coarse first, then the oldest stale texture). With
// normal maps on, every texture has a normal and a specular companion of the same area.
#include "terrain/ground_textures.h"

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/display.h"
#include "platform/gl_caps.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/mip_chain.h"
#include "resources/track_lighting.h"
#include "terrain/ground_compose.h"
#include "terrain/ground_passes.h"
#include "terrain/ground_rings.h"
#include "terrain/terrain_settings.h"

namespace {

// The terrain has 1 << levels tiles per side, so 10 levels give 16 blocks per side. The result is
// also the row length of the block arrays. levels must be at least block_ring_level, as a negative
// shift is undefined.
int blocks_per_side(const terrain_data* terrain)
{
    return 1 << (terrain->levels - block_ring_level);
}

// Back end 2 draws in the window's back buffer: a texture larger than the window would copy
// pixels that were never drawn.
int largest_copy_size()
{
    int side = 256;
    if (game_display) {
        int window =
            game_display->width < game_display->height ? game_display->width : game_display->height;
        // Halving keeps the side a power of two: a window whose shorter side is 100 pixels gives
        // 64. Without a display the size stays at 256.
        while (side > 1 && side > window)
            side /= 2;
    }
    return side;
}

// Back end 3 drew into the texture itself; back end 2 drew in the back buffer and copies it.
void finish_ground_texture(terrain_data* terrain, unsigned int texture)
{
    if (terrain->back_end == 3) {
        // The framebuffer object is released first, so that later drawing reaches the window
        // again. The smaller mipmap levels are then derived from the new image.
        gl_ext.bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (ground_mipmaps)
            gl_ext.generate_mipmap(GL_TEXTURE_2D);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Replaces level 0 in place, which needs the storage that make_placeholder_texture
        // created. Where that function turned on automatic mipmap generation, this copy also
        // renews the smaller levels, so no explicit call follows.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, terrain->ground_texture_size,
            terrain->ground_texture_size);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Depth writing has to be on again before the scene is drawn; while the mask is off, even
    // glClear leaves the depth buffer unchanged.
    glDepthMask(GL_TRUE);
}

// The colour texture of the area and, with normal maps on, its normal and specular textures.
void build_textures(terrain_data* terrain, const unsigned int targets[3], int x, int z, int n)
{
    // The composed back end makes colour only. No companion is missed, because
    // choose_ground_back_end turns normal maps on only from back end 2 upwards.
    if (terrain->back_end == 1) {
        raster_ground_texture(terrain, targets[0], x, z, n);
        return;
    }
    begin_ground_texture_pass(terrain, targets[0], x, z, n);
    draw_ground_base_pass(terrain, x, z, n);
    finish_ground_texture(terrain, targets[0]);
    if (!terrain->normal_maps_on)
        return;
    // Each target is finished before the next pass begins: on back end 2 all passes share the same
    // corner of the back buffer, and the next one would draw over an image not yet copied.
    begin_ground_texture_pass(terrain, targets[1], x, z, n);
    draw_ground_normal_pass(terrain, x, z, n);
    finish_ground_texture(terrain, targets[1]);
    begin_ground_texture_pass(terrain, targets[2], x, z, n);
    draw_ground_specular_pass(terrain, x, z, n);
    finish_ground_texture(terrain, targets[2]);
}

void build_block(terrain_data* terrain, int block)
{
    int side = blocks_per_side(terrain);
    unsigned int targets[3] = {terrain->block_textures[block], 0, 0};
    // The companion arrays are null without normal maps, so they may be indexed only under this
    // test.
    if (terrain->normal_maps_on) {
        targets[1] = terrain->block_normal_textures[block];
        targets[2] = terrain->block_specular_textures[block];
    }
    // Blocks are stored row by row and are 64 tiles wide: with 16 blocks per side, block 35 is
    // column 3 of row 2 and starts at tile (192, 128).
    build_textures(terrain, targets, (block % side) << 6, (block / side) << 6, 64);
}

// Takes the ring's place from the current eye_cell, so the ring must already have been scrolled to
// it; otherwise the slot would receive the ground of another cell. For level 3 with origin (5, 7),
// slot 6 is column 2 of row 1 and covers 8 x 8 tiles from tile (56, 64).
void build_ring_slot(terrain_data* terrain, int level, int slot)
{
    int ox = ring_origin(terrain->eye_cell[0], level, terrain->levels);
    int oz = ring_origin(terrain->eye_cell[1], level, terrain->levels);
    const unsigned int targets[3] = {terrain->ring_textures[level][slot],
        terrain->ring_normal_textures[level][slot], terrain->ring_specular_textures[level][slot]};
    build_textures(
        terrain, targets, (ox + (slot & 3)) << level, (oz + (slot >> 2)) << level, 1 << level);
}

// Turns one grid of a ring's texture names on the torus by (dx, dz) cells.
void turn_ring_textures(unsigned int names[ring_slots], int dx, int dz)
{
    // The names are permuted in place, so each one has to be read from a copy.
    unsigned int kept[ring_slots];
    memcpy(kept, names, sizeof kept);
    // Masking with 3 wraps negative shifts as well, since -1 & 3 is 3. With dx = 1, column 0 takes
    // the name of column 1, and column 3 receives the one that scrolled out of column 0. Scrolling
    // therefore neither creates nor deletes a texture, and each name stays in the ring exactly
    // once.
    for (int j = 0; j < ring_side; j++)
        for (int i = 0; i < ring_side; i++)
            names[j * ring_side + i] = kept[((j + dz) & 3) * ring_side + ((i + dx) & 3)];
}

// Moves a level's ring by (dx, dz) cells: the textures turn on a torus so that slots keep
// their cells, and slots that scroll in are unbuilt.
void scroll_ring(terrain_data* terrain, int level, int dx, int dz)
{
    // The companions turn by the same amount as the colour names, so that one slot index still
    // means the same area in all three grids.
    turn_ring_textures(terrain->ring_textures[level], dx, dz);
    if (terrain->normal_maps_on) {
        turn_ring_textures(terrain->ring_normal_textures[level], dx, dz);
        turn_ring_textures(terrain->ring_specular_textures[level], dx, dz);
    }
    int ready[ring_slots], stamps[ring_slots];
    memcpy(ready, terrain->ring_ready[level], sizeof ready);
    memcpy(stamps, terrain->ring_stamps[level], sizeof stamps);
    for (int j = 0; j < ring_side; j++) {
        for (int i = 0; i < ring_side; i++) {
            int slot = j * ring_side + i;
            // Unlike the names, the states do not wrap: a slot keeps its state only if its new
            // cell was inside the old ring. After a jump of four cells or more along one axis,
            // nothing is kept and the whole ring has to be rebuilt.
            bool kept = j + dz >= 0 && j + dz < ring_side && i + dx >= 0 && i + dx < ring_side;
            int old = kept ? (j + dz) * ring_side + (i + dx) : 0;
            // A slot that scrolled in gets ready 0 and stamp 0, so it is found by the search for
            // unbuilt slots and not by the search for stale ones.
            terrain->ring_ready[level][slot] = kept ? ready[old] : 0;
            terrain->ring_stamps[level][slot] = kept ? stamps[old] : 0;
        }
    }
}

} // namespace

// Must run before start_ground_texture_state and create_ground_textures, which rely on the
// normal_maps_on, back_end and ground_texture_size set here. A wish for 3 that yields no
// framebuffer object falls back to back end 1, not to 2.
void choose_ground_back_end(terrain_data* terrain, int wish)
{
    int wanted = ground_texture_pixels;
    terrain->framebuffer = 0;
    if (wish == 3 && gl_caps.has_framebuffer_object && gl_ext.gen_framebuffers) {
        gl_ext.gen_framebuffers(1, &terrain->framebuffer);
    }
    // A name other than 0 is the sign of success; it stays 0 when the wish, the capability or the
    // entry point is lacking.
    if (terrain->framebuffer) {
        terrain->back_end = 3;
        // Drawing goes into the texture itself, so the window's size sets no limit here.
        terrain->ground_texture_size = wanted;
    } else if (wish == 2) {
        terrain->back_end = 2;
        int largest = largest_copy_size();
        terrain->ground_texture_size = wanted < largest ? wanted : largest;
    } else {
        terrain->back_end = 1;
        terrain->ground_texture_size =
            wanted < max_composed_texture_size ? wanted : max_composed_texture_size;
    }
    static const char* const lines[] = {
        "Terrain texture rendering with TexSubImage",
        "Terrain texture rendering with CopyTexSubImage",
        "Terrain texture rendering with framebuffer objects",
    };
    console_print(lines[terrain->back_end - 1]);
    // Normal-mapped ground is drawn by the terrain shader programs into GPU-built textures.
    terrain->normal_maps_on =
        terrain_shaders && track_lighting.dynamic_lighting && terrain->back_end >= 2;
}

void start_ground_texture_state(terrain_data* terrain)
{
    int side = blocks_per_side(terrain);
    size_t blocks = (size_t)side * side;
    // One allocation: colour, then with normal maps the normal and specular names.
    size_t arrays = terrain->normal_maps_on ? 3 : 1;
    // For 256 blocks with normal maps this holds 768 names, the normal ones from index 256 and the
    // specular ones from 512. The two companion pointers only point into this allocation, so only
    // block_textures may be passed to free.
    terrain->block_textures = (unsigned int*)xmalloc(arrays * blocks * sizeof(unsigned int));
    memset(terrain->block_textures, 0, arrays * blocks * sizeof(unsigned int));
    terrain->block_normal_textures =
        terrain->normal_maps_on ? terrain->block_textures + blocks : nullptr;
    terrain->block_specular_textures =
        terrain->normal_maps_on ? terrain->block_textures + 2 * blocks : nullptr;
    terrain->block_stamps = (int*)xmalloc(blocks * sizeof(int));
    // With -1 everywhere, the first update builds all blocks at once, so the whole terrain has
    // coarse ground before the rings fill in.
    for (size_t b = 0; b < blocks; b++)
        terrain->block_stamps[b] = -1;
    memset(terrain->ring_textures, 0, sizeof terrain->ring_textures);
    memset(terrain->ring_normal_textures, 0, sizeof terrain->ring_normal_textures);
    memset(terrain->ring_specular_textures, 0, sizeof terrain->ring_specular_textures);
    memset(terrain->ring_ready, 0, sizeof terrain->ring_ready);
    memset(terrain->ring_stamps, 0, sizeof terrain->ring_stamps);
    // Makes the next update treat the rings as infinitely far from where they belong, so that they
    // are placed anew.
    terrain->eye_cell[0] = far_eye_cell;
    terrain->eye_cell[1] = far_eye_cell;
}

// Overwrites the stored names without deleting old ones, so it has to follow
// start_ground_texture_state, which sets them to 0, or delete_ground_textures.
void create_ground_textures(terrain_data* terrain)
{
    for (int level = 0; level < block_ring_level; level++) {
        if (!ring_level_used(terrain, level))
            continue;
        // The checks shrink as the area grows, so they have the same size on the ground at each
        // level: in 256 pixels, level 0 shows 64 pixels of one tile and level 2 shows 16 pixels of
        // four tiles, a quarter of a tile both times. Brightness falls from 255 at level 0 to 212
        // at level 1 and 42 at level 5, which tells the levels apart.
        int cell = 64 >> level, brightness = (1530 - 255 * level) / 6;
        for (int slot = 0; slot < ring_slots; slot++) {
            terrain->ring_textures[level][slot] =
                make_placeholder_texture(terrain, cell, brightness);
            if (!terrain->normal_maps_on)
                continue;
            terrain->ring_normal_textures[level][slot] =
                make_placeholder_texture(terrain, cell, brightness);
            terrain->ring_specular_textures[level][slot] =
                make_placeholder_texture(terrain, cell, brightness);
        }
    }
    int side = blocks_per_side(terrain);
    for (int b = 0; b < side * side; b++) {
        // Brightness 0 makes both kinds of check black, so the cell size has no visible effect
        // here.
        terrain->block_textures[b] = make_placeholder_texture(terrain, 16, 0);
        if (!terrain->normal_maps_on)
            continue;
        terrain->block_normal_textures[b] = make_placeholder_texture(terrain, 16, 0);
        terrain->block_specular_textures[b] = make_placeholder_texture(terrain, 16, 0);
    }
}

// Creates the texture at its full size with a checkerboard; the OpenGL back ends later draw or
// copy into this same storage. Returns 0 when the size gives no pixels, the cell is below 1 or the
// texture cannot be created, and callers store that 0 as the name.
unsigned int make_placeholder_texture(terrain_data* terrain, int cell, int brightness)
{
    int size = terrain->ground_texture_size;
    size_t pixels = mip_chain_pixels(size, size);
    // Checked before the allocation and before the divisions by cell below.
    if (pixels == 0 || cell < 1)
        return 0;
    unsigned char* image = (unsigned char*)xmalloc(3 * pixels);
    unsigned char light = (unsigned char)(255 * brightness / 255);
    for (int r = 0; r < size; r++) {
        // The lowest bit of the two check numbers combined by exclusive or alternates along both
        // axes: with cell 16, pixel (20, 5) gives 1 ^ 0 and is light, while (20, 20) gives 1 ^ 1
        // and is black.
        for (int k = 0; k < size; k++)
            memset(
                image + 3 * ((size_t)r * size + k), ((k / cell) ^ (r / cell)) & 1 ? light : 0, 3);
    }
    build_rgb_mip_chain(image, size, size);
    unsigned int texture = create_texture(image, size, size, 3);
    free(image);
    if (!texture)
        return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // A mipmapped filter replaces this one only where the smaller levels can follow a rebuild. On
    // back end 2 without automatic generation, a copy renews level 0 alone, and the other levels
    // would go on showing the checkerboard.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (ground_mipmaps) {
        if (terrain->back_end == 3) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            gl_ext.generate_mipmap(GL_TEXTURE_2D);
        } else if (terrain->back_end == 1 || gl_caps.has_generate_mipmap) {
            // On back end 2 the generate flag makes OpenGL derive the smaller levels whenever
            // finish_ground_texture copies into level 0.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            if (terrain->back_end == 2)
                glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Spreads the rebuilding over many calls: apart from blocks stamped -1, a call builds at most one
// area. The order matters: the old ring origins are taken before eye_cell changes, the rings are
// scrolled by the difference, and only then is a slot chosen, because build_ring_slot derives its
// tiles from the new eye_cell. It draws, so the OpenGL context must be current.
void update_ground_textures(terrain_data* terrain)
{
    if (terrain->back_end == 0 || !terrain->block_stamps)
        return;
    if (x1270_workaround < 0) {
        // Any negative value means undecided, so the renderer string is searched only once. A
        // missing string counts as not affected.
        x1270_workaround = gl_caps.renderer && strstr(gl_caps.renderer, "ATI Radeon X1270") ? 1 : 0;
        if (x1270_workaround)
            log_printf("Working around ATI Radeon X1270 bug\n");
    }
    int levels = terrain->levels;
    int old_origin[block_ring_level][2];
    for (int level = 0; level < block_ring_level; level++) {
        for (int axis = 0; axis < 2; axis++) {
            // The far mark is used as the origin itself, because ring_origin would clamp it to 0.
            // A ring that belongs at 0 would then seem not to have moved and would keep its old
            // slots as built. The x cell alone carries the mark for both axes.
            old_origin[level][axis] = terrain->eye_cell[0] <= far_eye_cell
                ? far_eye_cell
                : ring_origin(terrain->eye_cell[axis], level, levels);
        }
    }

    // Blocks marked for immediate rebuilding are all built in this call.
    int side = blocks_per_side(terrain);
    for (int b = 0; b < side * side; b++) {
        if (terrain->block_stamps[b] == -1) {
            build_block(terrain, b);
            terrain->block_stamps[b] = 0;
        }
    }

    terrain->decal_quad_count = 0;
    // Ground position is x and z, elements 0 and 2; the eye's height plays no part. From here on,
    // mark_ground_textures_stale also works with the new ring places, so the scrolling must follow
    // in the same call.
    terrain->eye_cell[0] = eye_sample_cell(terrain, terrain->eye_position[0]);
    terrain->eye_cell[1] = eye_sample_cell(terrain, terrain->eye_position[2]);
    for (int level = block_ring_level - 1; level >= 0; level--) {
        int dx = ring_origin(terrain->eye_cell[0], level, levels) - old_origin[level][0];
        int dz = ring_origin(terrain->eye_cell[1], level, levels) - old_origin[level][1];
        // After a far mark the difference is about a million cells, which makes scroll_ring drop
        // all slots of the level.
        if (dx || dz)
            scroll_ring(terrain, level, dx, dz);
    }

    // The first unbuilt ring slot, coarse levels first.
    for (int level = block_ring_level - 1; level >= 0; level--) {
        // Coarse slots cover the most ground, so they come first. An eye that crosses one cell
        // along an axis leaves four slots unbuilt in that ring, which takes four calls; stale
        // textures wait until no used level has an unbuilt slot.
        if (!ring_level_used(terrain, level))
            continue;
        for (int slot = 0; slot < ring_slots; slot++) {
            if (!terrain->ring_ready[level][slot]) {
                terrain->ring_stamps[level][slot] = 0;
                terrain->ring_ready[level][slot] = 1;
                build_ring_slot(terrain, level, slot);
                return;
            }
        }
    }

    // Otherwise the texture stale for longest; ring slots win ties.
    int oldest = 0, oldest_level = -1, oldest_index = -1;
    for (int level = 0; level < block_ring_level; level++) {
        if (!ring_level_used(terrain, level))
            continue;
        for (int slot = 0; slot < ring_slots; slot++) {
            int stamp = terrain->ring_stamps[level][slot];
            // Only positive stamps mean stale: 0 is a current texture. The strict comparison keeps
            // the first of equal stamps, so finer rings win over coarser ones and lower slots over
            // higher ones.
            if (stamp > 0 && (oldest_index < 0 || stamp < oldest)) {
                oldest = stamp;
                oldest_level = level;
                oldest_index = slot;
            }
        }
    }
    for (int b = 0; b < side * side; b++) {
        int stamp = terrain->block_stamps[b];
        if (stamp > 0 && (oldest_index < 0 || stamp < oldest)) {
            oldest = stamp;
            // The level of the blocks, which no ring uses, marks the find as a block for the
            // branch below.
            oldest_level = block_ring_level;
            oldest_index = b;
        }
    }
    // With no texture stale, the call ends without drawing.
    if (oldest_index < 0)
        return;
    if (oldest_level == block_ring_level) {
        terrain->block_stamps[oldest_index] = 0;
        build_block(terrain, oldest_index);
    } else {
        terrain->ring_stamps[oldest_level][oldest_index] = 0;
        terrain->ring_ready[oldest_level][oldest_index] = 1;
        build_ring_slot(terrain, oldest_level, oldest_index);
    }
}

// Deletes the OpenGL objects but frees none of the arrays. It needs the current context and the
// same levels value the block arrays were sized with.
void delete_ground_textures(terrain_data* terrain)
{
    if (terrain->framebuffer && gl_ext.delete_framebuffers)
        gl_ext.delete_framebuffers(1, &terrain->framebuffer);
    terrain->framebuffer = 0;
    for (int level = 0; level < ring_levels; level++) {
        for (int slot = 0; slot < ring_slots; slot++) {
            unsigned int* names[3] = {&terrain->ring_textures[level][slot],
                &terrain->ring_normal_textures[level][slot],
                &terrain->ring_specular_textures[level][slot]};
            // Each name is set to 0 after deletion, so these slots no longer refer to numbers that
            // OpenGL may hand out again.
            for (unsigned int* name : names) {
                if (*name)
                    glDeleteTextures(1, name);
                *name = 0;
            }
        }
    }
    if (terrain->block_textures) {
        int side = blocks_per_side(terrain);
        unsigned int* arrays[3] = {terrain->block_textures, terrain->block_normal_textures,
            terrain->block_specular_textures};
        for (unsigned int* names : arrays) {
            // Testing names in the loop condition skips the companion arrays, which are null
            // without normal maps.
            for (int b = 0; names && b < side * side; b++) {
                if (names[b])
                    glDeleteTextures(1, &names[b]);
                names[b] = 0;
            }
        }
    }
    if (terrain->lightmap_textures) {
        // Lightmap blocks have a side count of their own, independent of the ground blocks above.
        int m = terrain->lightmap_blocks_per_side;
        for (int b = 0; b < m * m; b++) {
            if (terrain->lightmap_textures[b])
                glDeleteTextures(1, &terrain->lightmap_textures[b]);
        }
    }
}
