// The camera view's scene and its overlays in rows of 40.
#include "presentation/camera_view.h"

#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/sound_listener.h"
#include "presentation/camera_keyframes.h"
#include "presentation/cameras.h"
#include "presentation/menu_projection.h"
#include "presentation/projection.h"
#include "presentation/scene_drawing.h"
#include "presentation/text_drawing.h"
#include "race/net_client.h"
#include "race/race_figures.h"
#include "resources/game_clock.h"
#include "terrain/tick_length.h"
#include "terrain/track_cameras.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

// Chooses the view to draw and lays the ticker and lap box over trackside scenes. A keyframe
// flight that yields a view comes first, then a valid trackside index, then the free camera. Both
// overlays work from one filtered list made by ticker_entries and measure in rows, 40 to the
// height of the view. The ticker cells are chained by the modelview matrix: each leaves the origin
// at the start of the next.
int trackside_camera_index = -1;

namespace {

constexpr int overlay_rows = 40;
constexpr float cell_width = 21.5f; // rows; one cell slides by every 2 s
constexpr double cells_per_second = 0.5;
constexpr float lap_box_width = 5;

void draw_ticker_cell(const race_order_entry* list, int n, int index)
{
    draw_filled_rect(0, 0, 0, 1, 0, 2, cell_width, -1);
    // Index n is the blank cell between the last entry and the first; it still moves on by a whole
    // cell.
    if (index >= n) {
        glTranslatef(cell_width, 0, 0);
        return;
    }
    const race_order_entry& entry = list[index];
    char text[32];
    snprintf(text, sizeof text, "%d", index + 1);
    draw_text_centred(1, 1, 1, 1, 0, 3, text);
    glTranslatef(3, 0, 0);
    draw_filled_rect(1, 1, 1, 1, 0, 1, 3, 0);
    // A slot out of range or without a rider leaves the number blank.
    const rider_state* rider =
        entry.slot >= 0 && entry.slot < rider_slot_count ? rider_slots[entry.slot] : nullptr;
    snprintf(text, sizeof text, "%3s", rider ? rider_number(rider) : "");
    draw_text_centred(0, 0, 0, 1, 0, 3, text);
    glTranslatef(3, 0, 0);
    draw_filled_rect(0, 0, 0, 1, 0, 1, 0.5f, 0);
    glTranslatef(0.5f, 0, 0);
    draw_filled_rect(1, 1, 1, 1, 0, 1, 15, 0);
    const char* name = entry.slot >= 0 && entry.slot < rider_slot_count
        ? remote_rider_tables[entry.slot].name
        : nullptr;
    if (name)
        draw_text_rgba(0, 0, 0, 1, name);
    glTranslatef(0, -1, 0);
    // A time is printed only when this is above 0, so the leader and entries level with the leader
    // show none.
    int behind = index > 0 && n >= 2 ? -gap_ticks(entry, list[0]) : 0;
    if (behind > 0) {
        snprintf(text, sizeof text, "%7.3f", double(behind) * tick_length);
        draw_text_rgba(1, 1, 1, 1, text);
    }
    // The moves 3 + 3 + 0.5 + 15 make up cell_width and the step down is undone, so the next cell
    // starts in line. A change to one width must be matched in cell_width.
    glTranslatef(15, 1, 0);
}

void draw_ticker(const race_order_entry* list, int n, float across)
{
    double s = game_clock * cells_per_second;
    double whole = std::floor(s);
    begin_row_projection(overlay_rows);
    // At 3 s, s is 1.5, so x is -10.75: the cell of index 1 starts half off the left edge. The
    // difference is taken in double, so a large clock does not make the sliding jerky.
    float x = float((whole - s) * cell_width);
    glTranslatef(x, -0.25f, 0);
    // floor(s) may be negative or far beyond int: its place in the cycle of n + 1 cells.
    int index = int(std::fmod(std::fmod(whole, double(n + 1)) + (n + 1), double(n + 1)));
    // x follows the translations made inside the cells, and the loop ends once a cell would start
    // beyond the right edge.
    for (; x <= across; x += cell_width) {
        draw_ticker_cell(list, n, index);
        index = (index + 1) % (n + 1);
    }
    end_menu_projection();
}

void draw_lap_box(const race_order_entry* list, int n, float across)
{
    begin_row_projection(overlay_rows);
    glTranslatef(across - lap_box_width, -1.25f, 0);
    int v = leader_laps_completed(list, n);
    if (v < race_laps) {
        // The box names the lap being ridden, one more than those completed. Of 5 laps, v = 4
        // shows "Lap 5" on white; earlier laps are on green.
        float shade = v + 1 == race_laps ? 1.0f : 0.0f;
        draw_filled_rect(shade, 1, shade, 1, 0, 1, lap_box_width, 0);
        char text[32];
        snprintf(text, sizeof text, "Lap %d", v + 1);
        draw_text_centred(0, 0, 0, 1, 0, lap_box_width, text);
    } else {
        // After the last lap the box is a chequered flag: white, with four black pieces 1.25 wide
        // in alternating halves of its height.
        draw_filled_rect(1, 1, 1, 1, 0, 1, lap_box_width, 0);
        draw_filled_rect(0, 0, 0, 1, 0, 1, 1.25f, 0.5f);
        draw_filled_rect(0, 0, 0, 1, 1.25f, 0.5f, 2.5f, 0);
        draw_filled_rect(0, 0, 0, 1, 2.5f, 1, 3.75f, 0.5f);
        draw_filled_rect(0, 0, 0, 1, 3.75f, 0.5f, 5, 0);
    }
    end_menu_projection();
}

} // namespace

int ticker_entries(race_order_entry out[rider_slot_count])
{
    const race_order_entry* list = results_written ? results_list : race_order;
    bool spectating = net_client.socket >= 0 && net_client.racing_slot == no_slot;
    int n = 0;
    // out has room for rider_slot_count entries, which race_order_count must not exceed.
    for (int i = 0; i < race_order_count; i++) {
        int slot = list[i].slot;
        bool local = slot >= 0 && slot < rider_slot_count && slot_kind[slot] == slot_local_human;
        if (!(spectating && local))
            out[n++] = list[i];
    }
    return n;
}

void draw_camera_view()
{
    float eye[3], rotation[9], fov;
    // Without keys keyframe_view returns 0, and the ordinary cameras below take over.
    if (keyframe_camera_on && keyframe_view(race_tick, eye, rotation, &fov)) {
        draw_scene(eye, rotation, fov, -1);
        return;
    }
    // An index outside the list falls back to the free camera, and then no overlays are drawn.
    bool trackside = trackside_camera_index >= 0 && trackside_camera_index < camera_list.count;
    const track_camera* camera = trackside
        ? &static_cast<const track_camera*>(camera_list.items)[trackside_camera_index]
        : &free_camera;
    yaw_pitch_matrix(rotation, camera->look_state[1], camera->look_state[0]);
    // The riding view leaves the body's velocity here; it must not carry over to these cameras.
    for (float& v : camera_velocity)
        v = 0;
    draw_scene(camera->position, rotation, camera->field_of_view, -1);
    if (!trackside)
        return;
    draw_trackside_overlays();
}

void draw_trackside_overlays()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The overlays have to cover the scene whatever its depths, and show their plain colours
    // unlit.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    static race_order_entry listed[rider_slot_count];
    int n = ticker_entries(listed);
    // The width in rows: a 16:9 view is about 71.1 across.
    float across = overlay_rows * view_half_width / view_half_height;
    draw_ticker(listed, n, across);
    draw_lap_box(listed, n, across);
}
