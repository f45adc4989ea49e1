// The GPU passes of a ground texture. The area is drawn into the plane z = -1 of a frustum in
// which that plane spans [-1, 1]: tile x maps to -1 and tile x + n to 1, and likewise z, so
// that texture row 0 lies at tile z.
#include "terrain/ground_passes.h"

#include <stdio.h>

#include "platform/gl_caps.h"
#include "resources/console.h"
#include "resources/shader_programs.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain_shading.h"

// Draws a ground texture with OpenGL in passes for colour, normals and specular.
// begin_ground_texture_pass sets the viewport and matrices they rely on; each pass then lays down
// an opaque base and has draw_ground_decals blend over it the decal textures of the matching kind.
// The passes expect texture unit 0 active, an identity texture matrix and the modelview matrix
// mode, and put these back where they change them. Blending and texture bindings stay as the last
// draw left them.
int x1270_workaround = -1;

namespace {

// Every tile texture is shown over s, t in [1/16, 15/16], so that its border never shows.
const float window_low = 0.0625f;
const float window_high = 0.9375f;

// Above this size that renderer draws decals wrongly; they are cut into pieces no larger.
const float x1270_largest_decal = 256.0f;

// Texture coordinates equal the vertex positions, -1 to 1, not 0 to 1: the matrix from
// bind_lightmap_block turns them into a place in the block.
void full_quad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(-1.0f, -1.0f);
    glVertex3f(-1.0f, -1.0f, -1.0f);
    glTexCoord2f(1.0f, -1.0f);
    glVertex3f(1.0f, -1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glTexCoord2f(-1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glEnd();
}

unsigned int decal_texture(const decal* d, int kind)
{
    return kind == decal_normal_map  ? d->normal_texture
        : kind == decal_specular_map ? d->specular_texture
                                     : d->texture;
}

// The lightmap block under the area on the active unit, with the texture matrix that places it.
void bind_area_lightmap(terrain_data* terrain, int x, int z, int n)
{
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    // Tiles are two samples wide, hence the factors of 2. The matrix mode stays GL_TEXTURE, so the
    // caller must clear the matrix when done and switch back.
    bind_lightmap_block(terrain, 2 * x, 2 * z, 2 * n);
}

// The quad of a decal (or of its piece s0..s1 by t0..t1) around centre c with half axes u, v.
void decal_vertices(
    const float c[2], const float u[2], const float v[2], float s0, float s1, float t0, float t1)
{
    const float corners[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    for (const float* st : corners) {
        glTexCoord2f(st[0], st[1]);
        // (0, 0) gives c - u - v and (1, 1) gives c + u + v, so pieces with fractional s and t
        // join into the same quad.
        glVertex3f(c[0] - u[0] - v[0] + 2.0f * (u[0] * st[0] + v[0] * st[1]),
            c[1] - u[1] - v[1] + 2.0f * (u[1] * st[0] + v[1] * st[1]), -1.0f);
    }
}

} // namespace

void begin_ground_texture_pass(
    terrain_data* terrain, unsigned int target, int /*x*/, int /*z*/, int /*n*/)
{
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    int size = terrain->ground_texture_size;
    glViewport(0, 0, size, size);
    // Only back end 3 attaches the target here; for the others the passes draw into whatever
    // framebuffer is bound.
    if (terrain->back_end == 3) {
        gl_ext.bind_framebuffer(GL_FRAMEBUFFER_EXT, terrain->framebuffer);
        gl_ext.framebuffer_texture_2d(
            GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
        GLenum status = gl_ext.check_framebuffer_status(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            char line[64];
            snprintf(line, sizeof line, "Framebuffer error %x", status);
            console_print(line);
            gl_ext.bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
            return;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // At twice the near distance the span doubles, so the plane z = -1 covers -1 to 1, and it lies
    // between the clip planes at 0.5 and 2.
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void draw_ground_base_pass(terrain_data* terrain, int x, int z, int n)
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor3f(1.0f, 1.0f, 1.0f);
    int tiles = 1 << terrain->levels;
    float cell = 2.0f / (float)n;
    unsigned int bound = 0;
    // bound starts in step with this bind, so a leading tile with texture 0 causes no switch.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            unsigned int texture =
                terrain->tile_textures[terrain->tile_map[(size_t)(z + i) * tiles + (x + j)]];
            if (texture != bound) {
                // OpenGL forbids binding a texture between glBegin and glEnd, so the batch is
                // closed first and reopened after. Successive tiles with the same texture share
                // one batch.
                glEnd();
                glBindTexture(GL_TEXTURE_2D, texture);
                bound = texture;
                glBegin(GL_QUADS);
            }
            float x0 = -1.0f + cell * (float)j, x1 = -1.0f + cell * (float)(j + 1);
            float y0 = -1.0f + cell * (float)i, y1 = -1.0f + cell * (float)(i + 1);
            glTexCoord2f(window_low, window_low);
            glVertex3f(x0, y0, -1.0f);
            glTexCoord2f(window_high, window_low);
            glVertex3f(x1, y0, -1.0f);
            glTexCoord2f(window_high, window_high);
            glVertex3f(x1, y1, -1.0f);
            glTexCoord2f(window_low, window_high);
            glVertex3f(x0, y1, -1.0f);
        }
    }
    glEnd();
    terrain->decal_quad_count += n * n;
    // Decals go in before the lightmap, so the shading below affects them and the tiles alike.
    draw_ground_decals(terrain, x, z, n, decal_colour);

    // The terrain shader lights normal-mapped ground as it draws it.
    if (terrain->normal_maps_on)
        return;
    // Each pixel becomes 2 x shading x colour: the lightmap holds light at half intensity.
    glEnable(GL_BLEND);
    // Source times destination is added twice: a lightmap value of 0.5 leaves the pixel unchanged
    // and 0.25 halves it.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    bind_area_lightmap(terrain, x, z, n);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    full_quad();
    // The matrix mode is still GL_TEXTURE, so this clears the lightmap placement, which would
    // otherwise distort later texture coordinates.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void draw_ground_normal_pass(terrain_data* terrain, int x, int z, int n)
{
    // With normal maps on, the lightmap blocks hold the terrain's normal bytes.
    glDisable(GL_BLEND);
    bind_area_lightmap(terrain, x, z, n);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    full_quad();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    // The decals' program reads the terrain's normal under each texel from unit 1.
    use_shader_program(program_terrain_normals);
    gl_ext.active_texture(GL_TEXTURE1_ARB);
    bind_area_lightmap(terrain, x, z, n);
    glMatrixMode(GL_MODELVIEW);
    // Back to unit 0, because draw_ground_decals binds its textures on the active unit.
    gl_ext.active_texture(GL_TEXTURE0_ARB);
    draw_ground_decals(terrain, x, z, n, decal_normal_map);

    // Unit 1 has its own enable, binding and texture matrix, so they are undone while it is
    // active.
    gl_ext.active_texture(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    gl_ext.active_texture(GL_TEXTURE0_ARB);
    use_shader_program(program_fixed);
}

void draw_ground_specular_pass(terrain_data* terrain, int x, int z, int n)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // This colour remains wherever no decal with a specular map covers the ground.
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glVertex3f(-1.0f, -1.0f, -1.0f);
    glVertex3f(1.0f, -1.0f, -1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glEnd();
    draw_ground_decals(terrain, x, z, n, decal_specular_map);
}

void draw_ground_decals(terrain_data* terrain, int x, int z, int n, int kind)
{
    if (!terrain->decals.items)
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    float s = terrain->sample_spacing;
    float x0 = 2.0f * (float)x * s, z0 = 2.0f * (float)z * s;
    float x1 = 2.0f * (float)(x + n) * s, z1 = 2.0f * (float)(z + n) * s;
    const growable_array* found = find_decals_in_rect(terrain, x0, z0, x1, z1);
    if (found->count == 0)
        return;
    terrain->decal_quad_count += found->count;
    float k = 1.0f / (x1 - x0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1.0f, 1.0f, 1.0f);
    const decal* decals = (const decal*)terrain->decals.items;
    unsigned int bound = 0;
    bool open = false;
    for (int e = 0; e < found->count; e++) {
        const decal* d = &decals[((const int*)found->items)[e]];
        unsigned int texture = decal_texture(d, kind);
        // A decal without a texture of this kind leaves the base as it is.
        if (!texture)
            continue;
        if (texture != bound) {
            if (open)
                glEnd();
            open = false;
            glBindTexture(GL_TEXTURE_2D, texture);
            bound = texture;
        }
        if (!open)
            glBegin(GL_QUADS);
        open = true;
        // With x0 = 16 and x1 = 24, k is 1/8 and d->x = 18 lands at -0.5.
        float c[2] = {2.0f * k * (d->x - x0) - 1.0f, 2.0f * k * (d->z - z0) - 1.0f};
        // These serve as half axes: in a plane 2 wide, a side's fraction of the area equals half
        // its length there, so no division by 2 appears.
        float width = d->aspect * d->size * k, length = d->size * k;
        float u[2] = {d->cos_angle * width, -d->sin_angle * width};
        float v[2] = {d->sin_angle * length, d->cos_angle * length};
        int pieces = 1;
        // Pieces are counted per side and doubled until small enough: size 600 gives 2, then 4 of
        // 150 each, 16 quads in all. Any workaround value but 1 leaves the decal whole.
        if (x1270_workaround == 1 && d->size > x1270_largest_decal) {
            pieces = 2;
            while (d->size / (float)pieces > x1270_largest_decal)
                pieces *= 2;
        }
        for (int b = 0; b < pieces; b++) {
            for (int a = 0; a < pieces; a++) {
                decal_vertices(c, u, v, (float)a / (float)pieces, (float)(a + 1) / (float)pieces,
                    (float)b / (float)pieces, (float)(b + 1) / (float)pieces);
            }
        }
    }
    if (open)
        glEnd();
}

// The matrix mode must already be GL_TEXTURE, as the current matrix is replaced. The first sample
// chooses the block, and the whole area must lie within it, since only that one texture is bound.
void bind_lightmap_block(terrain_data* terrain, int sx, int sz, int count)
{
    int m = terrain->lightmap_blocks_per_side;
    int bx = sx / lightmap_block_samples, bz = sz / lightmap_block_samples;
    // The last block on a side has its own texel size, so each axis picks its scale separately.
    float wx = bx == m - 1 ? terrain->lightmap_texel : 1.0f / (float)lightmap_max_texels;
    float wz = bz == m - 1 ? terrain->lightmap_texel : 1.0f / (float)lightmap_max_texels;
    float fx = (float)(sx % lightmap_block_samples + lightmap_margin) + 0.5f;
    float fz = (float)(sz % lightmap_block_samples + lightmap_margin) + 0.5f;
    float s0 = fx * wx, s1 = (fx + (float)count) * wx;
    float t0 = fz * wz, t1 = (fz + (float)count) * wz;
    glBindTexture(GL_TEXTURE_2D, terrain->lightmap_textures[bx + bz * m]);
    glLoadIdentity();
    // For a coordinate the scale acts first and the translation second, so -1 gives s0 and 1 gives
    // s1.
    glTranslatef((s0 + s1) / 2.0f, (t0 + t1) / 2.0f, 0.0f);
    glScalef((s1 - s0) / 2.0f, (t1 - t0) / 2.0f, 1.0f);
}
