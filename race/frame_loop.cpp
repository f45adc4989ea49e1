// One pass of the frame loop in its fixed order: the view, the frame, the engine sounds, the
// pacing, the ticks, the --warp restart and the terrain upkeep.
#include "race/frame_loop.h"

#include "bike/engine_sound.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/engine_synthesis.h"
#include "bike/rider_slots.h"
#include "editor/editor_drawing.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/quit_signals.h"
#include "platform/sound.h"
#include "presentation/camera_view.h"
#include "presentation/cameras.h"
#include "presentation/graphics_menus.h"
#include "presentation/hud_texts.h"
#include "presentation/loading_screen.h"
#include "presentation/menu_projection.h"
#include "presentation/orbit_view.h"
#include "presentation/race_hud.h"
#include "presentation/results_overlay.h"
#include "presentation/text_drawing.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "race/binding_capture.h"
#include "race/command_line.h"
#include "race/frame_capture.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/game_clock.h"
#include "terrain/clamp.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_upkeep.h"
#include "terrain/tick_length.h"
#include "terrain/track_loader.h"

#include <GL/gl.h>
#include <cmath>

// Draws and simulates at separate rates: a pass shows one frame, then runs as many fixed-length
// ticks as the time since the last one calls for. pace_frame adds that time to loop_clock.target,
// and run_frame_pass runs ticks until loop_clock.simulated has caught up. open_loop_input must
// come before the bindings and pointer axes are of use, and start_frame_loop before the first
// pass, or the clock has no start to measure from. A quit request or a frame that cannot be shown
// ends the loop. In this table opposite keys share one control with opposite signs, as left and
// right do for steering.
control_binding riding_bindings[riding_binding_count] = {
    {&left_binding, control_steer, 1, 0},
    {&right_binding, control_steer, -1, 0},
    {&throttle_binding, control_throttle, 1, 0},
    {&front_brake_binding, control_front_brake, 1, 0},
    {&rear_brake_binding, control_rear_brake, 1, 0},
    {&upshift_binding, control_shift, 1, 0},
    {&downshift_binding, control_shift, -1, 0},
    {&clutch_binding, control_clutch, 1, 0},
    {&sit_dab_binding, control_sit_dab, 1, 0},
    {&back_up_binding, control_back_up, 1, 0},
    {&lean_forward_binding, control_lean, -1, 0},
    {&lean_backward_binding, control_lean, 1, 0},
};

int view_mode = view_riding;
int paused = 0;
float control_values[control_count];
// frame_start is the wall time up to which frames have been paid for, and last_wall the latest
// reading. simulated and target are seconds of game time since start_frame_loop.
loop_clock_state loop_clock;
int frame_time_histogram[8];
float free_camera_speed = 0;
int left_button_held = 0;
input_axis* pointer_axes[2];

namespace {

// The order is that of menu_keys: open_loop_input stores the code of name i in menu_keys[i], so a
// name moved here changes what its key does.
const char* const menu_key_names[menu_key_count] = {"up", "down", "left", "right", "enter",
    "keypad enter", "esc", "pause", "cursor-left", "cursor-right", "page up", "page down"};

key_binding* const command_bindings[] = {&pause_binding, &step_binding, &rewind_binding,
    &skip_binding, &next_bike_binding, &previous_bike_binding, &chat_binding, &screenshot_binding};

constexpr double max_frame_advance = 0.125;
constexpr int warp_ticks = 100;
constexpr double sound_base = 0.1; // of the Volume setting
constexpr float menu_volume_factor = 0.25f;
constexpr int loop_text_rows = 30;

// Where the pointer was at the last hover test.
int hover_x = -1;
int hover_y = -1;

double wall_now()
{
    int s, us;
    get_time(&s, &us);
    return double(s) + double(us) * 1e-6;
}

void sleep_seconds(double d)
{
    // Written this way round so that a NaN returns too.
    if (!(d > 0))
        return;
    // Whole seconds and microseconds go separately: 1.25 becomes 1 and 250000.
    int s = int(d);
    sleep_for(s, int((d - s) * 1e6));
}

bool track_loaded() { return track_folder != nullptr; }

// The order of the tests decides: a later one overrides an earlier one. A missing rider to watch
// replaces even the editor with the camera view, and a missing track replaces everything with the
// loading screen.
void choose_view()
{
    if (track_loaded() && view_mode == view_loading)
        view_mode = view_riding;
    if (watching_local_rider() && view_mode != view_editor && view_mode != view_riding &&
        view_mode != view_orbit)
        view_mode = view_riding;
    if (!watched_rider())
        view_mode = view_camera;
    if (!track_loaded())
        view_mode = view_loading;
}

void draw_view()
{
    const rider_state* rider = watched_rider();
    switch (view_mode) {
    case view_riding:
        // choose_view leaves this view only with a watched rider, but draw_frame can be called
        // without it; the clear then keeps an old picture from showing under the overlays.
        if (rider)
            place_first_person_camera(rider_body(rider), watched_slot);
        else
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (launch.show_hud)
            draw_race_hud(watched_slot);
        break;
    case view_orbit:
        place_orbit_view();
        if (launch.show_hud)
            draw_race_hud(watched_slot);
        break;
    case view_camera:
        draw_camera_view();
        if (launch.show_hud && camera_tracking)
            draw_name_label(watched_slot);
        break;
    case view_editor:
        draw_editor();
        break;
    case view_loading:
        draw_loading_screen("");
        break;
    default: // the body view, which the program never enters
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    }
}

// A line centred across the window, rows down from its top in rows of 30.
void draw_loop_text(const char* text, int rows)
{
    glLoadIdentity();
    begin_row_projection(loop_text_rows);
    glTranslatef(0, -float(rows), 0);
    // The width is given in rows too: where the view's half width to half height is 16 to 9, it is
    // 30 * 16 / 9, about 53.3.
    draw_text_centred(1, 1, 1, 1, 0, loop_text_rows * view_half_width / view_half_height, text);
    end_menu_projection();
}

// "Paused", and the warm-up notice of a client that watches its own rider without racing.
void draw_loop_texts()
{
    if (paused && launch.show_pause)
        draw_loop_text("Paused", 1);
    if (watching_local_rider() && net_client.socket >= 0 && net_client.racing_slot == no_slot)
        draw_loop_text("Warmup mode - collisions disabled", 28);
}

void feed_engine_sounds()
{
    if (!game_sound)
        return;
    // Pause and the editor silence the engines. An open menu silences them while the player's own
    // rider is watched, and otherwise leaves a quarter: a Volume of 10 gives 0.1 * 10 * 0.25 =
    // 0.25.
    float factor = 1;
    if (paused || view_mode == view_editor)
        factor = 0;
    else if (menu_screen >= 0)
        factor = watching_local_rider() ? 0 : menu_volume_factor;
    float base = float(sound_base * volume_slider.value) * factor;
    for (int s = 0; s < rider_slot_count; s++) {
        if (!rider_slots[s] || !engine_sounds[s].voice)
            continue;
        // Riders other than the watched one are scaled by a tenth of their own slider, so 5 there
        // is half of the base. A muted rider is still synthesized, at volume 0.
        float volume = base;
        if (should_skip_history_rider(s))
            volume = 0;
        else if (s != watched_slot)
            volume = base * float(comp_volume_slider.value) * 0.1f;
        synthesize_engine_sound(rider_slots[s], &engine_sounds[s], s, volume);
    }
    sound_update(game_sound);
}

// Keeps a client near the server's clock: up to 1/8 faster in a race, 4 times before the
// start, down to half speed when ahead.
double stretch_online(double advance)
{
    // Seconds by which the server's last tick is ahead of the tick after ours; negative when this
    // client is ahead.
    double t = double(net_client.last_server_tick - race_tick - 1) * tick_length;
    // In a race, t = 0.0625 gives 1 + 0.125 * 0.5 = 1.0625 times the speed, and the full 1.125 is
    // reached at t = 0.125. Before the start, t = 0.5 gives 2.5 times.
    if (t >= 0 && race_tick >= race_start_tick)
        return advance * (1 + 0.125 * clamp_unit_keeping_nan(8 * t));
    if (t >= 0)
        return advance * (1 + 3 * clamp_unit_keeping_nan(t));
    // t = -0.5 gives 0.75 times the speed, and -1 or less gives half. At t = 0 the formulas meet
    // at 1, so the speed does not jump there.
    return advance * (0.5 + 0.5 * clamp_unit_keeping_nan(t + 1));
}

// The open page's slider dragging and hover follow the pointer.
void read_pointer()
{
    int x = pointer_axes[0] ? read_axis(pointer_axes[0]) : 0;
    int y = pointer_axes[1] ? read_axis(pointer_axes[1]) : 0;
    bool moved = x != pointer_x || y != pointer_y;
    pointer_x = x;
    pointer_y = y;
    if (menu_screen >= 0) {
        if (left_button_held) {
            // The hover position is not updated during a drag or a key capture. If the pointer has
            // moved meanwhile, the focus is tested again once that ends.
            if (moved)
                menu_key_event(held_select_code);
        } else if (!captured_binding && (x != hover_x || y != hover_y)) {
            hover_x = x;
            hover_y = y;
            hover_menu_focus();
        }
    }
    menu_page_changed = 0;
}

// With --warp, a won race starts again with the lineup moved on by one gate.
void restart_warped_race()
{
    // An empty race order has no first entry to read below.
    if (!launch.warp || view_mode == view_loading || race_order_count <= 0)
        return;
    const rider_state* leader = rider_slots[race_order[0].slot];
    if (!leader || lap_and_gate(leader) < race_laps)
        return;
    // The last entry comes round to the front: 0 1 2 3 becomes 3 0 1 2.
    int last = lineup[rider_slot_count - 1];
    for (int i = rider_slot_count - 1; i > 0; i--)
        lineup[i] = lineup[i - 1];
    lineup[0] = last;
    restart_race(lineup, 0, record_demo_choice.current,
        int(minutes_slider.value * 60 / tick_length), int(laps_slider.value),
        robot_skill_choice.current);
}

// A key binding gets its key's code, an axis binding its axis. A key name the platform does not
// know would leave the control dead and be written back: the binding keeps its default key.
void open_binding(key_binding* binding)
{
    // A key name that is found also falls through to the axis test, so a binding with both names
    // gets both.
    if (binding->key_name &&
        !control_code_by_name(game_display, &binding->key_code, binding->key_name)) {
        log_printf("Unknown key '%.100s' for %s, keeping '%s'\n", binding->key_name, binding->label,
            binding->default_key);
        // The name changes along with the code, so that what is written back matches the key in
        // use.
        binding->key_name = binding->default_key;
        binding->key_code = 0;
        control_code_by_name(game_display, &binding->key_code, binding->key_name);
    } else if (binding->axis_name) {
        binding->axis = open_axis(game_display, binding->axis_name);
    }
}

void close_binding_axis(key_binding* binding)
{
    close_axis(binding->axis);
    binding->axis = nullptr;
}

} // namespace

int draw_frame()
{
    // Without a frame to draw into, 1 is returned and the pass goes on to its ticks; only a frame
    // that was drawn and could not be shown gives 0.
    display_frame* frame = game_display ? begin_gl_frame(game_display) : nullptr;
    if (!frame)
        return 1;
    window_width = frame->width;
    window_height = frame->height;
    // Only a window's size is taken over into these settings; the full-screen size leaves them as
    // they were.
    if (display_windowed) {
        window_xres = window_width;
        window_yres = window_height;
    }
    set_projection(window_width, window_height, float(fov_slider.value));
    draw_view();
    if (launch.show_hud)
        draw_results_and_stats(watched_slot);
    // The video takes the view and its overlays, not the loop's own texts or the menu (nor the
    // console lines, which go over an open page).
    if (launch.record_video && !paused && view_mode != view_loading)
        write_video_frame(window_width, window_height);
    draw_loop_texts();
    draw_menu();
    if (launch.show_hud)
        draw_messages_over_menu();
    // Read after the menu and messages are drawn, so a screenshot shows them where the video does
    // not, and before end_gl_frame gives the back buffer away.
    take_pending_screenshot(window_width, window_height);
    if (launch.gl_finish)
        glFinish();
    if (end_gl_frame(game_display))
        return 1;
    log_printf("The frame could not be shown; shutting down\n");
    return 0;
}

void open_loop_input()
{
    pointer_axes[0] = open_axis(game_display, "cursor-x");
    pointer_axes[1] = open_axis(game_display, "cursor-y");
    for (control_binding& entry : riding_bindings) {
        open_binding(entry.binding);
        entry.value = 0;
    }
    for (key_binding* binding : command_bindings)
        open_binding(binding);
    for (int i = 0; i < menu_key_count; i++)
        control_code_by_name(game_display, &menu_keys[i], menu_key_names[i]);
}

void close_loop_input()
{
    // With the pointers null, read_pointer takes the position as 0, 0 and does not read a closed
    // axis.
    for (input_axis*& axis : pointer_axes) {
        close_axis(axis);
        axis = nullptr;
    }
    for (key_binding* binding : command_bindings)
        close_binding_axis(binding);
    for (control_binding& entry : riding_bindings)
        close_binding_axis(entry.binding);
}

void start_frame_loop()
{
    // Both times start together, so that time spent before this call, such as loading, is not
    // charged to the first frame.
    loop_clock.last_wall = loop_clock.frame_start = wall_now();
    loop_clock.simulated = loop_clock.target = 0;
}

double pace_frame()
{
    bool online = net_client.socket >= 0;
    bool first = true;
    double advance;
    for (;;) {
        loop_clock.last_wall = wall_now();
        double elapsed = loop_clock.last_wall - loop_clock.frame_start;
        // Only the first reading is counted, before any sleep here, so the histogram shows how
        // long the frame itself took.
        if (first) {
            int k = 0;
            // Bucket k holds times under 2^k ticks, and bucket 7 whatever is longer: a frame of 3
            // ticks fails the tests for 1 and 2, passes the one for 4 and lands in bucket 2.
            while (k < 7 && !(elapsed < tick_length * double(1 << k)))
                k++;
            frame_time_histogram[k]++;
            first = false;
        }
        // The advance is exactly one frame's length even when drawing took longer: at 50 frames
        // per second the game moves 0.02 s a frame and runs slow instead of skipping. Online this
        // is not used, since the client has to follow the server's clock.
        if (!online && launch.lock_fps > 0) {
            double frame = 1.0 / double(launch.lock_fps);
            if (frame > elapsed) {
                sleep_seconds(frame - elapsed);
                loop_clock.last_wall = wall_now();
            }
            advance = frame;
            break;
        }
        // The time that really passed does not matter here: 100 ticks are due after each frame,
        // with no sleep.
        if (!online && launch.warp) {
            advance = warp_ticks * tick_length;
            break;
        }
        // A sleep may end early, so the clock is read again until a whole tick has passed.
        if (elapsed < tick_length) {
            sleep_seconds(tick_length - elapsed);
            continue;
        }
        advance = elapsed < max_frame_advance ? elapsed : max_frame_advance;
        break;
    }
    // The extremes are kept before the online stretching, so they show real frame times.
    if (advance < frame_advance_min)
        frame_advance_min = advance;
    if (advance > frame_advance_max)
        frame_advance_max = advance;
    if (online)
        advance = stretch_online(advance);
    // The next frame is measured from the very reading this advance was based on, so time
    // overslept counts toward the next ticks and is not lost.
    loop_clock.frame_start = loop_clock.last_wall;
    loop_clock.target += advance;
    game_clock += advance;
    return advance;
}

int run_frame_pass()
{
    if (quit_signal_received())
        quit_requested = 1;
    if (quit_requested)
        return 0;
    choose_view();
    if (!draw_frame())
        return 0;
    feed_engine_sounds();
    pace_frame();
    read_pointer();
    // A target 2.5 ticks on runs 3 ticks and leaves simulated half a tick ahead; that half is
    // taken off the next pass, so no drift builds up.
    while (loop_clock.simulated < loop_clock.target) {
        // Counted before the tick runs: if the tick leads to start_frame_loop, both clocks are
        // then 0 and this loop ends.
        loop_clock.simulated += tick_length;
        run_tick();
    }
    // Done after the ticks, so that the lineup is not changed between two ticks of one pass.
    restart_warped_race();
    if (view_mode != view_loading) {
        update_terrain_step(active_terrain);
        age_console_lines();
    }
    return 1;
}

void run_frame_loop()
{
    while (run_frame_pass()) {}
}
