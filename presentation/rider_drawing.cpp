// The two passes of a rider's drawing over the model drawing, and the robot's path markers.
#include "presentation/rider_drawing.h"

#include "bike/body_frame.h"
#include "bike/limb_posing.h"
#include "bike/line_sample.h"
#include "bike/rider_state.h"
#include "platform/gl_caps.h"
#include "presentation/rider_posture.h"
#include "resources/model_draw.h"
#include "resources/shader_programs.h"
#include "resources/start_settings.h"
#include "resources/track_lighting.h"

#include <GL/gl.h>
#include <GL/glext.h>

// Draws one rider as two layers over the same surfaces: a lit layer whose opacity is
// rider_draw_alpha, then an additive layer of environment-mapped pieces. draw_rider works out a
// single rider_pose and hands it to both passes, so the skinned body and the bone data match
// exactly between them. Rigid parts take their matrix straight from their physics body, while the
// body, the head and the rider's plate depend on the pose. The second pass relies on the blending
// and texturing that the first one enabled, so the two cannot be swapped. rider_draw_alpha is
// shared state: the caller sets it before draw_rider and puts it back to 1 afterwards.
float rider_draw_alpha = 1.0f;

namespace {

constexpr int rider_bone_count = 9;
// The last index of the bone arrays; pose_rider hands this element alone to pose_rider_torso,
// while the arm and leg functions receive the whole arrays.
constexpr int torso_bone = 8;

// The rider's skinned pose: the tilted body frame and the nine bones.
struct rider_pose {
    body_frame body;
    float position[3]; // the rider body's, for level of detail and reflections
    float rotation[9];
    float translations[rider_bone_count][3];
    float rotations[rider_bone_count][9];
    // Points into the rider's own reference_pose rather than at a copy, so the pose must not
    // outlive the rider.
    const float* centres;
    // Zero means that translations and rotations were never filled in; check it before any skinned
    // drawing.
    int posed;
};

struct part {
    mesh* model;
    dBodyID body;
};

// The body frame, position and rotation are filled in every mode, because the head is aimed from
// the frame even when there is no body model. The bones are worked out only when a skinned body
// will be drawn.
void pose_rider(const rider_state* rider, int mode, rider_pose* pose)
{
    pose->body = reach_tilted_body(rider);
    frame_rotation_rows(pose->body, pose->rotation);
    for (int i = 0; i < 3; i++)
        pose->position[i] = (float)pose->body.position[i];
    pose->centres = &rider->bike.reference_pose[0][0];
    pose->posed = mode != draw_first_person_hidden && rider->body_model;
    if (!pose->posed)
        return;
    pose_rider_arms(rider, pose->body, pose->translations, pose->rotations);
    pose_rider_legs(rider, pose->body, pose->translations, pose->rotations);
    pose_rider_torso(
        rider, pose->body, pose->translations[torso_bone], pose->rotations[torso_bone]);
}

// Falls back to the ordinary body model when the first-person one is absent. Both passes ask here,
// so the chrome always lies on the same mesh as the lit layer.
mesh* body_model_for(const rider_state* rider, int mode)
{
    if (mode == draw_first_person_shown && rider->first_person_body_model)
        return rider->first_person_body_model;
    return rider->body_model;
}

void draw_part(const part& p, const float eye[3], int chrome)
{
    float position[3], rotation[9];
    body_gl_matrix(p.body, position, rotation);
    if (chrome)
        draw_model_env(p.model, eye, position, rotation);
    else
        draw_model(p.model, eye, position, rotation);
    // Matches the push inside body_gl_matrix; without it each part would be placed relative to the
    // one before.
    glPopMatrix();
}

// Unlike draw_part this pushes no matrix: the body's position, its rotation and the bones go to
// the model drawing as arrays, on top of the scene's camera.
void draw_skinned(mesh* model, const rider_pose& pose, const float eye[3], int chrome)
{
    const float* t = &pose.translations[0][0];
    const float* r = &pose.rotations[0][0];
    if (chrome)
        draw_skinned_model_env(
            model, eye, pose.position, pose.rotation, pose.centres, t, r, rider_bone_count);
    else
        draw_skinned_model(
            model, eye, pose.position, pose.rotation, pose.centres, t, r, rider_bone_count);
}

void draw_head(const rider_state* rider, const rider_pose& pose, const float eye[3], int chrome)
{
    float position[3], r[9];
    aim_rider_head(rider, pose.body, position, r);
    // OpenGL reads a matrix column by column while r holds rows, so r[0], r[3], r[6] come first as
    // the head's x axis. The position fills the last column.
    const float matrix[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0,
        position[0], position[1], position[2], 1};
    glPushMatrix();
    glMultMatrixf(matrix);
    if (chrome)
        draw_model_env(rider->head_model, eye, position, r);
    else
        draw_model(rider->head_model, eye, position, r);
    glPopMatrix();
}

// Leaves the given unit active. Callers must select unit 0 again before they bind a colour
// texture, or it would land on the wrong unit.
void set_unit_texture(int unit, unsigned int texture)
{
    gl_ext.active_texture(GL_TEXTURE0_ARB + unit);
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

void lit_pass(
    const rider_state* rider, int mode, const rider_pose& pose, const float eye[3], bool hide_rear)
{
    glEnable(GL_LIGHTING);
    // Fixed-function lighting takes the alpha of its result from the diffuse material, so this is
    // where the fade enters: at 0.5 the blend below mixes the rider half and half with what is
    // already drawn.
    const float white[4] = {1, 1, 1, rider_draw_alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    bind_part_textures(rider->bike_texture, rider->bike_normal_map, rider->bike_specular_map);
    const part bike_parts[4] = {{rider->frame_model, rider->frame},
        {rider->fork_upper_model, rider->fork_upper}, {rider->fork_lower_model, rider->fork_lower},
        {hide_rear ? nullptr : rider->swingarm_model, rider->swingarm}};
    for (const part& p : bike_parts)
        if (p.model)
            draw_part(p, eye, 0);
    bind_part_textures(rider->wheel_texture, rider->wheel_normal_map, rider->wheel_specular_map);
    const part wheels[2] = {{rider->front_wheel_model, rider->front_wheel},
        {hide_rear ? nullptr : rider->rear_wheel_model, rider->rear_wheel}};
    for (const part& p : wheels)
        if (p.model)
            draw_part(p, eye, 0);
    if (pose.posed) {
        bind_part_textures(
            rider->rider_texture, rider->rider_normal_map, rider->rider_specular_map);
        draw_skinned(body_model_for(rider, mode), pose, eye, 0);
    }
    // The head depends on the mode alone and not on pose.posed, since it is a rigid model placed
    // from the body frame.
    if (mode == draw_outside && rider->head_model) {
        bind_part_textures(
            rider->helmet_texture, rider->helmet_normal_map, rider->helmet_specular_map);
        draw_head(rider, pose, eye, 0);
    }
    // Plates have no maps; passing zeros also switches off the maps that the helmet or body left
    // on units 1 and 2.
    bind_part_textures(rider->number_plate_texture, 0, 0);
    if (rider->front_plate_model)
        draw_part({rider->front_plate_model, rider->fork_upper}, eye, 0);
    if (rider->side_plates_model)
        draw_part({rider->side_plates_model, rider->frame}, eye, 0);
    // The rider's own plate is skinned with the same bones as the body, so it needs a filled pose.
    if (mode == draw_outside && pose.posed && rider->rider_plate_model)
        draw_skinned(rider->rider_plate_model, pose, eye, 0);
    glDisable(GL_LIGHTING);
}

// Draws the parts that have chrome, binding the group's chrome textures once before the first.
void draw_chrome_parts(const part* parts, int count, unsigned int normal_map, const float eye[3])
{
    bool bound = false;
    for (int i = 0; i < count; i++) {
        if (!parts[i].model || !model_has_env_pieces(parts[i].model))
            continue;
        // Bound only when a part is sure to be drawn: with chrome on the second and third of four
        // parts, the textures are bound once, and a group without chrome costs no program switch.
        if (!bound)
            bind_env_textures(normal_map);
        bound = true;
        draw_part(parts[i], eye, 1);
    }
}

void chrome_pass(
    const rider_state* rider, int mode, const rider_pose& pose, const float eye[3], bool hide_rear)
{
    // Adds the reflection to the colour already there; the source alpha plays no part in this
    // blend.
    glBlendFunc(GL_ONE, GL_ONE);
    if (shaders_on) {
        // The lit pass may have left a specular map on unit 2, and bind_env_textures changes only
        // unit 1. Unit 0 is then selected so that sky_env is bound there, where it serves the
        // whole pass.
        set_unit_texture(2, 0);
        gl_ext.active_texture(GL_TEXTURE0_ARB);
    }
    glBindTexture(GL_TEXTURE_2D, sky_env);
    const part bike_parts[4] = {{rider->frame_model, rider->frame},
        {rider->fork_upper_model, rider->fork_upper},
        {hide_rear ? nullptr : rider->fork_lower_model, rider->fork_lower},
        {hide_rear ? nullptr : rider->swingarm_model, rider->swingarm}};
    draw_chrome_parts(bike_parts, 4, rider->bike_normal_map, eye);
    const part wheels[2] = {{hide_rear ? nullptr : rider->front_wheel_model, rider->front_wheel},
        {hide_rear ? nullptr : rider->rear_wheel_model, rider->rear_wheel}};
    draw_chrome_parts(wheels, 2, rider->wheel_normal_map, eye);
    // Null when no pose was made, so the unfilled bones are never read.
    mesh* body = pose.posed ? body_model_for(rider, mode) : nullptr;
    if (body && model_has_env_pieces(body)) {
        bind_env_textures(rider->rider_normal_map);
        draw_skinned(body, pose, eye, 1);
    }
    if (mode == draw_outside && rider->head_model && model_has_env_pieces(rider->head_model)) {
        bind_env_textures(rider->helmet_normal_map);
        draw_head(rider, pose, eye, 1);
    }
    const part plates[2] = {
        {rider->front_plate_model, rider->fork_upper}, {rider->side_plates_model, rider->frame}};
    mesh* back = mode == draw_outside && pose.posed ? rider->rider_plate_model : nullptr;
    // The two rigid plates and the skinned one share one binding without a normal map. Whether any
    // of them has chrome is therefore settled before anything is bound.
    bool back_chrome = back && model_has_env_pieces(back);
    bool plate_chrome = false;
    for (const part& p : plates)
        plate_chrome |= p.model && model_has_env_pieces(p.model);
    if (plate_chrome || back_chrome)
        bind_env_textures(0);
    for (const part& p : plates)
        if (p.model && model_has_env_pieces(p.model))
            draw_part(p, eye, 1);
    if (back_chrome)
        draw_skinned(back, pose, eye, 1);
    // Leaves unit 1 empty, unit 0 active and the fixed program in use, so that later drawing does
    // not inherit this rider's maps.
    if (shaders_on) {
        set_unit_texture(1, 0);
        gl_ext.active_texture(GL_TEXTURE0_ARB);
        use_shader_program(program_fixed);
    }
}

void draw_path_markers(const rider_state* rider)
{
    const line_sample* samples = static_cast<const line_sample*>(rider->path.items);
    if (!samples || rider->path.count <= 0)
        return;
    // The markers are flat colours, so texturing and blending go off; draw_rider turns both on
    // again afterwards.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int i = 0; i < rider->path.count; i++) {
        const line_sample& s = samples[i];
        const float point[3] = {s.x, s.y, s.z};
        static const float current[3] = {1, 1, 1}, grounded[3] = {0.5f, 0.5f, 0.5f},
                           airborne[3] = {0.5f, 0.5f, 1};
        // The sample at path_index stands out in white and at twice the height. The others are
        // grey, or bluish where the stored speed is negative.
        if (i == rider->path_index)
            draw_ground_marker(point, current, 0.25f);
        else
            draw_ground_marker(point, s.speed >= 0 ? grounded : airborne, 0.125f);
    }
    glEnd();
}

} // namespace

void body_gl_matrix(dBodyID body, float position[3], float rotation[9])
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* r = dBodyGetRotation(body);
    for (int i = 0; i < 3; i++) {
        position[i] = (float)p[i];
        // ODE stores a rotation as three rows of four numbers, the fourth being padding. Row 1,
        // column 2 is thus read from r[6] and written to rotation[5].
        for (int j = 0; j < 3; j++)
            rotation[3 * i + j] = (float)r[4 * i + j];
    }
    const float* m = rotation;
    const float matrix[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0, m[2], m[5], m[8], 0,
        position[0], position[1], position[2], 1};
    glPushMatrix();
    glMultMatrixf(matrix);
}

void bind_part_textures(unsigned int colour, unsigned int normal_map, unsigned int specular_map)
{
    if (shaders_on) {
        // A specular map counts only together with a normal map. With both, the program reads
        // both; with a normal map alone, program_norm_lit is used; a specular map alone is left
        // unbound and program_lit is chosen.
        int both = normal_map && specular_map;
        set_unit_texture(2, both ? specular_map : 0);
        set_unit_texture(1, normal_map);
        // The colour texture below is bound to whichever unit is active, so unit 0 must be
        // selected after the maps.
        gl_ext.active_texture(GL_TEXTURE0_ARB);
        use_shader_program(both ? program_norm_spec_lit
                : normal_map    ? program_norm_lit
                                : program_lit);
    }
    glBindTexture(GL_TEXTURE_2D, colour);
}

void bind_env_textures(unsigned int normal_map)
{
    if (!shaders_on)
        return;
    // A zero normal map switches unit 1 off, which clears the map of the previous group.
    set_unit_texture(1, normal_map);
    gl_ext.active_texture(GL_TEXTURE0_ARB);
    use_shader_program(normal_map ? program_norm_env : program_env);
}

void draw_ground_marker(const float point[3], const float colour[3], float h)
{
    float x = point[0], y = point[1], z = point[2];
    // The two vertex orders wind in opposite directions, so with back faces culled one square
    // shows from above and the other from below.
    auto square = [&](float half, float at, bool up) {
        if (up) {
            glVertex3f(x - half, at, z - half);
            glVertex3f(x - half, at, z + half);
            glVertex3f(x + half, at, z + half);
            glVertex3f(x + half, at, z - half);
        } else {
            glVertex3f(x - half, at, z - half);
            glVertex3f(x + half, at, z - half);
            glVertex3f(x + half, at, z + half);
            glVertex3f(x - half, at, z + half);
        }
    };
    glColor3f(0, 0, 0);
    square(1.5f, y, true);
    square(1.5f, y, false);
    glColor3fv(colour);
    // With y at 10 and h at 0.25 the coloured squares lie at 10.25 and 9.75. Being half a unit
    // smaller on each side, they leave a black rim when seen from straight above or below.
    square(1.0f, y + h, true);
    square(1.0f, y - h, false);
}

void draw_rider(rider_state* rider, int mode, const float eye[3])
{
    rider_pose pose;
    pose_rider(rider, mode, &pose);
    // Seen from the saddle, the rear of the bike is out of view while riding.
    bool hide_rear = mode != draw_outside && rider->bail_timer <= 0;
    lit_pass(rider, mode, pose, eye, hide_rear);
    chrome_pass(rider, mode, pose, eye, hide_rear);
    if (debug_level == 2) {
        draw_path_markers(rider);
        // Puts back the state that the chrome pass leaves, which draw_path_markers has changed, so
        // callers find the same state whether or not the markers were drawn.
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
}
