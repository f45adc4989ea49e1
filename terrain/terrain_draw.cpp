// The GL side of the terrain drawing. Fans are single draw calls; a ground texture is bound
// only when it differs from the one bound last. Normal-mapped ground is drawn by the terrain
// program with the companions of each ground texture on units 1 and 2.
#include "terrain/terrain_draw.h"

#include <GL/gl.h>
#include <limits.h>
#include <stddef.h>

#include <initializer_list>

#include "platform/gl_caps.h"
#include "resources/shader_programs.h"
#include "resources/start_settings.h"
#include "terrain/ground_rings.h"
#include "terrain/terrain_mesh.h"

namespace {

// The last bound ground texture and its level, reset by every draw.
unsigned int bound_texture;
int bound_level;

// The vertex arrays that fans are written into. The colour array points at the fans' own
// colours, and each fan turns it off and is drawn white, so a colour array that another drawing
// left on tints nothing and reads nothing of its owner's.
float fan_positions[max_fan_vertices][3];
float fan_coordinates[max_fan_vertices][2];
unsigned char fan_colours[max_fan_vertices][4];

// The fan's vertices with their ground texture coordinates: B = 2^(L+1) samples per texture,
// counted from the centre sample rounded down to a multiple of B.
int fill_fan(
    terrain_data* terrain, int level, int j, int k, int start, int count, int texture_level)
{
    int xs[max_fan_vertices], zs[max_fan_vertices];
    int n = build_terrain_fan(terrain, level, j, k, start, count, xs, zs);
    if (n == 0)
        return 0;
    int cell = 2 << texture_level;
    float per_sample = 1.0f / (float)cell;
    int ox = xs[0] & ~(cell - 1), oz = zs[0] & ~(cell - 1);
    float s = terrain->sample_spacing;
    for (int v = 0; v < n; v++) {
        fan_positions[v][0] = (float)xs[v] * s;
        fan_positions[v][1] = terrain->heights[xs[v] + (size_t)terrain->dim * zs[v]];
        fan_positions[v][2] = (float)zs[v] * s;
        fan_coordinates[v][0] = (float)(xs[v] - ox) * per_sample;
        fan_coordinates[v][1] = (float)(zs[v] - oz) * per_sample;
    }
    return n;
}

// Normal-mapped ground: the terrain program reads the normal texture on unit 1 and the
// specular texture on unit 2.
void enable_companion_units()
{
    use_shader_program(program_terrain);
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
        gl_ext.active_texture(unit);
        glEnable(GL_TEXTURE_2D);
    }
    gl_ext.active_texture(GL_TEXTURE0_ARB);
}

void disable_companion_units()
{
    use_shader_program(program_fixed);
    for (GLenum unit : {GL_TEXTURE2_ARB, GL_TEXTURE1_ARB}) {
        gl_ext.active_texture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    gl_ext.active_texture(GL_TEXTURE0_ARB);
}

void draw_fan(
    terrain_data* terrain, int level, int j, int k, int start, int count, int texture_level, void*)
{
    bind_leaf_ground_textures(terrain, level, j, k, texture_level);
    if (no_vertex_arrays)
        emit_terrain_fan(terrain, level, j, k, start, count, texture_level);
    else
        emit_terrain_fan_arrays(terrain, level, j, k, start, count, texture_level);
}

} // namespace

void draw_terrain(terrain_data* terrain)
{
    bound_texture = 0;
    bound_level = -1;
    if (!no_vertex_arrays) {
        glVertexPointer(3, GL_FLOAT, 0, fan_positions);
        glTexCoordPointer(2, GL_FLOAT, 0, fan_coordinates);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, fan_colours);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    mark_terrain_mesh(terrain);
    glDisable(GL_BLEND);
    if (terrain->normal_maps_on)
        enable_companion_units();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    draw_terrain_node(terrain, 0, 0, 0);
    if (terrain->normal_maps_on)
        disable_companion_units();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (!no_vertex_arrays) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    terrain->frame_counter = terrain->frame_counter == INT_MAX ? 1 : terrain->frame_counter + 1;
}

void draw_terrain_node(terrain_data* terrain, int level, int j, int k)
{
    terrain_fan_sink sink = {draw_fan, nullptr};
    walk_terrain_node(terrain, level, j, k, &sink);
}

void emit_terrain_fan(
    terrain_data* terrain, int level, int j, int k, int start, int count, int texture_level)
{
    int n = fill_fan(terrain, level, j, k, start, count, texture_level);
    if (n == 0)
        return;
    glBegin(GL_TRIANGLE_FAN);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int v = 0; v < n; v++) {
        glTexCoord2f(fan_coordinates[v][0], fan_coordinates[v][1]);
        glVertex3f(fan_positions[v][0], fan_positions[v][1], fan_positions[v][2]);
    }
    glEnd();
}

void emit_terrain_fan_arrays(
    terrain_data* terrain, int level, int j, int k, int start, int count, int texture_level)
{
    int n = fill_fan(terrain, level, j, k, start, count, texture_level);
    if (n == 0)
        return;
    glDisableClientState(GL_COLOR_ARRAY);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDrawArrays(GL_TRIANGLE_FAN, 0, n);
}

void bind_leaf_ground_textures(terrain_data* terrain, int level, int j, int k, int texture_level)
{
    int levels = terrain->levels;
    int tx = j << (levels - level), tz = k << (levels - level);
    unsigned int textures[3] = {0, 0, 0}; // colour, normal, specular
    if (!terrain->block_textures) {
        // No ground textures were made (no GL context at load).
    } else if (texture_level >= block_ring_level) {
        int side = 1 << (levels - block_ring_level);
        int block = (tz >> block_ring_level) * side + (tx >> block_ring_level);
        textures[0] = terrain->block_textures[block];
        if (terrain->normal_maps_on) {
            textures[1] = terrain->block_normal_textures[block];
            textures[2] = terrain->block_specular_textures[block];
        }
    } else {
        int ox = ring_origin(terrain->eye_cell[0], texture_level, levels);
        int oz = ring_origin(terrain->eye_cell[1], texture_level, levels);
        int row = ((tz >> texture_level) - oz) & 3, column = ((tx >> texture_level) - ox) & 3;
        int slot = row * ring_side + column;
        textures[0] = terrain->ring_textures[texture_level][slot];
        textures[1] = terrain->ring_normal_textures[texture_level][slot];
        textures[2] = terrain->ring_specular_textures[texture_level][slot];
    }
    if (textures[0] == bound_texture && texture_level == bound_level)
        return;
    bound_texture = textures[0];
    bound_level = texture_level;
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    if (!terrain->normal_maps_on)
        return;
    for (int unit = 1; unit < 3; unit++) {
        gl_ext.active_texture(GL_TEXTURE0_ARB + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    gl_ext.active_texture(GL_TEXTURE0_ARB);
}
