// The HUD's elements, each in its own space at depth -1 scaled by the view's half height.
#include "presentation/race_hud.h"

#include "bike/engine.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "presentation/hud_pictures.h"
#include "presentation/hud_texts.h"
#include "presentation/menu_projection.h"
#include "presentation/projection.h"
#include "presentation/text_drawing.h"
#include "race/net_client.h"
#include "race/setup_settings.h"
#include "race/settings.h"
#include "resources/angles.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

#include <GL/gl.h>
#include <cmath>

namespace {

// Element units in view half heights.
constexpr float tach_unit = 0.23340251273656992f;
constexpr float pit_board_unit = 0.6227179039811686f;
constexpr float map_unit = 0.46680502547313985f;
constexpr float lean_unit = 0.9336100509462797f;
constexpr float blue_flag_rows = 15; // units a half height: one text row is 1/30 of the window
constexpr float start_text_unit = 0.1f;
constexpr int name_rows = 30;
// The needle: three quarters of a turn over 16000 rpm, straight up at 8000.
constexpr float needle_turns_per_rpm = 0.000046875f;
constexpr float needle_offset_turns = 0.375f;
// The pit board picture's painted rows and where they go on the board.
constexpr float board_top_row = 0.1875f, board_bottom_row = 0.875f;
// Both spans are 0.6875, so the picture keeps its proportions on the board.
constexpr float board_bottom = 0.125f, board_top = 0.8125f;
constexpr float board_text_x = 0.37109375f, board_text_y = 0.6796875f;
constexpr float board_text_unit = 0.0703125f;
constexpr float lean_warning = 0.6283185307179586f;           // pi / 5
constexpr float arc_segments_per_radian = 9.867606471697512f; // 31 / pi

// Loading the identity drops the moves of the element before, so elements need not undo their own.
// The translation comes before the scale: x and y are in view units, while everything drawn
// afterwards is in element units.
void begin_space(float x, float y, float unit)
{
    glLoadIdentity();
    glTranslatef(x, y, -1);
    glScalef(unit, unit, unit);
}

// A missing picture is left out rather than drawn as a white square.
void textured_square(unsigned int texture, float x0, float y0, float x1, float y1, float s0,
    float t0, float s1, float t1)
{
    if (!texture)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Under GL_MODULATE white leaves the texture's own colours and alpha unchanged.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y1);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y0);
    glEnd();
}

// Callers switch blending and texturing off again themselves, since the shapes drawn next may be
// plain.
void blend_textures()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void draw_tachometer(const rider_state* rider)
{
    begin_space(view_half_width, -view_half_height, tach_unit * view_half_height);
    // One element unit in from the bottom-right corner, so the square from -1 to 1 touches both
    // window edges.
    glTranslatef(-1, 1, 0);
    blend_textures();
    textured_square(tach_texture, -1, 1, 1, -1, 0, 0, 1, 1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // Keeps the needle's rotation away from the gear picture, which is drawn in the same space.
    glPushMatrix();
    // At 0 rpm this is -0.375 turns, 135 degrees left of upright; at 16000 rpm it is 0.375, as far
    // to the right.
    float turns = get_engine_rpm(rider) * needle_turns_per_rpm - needle_offset_turns;
    glRotatef(-turns * 360, 0, 0, 1); // clockwise on screen
    glColor3f(0.75f, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0.75f);
    glVertex2f(-0.1f, 0.25f);
    glVertex2f(0.1f, 0.25f);
    glEnd();
    glPopMatrix();
    // The grid's first cell is neutral, which the gearbox never has: gear index g shows g + 1.
    int cell = rider_gear(rider) + 1;
    // The texture is a grid of 3 by 3 cells: gear index 3 gives cell 4, column 1 and row 1. The
    // second remainder wraps cell 9 back to the first row.
    float column = float(cell % 3), row = float(cell / 3 % 3), third = 1.0f / 3;
    blend_textures();
    textured_square(shifter_texture, -third, third, third, -third, column * third, row * third,
        (column + 1) * third, (row + 1) * third);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void draw_pit_board(int slot)
{
    pit_board_texts texts;
    make_pit_board_texts(slot, &texts);
    begin_space(-view_half_width, -view_half_height, pit_board_unit * view_half_height);
    blend_textures();
    textured_square(
        pitboard_texture, 0, board_top, 1, board_bottom, 0, board_top_row, 1, board_bottom_row);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(board_text_x, board_text_y, 0);
    glScalef(board_text_unit, board_text_unit, 1);
    draw_text_rgba(0, 0, 0, 1, texts.number);
    glTranslatef(0, -2, 0);
    // Moves add up and count in the current scale, so each later step of 1 is 1.25 rows of the
    // number's size.
    glScalef(1.25f, 1.25f, 1);
    draw_text_rgba(0, 0, 0, 1, texts.place);
    glTranslatef(0, -1, 0);
    draw_text_rgba(0, 0, 0, 1, texts.gap);
    glTranslatef(-2, -1, 0);
    // Without a last lap no row is used up, and the best lap moves into its place.
    if (texts.last[0]) {
        draw_text_rgba(0, 0, 0, 1, texts.last);
        glTranslatef(0, -1, 0);
    }
    if (texts.best[0])
        draw_text_rgba(0, 0, 0, 1, texts.best);
    glDisable(GL_BLEND);
}

void draw_blue_flags(int slot)
{
    char text[blue_flag_text_size];
    make_blue_flag_text(slot, text);
    if (!text[0])
        return;
    float unit = view_half_height / blue_flag_rows;
    begin_space(-view_half_width, -view_half_height, unit);
    // The window's width in text rows: half sizes of 1 and 0.75 give a unit of 0.05 and 40 across.
    float across = 2 * view_half_width / unit;
    draw_filled_rect(0, 0.5f, 1, 0.5f, 0, 1, across, 0);
    draw_text_centred(1, 1, 1, 1, 0, across, text);
}

// Draws in the map's flat plane, where x and z run from 0 to 1 across the world; draw_map's
// rotation turns that plane towards the screen.
void map_square(float x, float z, float half)
{
    glVertex3f(x - half, 0, z - half);
    glVertex3f(x - half, 0, z + half);
    glVertex3f(x + half, 0, z + half);
    glVertex3f(x + half, 0, z - half);
}

// The points are x and z pairs, and count must be a multiple of three for GL_TRIANGLES.
void arrow_triangles(const float (*points)[2], int count)
{
    for (int i = 0; i < count; i++)
        glVertex3f(points[i][0], 0, points[i][1]);
}

void draw_map(int slot)
{
    // A side above 0 also means there is an active terrain with a positive world size, which the
    // division below relies on.
    if (!(track_map_side() > 0))
        return;
    begin_space(view_half_width, view_half_height, map_unit * view_half_height);
    // Puts the origin at the map's top-left corner, one map side in from the window's right edge.
    glTranslatef(-1, 0, 0);
    glRotatef(90, 1, 0, 0); // world x to the right, world z down
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, map_texture);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, 0, 1);
    glTexCoord2f(1, 1);
    glVertex3f(1, 0, 1);
    glTexCoord2f(1, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    float k = 1 / active_terrain->world_size;
    glColor3f(0, 0, 0);
    glBegin(GL_QUADS);
    // All the black squares go first, at twice the size of the coloured ones. Each thus frames its
    // own rider without covering a neighbour's colour.
    for (const rider_state* rider : rider_slots)
        if (rider) {
            const dReal* p = dBodyGetPosition(rider_frame_body(rider));
            map_square(float(p[0]) * k, float(p[2]) * k, 1.0f / 64);
        }
    // Last place first, so that where riders overlap the one further ahead is drawn on top.
    for (int i = race_order_count - 1; i >= 0; i--) {
        int s = race_order[i].slot;
        rider_state* rider = s >= 0 && s < rider_slot_count ? rider_slots[s] : nullptr;
        if (!rider)
            continue;
        // Tested before the place, so a leader who has finished turns grey rather than staying
        // green.
        if (rider_finished(rider))
            glColor3f(0.25f, 0.25f, 0.25f);
        else if (i == 0)
            glColor3f(0, 1, 0);
        else
            glColor3f(1, 1, 1);
        const dReal* p = dBodyGetPosition(rider_frame_body(rider));
        map_square(float(p[0]) * k, float(p[2]) * k, 1.0f / 128);
    }
    glEnd();
    const rider_state* watched = slot >= 0 && slot < rider_slot_count ? rider_slots[slot] : nullptr;
    if (!watched)
        return;
    dBodyID frame = rider_frame_body(watched);
    const dReal* r = dBodyGetRotation(frame);
    // The x and z parts of the body's z axis in the world, from the third column of ODE's matrix
    // with four values to a row.
    float zx = float(r[2]), zz = float(r[10]);
    // A bike pointing straight up or down has no direction on the ground to show.
    if (!(zx * zx + zz * zz > 1e-12f))
        return;
    const dReal* p = dBodyGetPosition(frame);
    glTranslatef(float(p[0]) * k, 0, float(p[2]) * k);
    // Turns the arrow's z axis onto the bike's: zx = 1 with zz = 0 gives 90 degrees. The arrow's
    // tip lies at negative z, so it points against that axis.
    glRotatef(std::atan2(zx, zz) * 180 / pi, 0, 1, 0);
    static const float outline[6][2] = {{0, -0.03515625f}, {-0.03515625f, 0.03515625f},
        {0.03515625f, 0.03515625f}, {0, -0.03515625f}, {-0.0234375f, 0.05859375f},
        {0.0234375f, 0.05859375f}};
    static const float inside[6][2] = {{0, -0.0234375f}, {-0.0234375f, 0.0234375f},
        {0.0234375f, 0.0234375f}, {0, -0.0234375f}, {-0.01171875f, 0.046875f},
        {0.01171875f, 0.046875f}};
    // With the depth test off the later triangles win, so the smaller red arrow leaves a black
    // edge around it.
    glBegin(GL_TRIANGLES);
    glColor3f(0, 0, 0);
    arrow_triangles(outline, 6);
    glColor3f(1, 0, 0);
    arrow_triangles(inside, 6);
    glEnd();
}

void draw_start_text()
{
    char lines[2][hud_line_size];
    int n = make_start_texts(lines);
    if (n == 0)
        return;
    float t = float(race_tick * tick_length);
    // Opaque until two seconds into the race, then fading to nothing at three: at 2.5 seconds a is
    // 0.5. The clamp also covers a tick before the start.
    float a = 3 - t;
    a = a < 0 ? 0 : a > 1 ? 1 : a;
    begin_space(0, 0, start_text_unit);
    for (int i = 0; i < n; i++) {
        draw_text_centred_shadow(1, 1, 1, a, -10, 10, lines[i]);
        glTranslatef(0, -1, 0);
    }
}

} // namespace

void draw_name_label(int slot)
{
    if (slot < 0 || slot >= rider_slot_count || slot_kind[slot] != slot_history_driven)
        return;
    const char* name = remote_rider_tables[slot].name;
    if (!name || !name[0])
        return;
    glLoadIdentity();
    begin_row_projection(name_rows);
    glTranslatef(0, -28, 0);
    // The projection is 30 rows high, so at half sizes of 1 and 0.75 the window is 40 rows wide
    // and the name is centred at 20.
    draw_text_centred_shadow(1, 1, 1, 1, 0, name_rows * view_half_width / view_half_height, name);
    end_menu_projection();
}

void draw_arc_band(float a0, float a1, float r_inner, float r_outer, const float colour_inner[4],
    const float colour_outer[4])
{
    // An angle of pi / 5 gives n = 6, hence 7 segments and 8 pairs of points. Even an angle of
    // zero keeps one segment, so the division by n + 1 is always defined.
    int n = int(std::fabs(a0 - a1) * arc_segments_per_radian);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= n + 1; i++) {
        float t = a0 + (a1 - a0) * float(i) / float(n + 1);
        float s = std::sin(t), c = std::cos(t);
        glColor4fv(colour_inner);
        glVertex2f(r_inner * s, r_inner * c);
        glColor4fv(colour_outer);
        glVertex2f(r_outer * s, r_outer * c);
    }
    glEnd();
}

void draw_direction_arc(const rider_state* rider)
{
    dBodyID frame = rider_frame_body(rider);
    const dReal* p = dBodyGetPosition(frame);
    float n[3];
    // Takes the slope under the bike's own position; callers must make sure the terrain and its
    // heights exist, as draw_race_hud does.
    terrain_normal_at(active_terrain, float(p[0]), float(p[2]), n);
    dVector3 local;
    dBodyVectorFromWorld(frame, n[0], n[1], n[2], local);
    // The ground normal seen from the bike: 0 when it has no sideways part and points up. The part
    // along the bike, local[2], is left out, so only sideways lean counts.
    float a = std::atan2(float(local[0]), float(local[1]));
    bool steep = std::fabs(a) > lean_warning;
    float shade = steep ? 1.0f : 0.0f;
    // The inner edge is fully transparent, so the band fades out towards the middle of the view.
    const float inner[4] = {shade, 0, 0, 0}, outer[4] = {shade, 0, 0, 0.25f};
    begin_space(0, 0, lean_unit * view_half_height);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The band starts level, at the left for a positive angle and at the right for a negative one,
    // and climbs by the size of the angle. A lean of 0 leaves it without area.
    if (a >= 0)
        draw_arc_band(a - pi / 2, -pi / 2, 0.5f, 1, inner, outer);
    else
        draw_arc_band(pi / 2, a + pi / 2, 0.5f, 1, inner, outer);
    glDisable(GL_BLEND);
}

float track_map_side()
{
    return map_texture && active_terrain && active_terrain->world_size > 0 ? map_unit : 0;
}

void draw_race_hud(int slot)
{
    // The tests switched off here stay off on return, so whatever draws next must set the ones it
    // needs. Without a depth test the order of drawing decides what lies on top.
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    const rider_state* rider = slot >= 0 && slot < rider_slot_count ? rider_slots[slot] : nullptr;
    if (rider) {
        draw_tachometer(rider);
        draw_pit_board(slot);
        draw_blue_flags(slot);
        draw_name_label(slot);
        if (lean_indicator_choice.current == choice_yes && active_terrain &&
            active_terrain->heights)
            draw_direction_arc(rider);
    }
    draw_map(slot);
    draw_start_text();
    glLoadIdentity();
}
