// The scene's stages in their order, the sky box and the rider passes.
#include "presentation/scene_drawing.h"

#include "bike/line_sample.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "bike/sound_listener.h"
#include "platform/gl_caps.h"
#include "presentation/billboard_drawing.h"
#include "presentation/flagger_animation.h"
#include "presentation/lens_flares.h"
#include "presentation/projection.h"
#include "presentation/rider_drawing.h"
#include "race/command_line.h"
#include "race/game_state.h"
#include "race/line_library.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/anim_texture.h"
#include "resources/bind_counts.h"
#include "resources/model_draw.h"
#include "resources/shader_programs.h"
#include "resources/start_settings.h"
#include "resources/track_lighting.h"
#include "terrain/ground_textures.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_draw.h"
#include "terrain/track_object_drawing.h"

#include <GL/gl.h>
#include <cmath>

namespace {

// The sky's own depth range: its farthest corner, sqrt(3) x 2886 ft off, lies within.
constexpr double sky_near = 1.0;
constexpr double sky_far = 6000.0;
// Texture coordinates run from 1/128 to 127/128 instead of 0 to 1, keeping the sampling off the
// outer rim of each picture, where a seam could show between faces.
constexpr float sky_inset = 1.0f / 128.0f;
// During the opaque stages a fragment passes with alpha 0.75 or more; anything lower is dropped
// and writes no depth.
constexpr float alpha_test_level = 0.75f;

struct sky_face {
    int texture;
    // Corners of a cube with half size 1, scaled when drawn. Corner k goes with
    // sky_coordinates[k], so the two orders must change together.
    float corners[4][3];
};

// Four sides and a top, with no face below. Each runs counter-clockwise as seen from inside the
// cube; the reverse order would be culled, as draw_scene removes back faces.
const sky_face sky_faces[sky_face_count] = {
    {sky_north, {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}}},
    {sky_east, {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}}},
    {sky_south, {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}}},
    {sky_west, {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}},
    {sky_up, {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}}},
};
const float sky_coordinates[4][2] = {{sky_inset, sky_inset}, {sky_inset, 1 - sky_inset},
    {1 - sky_inset, 1 - sky_inset}, {1 - sky_inset, sky_inset}};

// The counters add up while drawing, so without this they would run on from one view to the next.
void reset_scene_statistics()
{
    model_vertices_drawn = 0;
    model_triangles_drawn = 0;
    billboards_drawn = 0;
    texture_switches = 0;
    program_switches = 0;
}

void publish_eye(const float eye[3], const float rotation[9])
{
    for (int i = 0; i < 3; i++) {
        scene_eye[i] = eye[i];
        camera_position[i] = eye[i];
    }
    for (int i = 0; i < 9; i++)
        camera_rotation[i] = rotation[i];
    if (terrain_data* terrain = active_terrain) {
        for (int i = 0; i < 3; i++) {
            terrain->eye_position[i] = eye[i];
            // The third column of the rotation is the camera's backward axis, hence the minus
            // sign: an unturned camera gives (0, 0, -1). Eye and direction are stored before
            // update_ground_textures is handed the terrain.
            terrain->view_direction[i] = -rotation[3 * i + 2];
        }
        update_ground_textures(terrain);
    }
}

void load_camera_rotation(const float* r)
{
    // The rows of r stand where OpenGL expects columns, so it receives the transpose. For a
    // rotation that is the inverse, which turns world directions into camera ones.
    const float matrix[16] = {
        r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
    glMultMatrixf(matrix);
}

void set_sun_light()
{
    const track_lighting_state& l = track_lighting;
    const float global_ambient[4] = {
        l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
    // The zero in the last place makes this a direction rather than a point. OpenGL transforms it
    // by the modelview matrix current at the call, so the camera rotation must already be loaded.
    const float sun[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
    const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
    const float colour[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // The shader programs add the highlight after texturing; fixed function does the same.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
}

void draw_ground()
{
    terrain_data* terrain = active_terrain;
    if (!terrain || !terrain->heights)
        return;
    // The terrain program lights by the material as fixed function would.
    const float white[4] = {1, 1, 1, 1};
    // Faded riders of an earlier frame may have left the material with an alpha below 1.
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glColor4fv(white);
    draw_terrain(terrain);
}

// The lowest slot that is both marked as a local human and occupied, or no_slot. Ghost fading is
// measured from this rider whichever view is being drawn.
int first_local_rider()
{
    for (int slot = 0; slot < rider_slot_count; slot++)
        if (slot_kind[slot] == slot_local_human && rider_slots[slot])
            return slot;
    return no_slot;
}

float frame_distance(const rider_state* a, const rider_state* b)
{
    const dReal* p = dBodyGetPosition(rider_frame_body(a));
    const dReal* q = dBodyGetPosition(rider_frame_body(b));
    double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return (float)std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The opaque pass draws riders of alpha 1, the faded pass the rest (alpha 0 included).
void draw_rider_pass(const float eye[3], int first_person_slot, bool faded)
{
    int first_local = first_local_rider();
    for (int slot = 0; slot < rider_slot_count; slot++) {
        rider_state* rider = rider_slots[slot];
        if (!rider)
            continue;
        float alpha = rider_scene_alpha(slot, first_local);
        // A negative alpha keeps the rider out of both passes. Otherwise exactly one pass takes
        // it: 0.4 is drawn only when faded is true, 1 only when it is false.
        if (alpha < 0 || (alpha < 1) != faded)
            continue;
        int mode = draw_outside;
        if (slot == first_person_slot)
            mode = hide_rider_choice.current == choice_yes ? draw_first_person_hidden
                                                           : draw_first_person_shown;
        // draw_rider reads the opacity from this global, so it is set just before the call and put
        // back to 1 straight after.
        rider_draw_alpha = alpha;
        draw_rider(rider, mode, eye);
        rider_draw_alpha = 1;
    }
}

void draw_learnt_lines(const float eye[3])
{
    if (!line_library)
        return;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The lines are still tested against the depth buffer but do not write to it, so they cannot
    // hide one another.
    glDepthMask(GL_FALSE);
    for (int i = 0; i < line_segment_count * line_slots_per_segment; i++) {
        const line_slot& slot = line_library[i];
        if (!slot.samples || slot.count <= 0)
            continue;
        glBegin(GL_LINE_STRIP);
        for (int k = 0; k < slot.count; k++) {
            const line_sample& s = slot.samples[k];
            float dx = s.x - eye[0], dy = s.y - eye[1], dz = s.z - eye[2];
            // Fades with the square of the distance: 0.9 at 10 units and 0.1 at 30. From about
            // 30.6 units on, the floor of 0.0625 keeps the line faintly visible.
            float a = 1 - 0.001f * (dx * dx + dy * dy + dz * dz);
            glColor4f(1, 1, 1, a < 0.0625f ? 0.0625f : a > 1 ? 1 : a);
            glVertex3f(s.x, s.y, s.z);
        }
        glEnd();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace

// Returns the opacity from 0 to 1, or -1 for a rider that is not to be drawn at all. The slot must
// be occupied, because the fading branch measures from its frame body.
float rider_scene_alpha(int slot, int first_local_slot)
{
    const rider_state* rider = rider_slots[slot];
    // Fading needs an offline session, a local rider to measure from and a rider driven by
    // history. All other cases fall through to the plain draw-or-skip answer at the end.
    if (net_client.socket < 0 && first_local_slot != no_slot &&
        slot_kind[slot] == slot_history_driven) {
        float f = (float)ghost_fade_distance_slider.value;
        // No fade distance: the ghost is always seen whole.
        if (!(f > 0))
            return 1;
        float d = frame_distance(rider_slots[first_local_slot], rider);
        // Rises from 0 at half the fade distance to 1 at the full distance. With f at 40, a ghost
        // 20 away is invisible, one 30 away has 0.5 and one 40 away is whole.
        float alpha = (d - f / 2) / (f - f / 2);
        return alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    }
    return should_skip_history_rider(slot) ? -1.0f : 1.0f;
}

void draw_sky()
{
    if (launch.fugly) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // The colour buffer is not cleared here, since the sky box paints over it; only the branch
    // above, which draws no box, clears the colour too.
    glClear(GL_DEPTH_BUFFER_BIT);
    load_view_frustum(sky_near, sky_far);
    // Without depth writes the sky leaves the cleared depth untouched, so it cannot hide anything
    // drawn later.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glColor4f(1, 1, 1, 1);
    for (const sky_face& face : sky_faces) {
        glBindTexture(GL_TEXTURE_2D, sky_textures[face.texture]);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; k++) {
            const float* c = face.corners[k];
            glTexCoord2fv(sky_coordinates[k]);
            glVertex3f(
                c[0] * sky_box_half_size, c[1] * sky_box_half_size, c[2] * sky_box_half_size);
        }
        glEnd();
    }
    glDepthMask(GL_TRUE);
    // Everything after the sky needs the track's own depth range, so the frustum swapped in above
    // is replaced again.
    load_view_frustum(track_lighting.near_plane, track_lighting.far_plane);
}

void draw_scene(const float eye[3], const float rotation[9], float fov, int first_person_slot)
{
    reset_scene_statistics();
    animate_flaggers();
    update_texture_animations(race_tick);
    publish_eye(eye, rotation);
    set_projection(window_width, window_height, fov);
    load_camera_rotation(rotation);
    if (shaders_on)
        set_env_matrix(rotation);
    // Only the billboards are two-sided, and the overlays of the last frame drew without culling.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    // Stays in force through the sky and into the ground stage; comparing depths begins with the
    // riders.
    glDepthFunc(GL_ALWAYS);
    // Drawn while only the camera's rotation is loaded, so the box stays centred on the eye and
    // never comes nearer.
    draw_sky();
    // The shader programs fog by the density whether or not fog is on, so it is always set.
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, fog_density);
    glFogfv(GL_FOG_COLOR, fog_colour);
    if (fog_density > 0)
        glEnable(GL_FOG);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    set_sun_light();
    draw_ground();
    // Equality must pass as well: the chrome pass of a rider draws the same surfaces a second time
    // at the same depth.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, alpha_test_level);
    draw_rider_pass(eye, first_person_slot, false);
    draw_track_objects(eye);
    // Must be off before the faded riders, or those with an alpha below 0.75 would vanish instead
    // of blending.
    glDisable(GL_ALPHA_TEST);
    draw_billboards(rotation, eye);
    // Comes after the opaque riders, the track objects and the billboards, so that a faded rider
    // blends over what stands behind it.
    draw_rider_pass(eye, first_person_slot, true);
    if (shaders_on)
        use_shader_program(program_fixed);
    if (debug_level == 2)
        draw_learnt_lines(eye);
    if (fog_density > 0)
        glDisable(GL_FOG);
    // Drops the camera transform and the depth comparison for the flares, which receive the eye
    // and rotation as arguments instead.
    glLoadIdentity();
    glDepthFunc(GL_ALWAYS);
    draw_lens_flares(eye, rotation);
}
