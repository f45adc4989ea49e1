// Binding only what changes from one object to the next: textures, companion maps, programs.
#include "terrain/track_object_drawing.h"

#include "platform/gl_caps.h"
#include "resources/bind_counts.h"
#include "resources/model_draw.h"
#include "resources/shader_programs.h"
#include "resources/start_settings.h"
#include "resources/track_lighting.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>

namespace {

// Model detail at or below this leaves out far objects.
constexpr int low_model_detail = 10;

// Texels of less alpha are not drawn.
constexpr float object_alpha_cut = 0.75f;

// The textures bound on units 0-2 during one call of draw_track_objects.
struct bound_textures {
    // Texture names as last bound, 0 on units 1 and 2 meaning that texturing is off there.
    // Changing a binding without bind_on_unit would make this record wrong and let a needed bind
    // be skipped.
    unsigned int unit[3];
};

// Does nothing when the texture is already bound. On units 1 and 2 it also switches texturing on
// when a texture follows 0 and off when 0 follows a texture; unit 0 is enabled by lit_pass. Unit 0
// is the active one again on return, as the other GL calls here expect.
void bind_on_unit(bound_textures* bound, int unit, unsigned int texture)
{
    if (bound->unit[unit] == texture)
        return;
    if (unit != 0) {
        gl_ext.active_texture(GL_TEXTURE0_ARB + unit);
        if (texture && !bound->unit[unit])
            glEnable(GL_TEXTURE_2D);
        if (!texture)
            glDisable(GL_TEXTURE_2D);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    if (unit != 0)
        gl_ext.active_texture(GL_TEXTURE0_ARB);
    bound->unit[unit] = texture;
    texture_switches++;
}

// Turns about the vertical axis alone, so the object stays upright however high the eye is. The
// columns of the orientation become side, up and forward: with dx 3 and dz 4 the length is 5, side
// is (0.8, 0, -0.6) and forward is (0.6, 0, 0.8).
void turn_toward_eye(track_object* object, const float eye[3])
{
    float dx = eye[0] - object->x, dz = eye[2] - object->z;
    float length = std::sqrt(dx * dx + dz * dz);
    // Straight above, there is no way to turn.
    if (!(length > 0))
        return;
    float side[3] = {dz / length, 0, -dx / length};
    float forward[3] = {dx / length, 0, dz / length};
    float* m = object->orientation;
    for (int i = 0; i < 3; i++) {
        m[3 * i + 0] = side[i];
        m[3 * i + 1] = i == 1 ? 1.0f : 0.0f;
        m[3 * i + 2] = forward[i];
    }
}

// Leaves blending and unit 0 texturing on, which environment_pass builds on, and lighting on,
// which that pass turns off.
void lit_pass(const float eye[3], bound_textures* bound)
{
    if (shaders_on)
        use_shader_program(program_lit);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float white[4] = {1, 1, 1, 1}; // the model alpha is 1 for track objects
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < track_object_list.count; i++) {
        track_object* object = get_track_object(i);
        if (!object->model || !object->texture)
            continue;
        bind_on_unit(bound, 0, object->texture);
        // Neighbours in the list with the same two maps keep their program, so the switch is made
        // just where a map differs. The program is picked from the new bindings, hence after both
        // binds.
        if (shaders_on &&
            (bound->unit[1] != object->normal_map || bound->unit[2] != object->specular_map)) {
            bind_on_unit(bound, 1, object->normal_map);
            bind_on_unit(bound, 2, object->specular_map);
            use_shader_program(bound->unit[2] ? program_norm_spec_lit
                    : bound->unit[1]          ? program_norm_lit
                                              : program_lit);
        }
        draw_track_object(object, eye, 0);
    }
    if (shaders_on) {
        // Puts units 1 and 2 back to 0 so that the bindings match program_env when the next pass
        // starts.
        bind_on_unit(bound, 2, 0);
        bind_on_unit(bound, 1, 0);
        use_shader_program(program_env);
    }
}

void environment_pass(const float eye[3], bound_textures* bound)
{
    glDisable(GL_LIGHTING);
    // Adds the reflection to the colours already there, so the lit pass has to come first.
    glBlendFunc(GL_ONE, GL_ONE);
    bind_on_unit(bound, 0, sky_env);
    for (int i = 0; i < track_object_list.count; i++) {
        track_object* object = get_track_object(i);
        if (!object->model || !object->texture || !model_has_env_pieces(object->model))
            continue;
        // The sky stays on unit 0 for the whole pass; the normal map is the one binding that
        // changes between objects.
        if (shaders_on && bound->unit[1] != object->normal_map) {
            bind_on_unit(bound, 1, object->normal_map);
            use_shader_program(object->normal_map ? program_norm_env : program_env);
        }
        draw_track_object(object, eye, 1);
    }
    if (shaders_on)
        bind_on_unit(bound, 1, 0);
    glDisable(GL_BLEND);
    if (shaders_on)
        use_shader_program(0);
}

} // namespace

void draw_track_object(track_object* object, const float eye[3], int environment_pass)
{
    const float position[3] = {object->x, object->y, object->z};
    const float d[3] = {eye[0] - position[0], eye[1] - position[1], eye[2] - position[2]};
    float distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (model_detail_level <= low_model_detail) {
        // The reach grows with the square of the detail level: level 5 draws up to 500 away, level
        // 10 up to 2000. Squared distances are compared, which saves a root.
        float reach = 20.0f * model_detail_level * model_detail_level;
        if (distance2 > reach * reach)
            return;
    }
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    // Zero marks an object with a fixed heading. Otherwise, with a scale of 1 and a bias of 0, a
    // facing_distance of 32 makes the object turn once the eye is more than 32 away; nearer than
    // that it keeps its last orientation.
    float f = object->facing_distance;
    if (f != 0) {
        float turn = f - model_lod_bias;
        if (distance2 * model_lod_scale * model_lod_scale > turn * turn)
            turn_toward_eye(object, eye);
    }
    // Read after the turn so that this draw already shows it. OpenGL takes matrices column by
    // column, so the row-ordered m goes in as m[0], m[3], m[6] first.
    const float* m = object->orientation;
    const float matrix[16] = {
        m[0], m[3], m[6], 0, m[1], m[4], m[7], 0, m[2], m[5], m[8], 0, 0, 0, 0, 1};
    glMultMatrixf(matrix);
    glColor4f(1, 1, 1, 1);
    if (environment_pass)
        draw_model_env(object->model, eye, position, m);
    else
        draw_model(object->model, eye, position, m);
    glPopMatrix();
}

void draw_track_objects(const float eye[3])
{
    // Clear texels (leaves, banner cut-outs) must leave no depth, or what is drawn behind them
    // later would be hidden there.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, object_alpha_cut);
    // No texture is expected to have the name ~0u, so the first bind on unit 0 is carried out.
    bound_textures bound = {{~0u, 0, 0}};
    lit_pass(eye, &bound);
    environment_pass(eye, &bound);
    glDisable(GL_ALPHA_TEST);
}
