// One tick of the frame loop: its input events, the bound controls to the watched rider or the
// camera, and the world step; and the dispatch of one input event.
#include "presentation/camera_view.h"
#include "presentation/orbit_view.h"
#include "race/binding_capture.h"
#include "race/frame_loop.h"

#include "bike/physics_world.h"
#include "bike/rider_accessors.h"
#include "bike/rider_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "editor/editor_input.h"
#include "editor/editor_tick.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/sound.h"
#include "presentation/cameras.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "race/command_line.h"
#include "race/demo_files.h"
#include "race/frame_capture.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/settings.h"
#include "race/time_trial.h"
#include "race/widget_keys.h"
#include "race/world_step.h"
#include "resources/angles.h"
#include "resources/console.h"
#include "resources/stream.h"
#include "resources/whole_file.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/terrain_upkeep.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_loader.h"

#include <cerrno>
#include <cmath>
#include <string>

// The audio capture file of --record-audio, written a tick at a time.
stream* audio_capture = nullptr;

// The file may already be null, when the open itself failed, so this serves both a failed open and
// a failed write. The caller passes errno by value, so closing the file here cannot change the
// reason reported.
void give_up_audio_capture(const char* what, int error)
{
    if (audio_capture)
        stream_close(audio_capture);
    // The null pointer makes run_tick stop writing and keeps shut_down from flushing or closing
    // the file a second time.
    audio_capture = nullptr;
    std::string path = launch.record_audio ? launch.record_audio : "";
    std::string folder;
    std::string reason = failure_reason(path, error, &folder);
    // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    std::string line = std::string(what) + ": " + path.substr(path.rfind('/') + 1) + ": " + reason;
    if (!folder.empty())
        line += " (in " + folder + ")";
    console_print_wrapped(line.c_str());
}
int sticky_sit_dab = 0;
float previous_sit_dab = 0;

namespace {

// 690 sample pairs of two bytes make 1380 bytes, and 88320 / 690 gives 128 ticks a second. The
// rate and block size must agree with those open_game_sound passes to the read-back device.
constexpr int audio_bytes_per_tick = 2 * 690; // 8-bit stereo at 88320 Hz
constexpr float orbit_step = 1.0f / 64;       // ft a tick
constexpr float nearest_orbit = 0.25f;
// At 128 ticks a second this is 1/32 a tick, so going from 0 to 1 takes 32 ticks.
constexpr float clutch_rise_rate = 4;  // engagement a second
// Push and drag act in the same tick, so a held key gains 80 - 60 = 20 ft/s each second.
constexpr float free_camera_push = 80; // ft/s/s
constexpr float free_camera_drag = 60; // ft/s/s
constexpr float free_camera_top_speed = 100;
constexpr float free_camera_clearance = 2;
constexpr float editor_lift = 0.125f;
constexpr float editor_step = 0.25f;
constexpr int chat_page = 16;
// Pages over which a changed rider info waits: the Bike Setup page and the list picker.
constexpr int bike_setup_page = 7;
constexpr int list_picker_page = 2;

// The menu page last noted by run_tick or dispatch_event; a negative value means no menu is open.
int menu_at_tick_start = -1;
bool editor_heard = false; // the editor view was shown with no menu open
float previous_tracking_key = 0;

bool track_loaded() { return track_folder != nullptr; }
bool server_set() { return net_client.server_address != nullptr; }
bool spectating() { return net_client.socket >= 0 && net_client.racing_slot == no_slot; }

// A binding without a key name has no key, so its key_code is not consulted. Releases do not
// match.
bool pressed_binding(const key_binding& binding, int code, int pressed)
{
    return pressed && binding.key_name && binding.key_code == code;
}

// The wall time as get_event_before takes it.
void split_time(double t, int* seconds, int* microseconds)
{
    // Rounding down keeps the fraction within 0..1: 12.25 becomes 12 seconds and 250000
    // microseconds.
    double whole = std::floor(t);
    *seconds = int(whole);
    *microseconds = int((t - whole) * 1e6);
}

// The binding's value: its axis reading mapped from offset..scale onto 0..1.
float axis_value(const key_binding& binding)
{
    // The span may be negative, which reverses the axis: with offset 0 and scale -1, a reading of
    // -16384 gives -0.5 / -1 = 0.5.
    float span = binding.axis_scale - binding.axis_offset;
    // A configuration may give both ends the same value: the axis then gives nothing.
    if (span == 0)
        return 0;
    // With offset 0.1 and scale 0.9, a reading of 16384 becomes 0.5, then (0.5 - 0.1) / 0.8 = 0.5.
    // Readings outside the two ends are held at 0 or 1.
    float v = (float(read_axis(binding.axis)) / 32768 - binding.axis_offset) / span;
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Adds to control_values, so run_tick must have zeroed them first. Bindings of opposite sign on
// one control cancel out, and the sum is not clamped here.
void sum_controls()
{
    // An axis reading replaces whatever a key event left in the value. A key binding keeps its
    // value from tick to tick until dispatch_event sees the release.
    for (control_binding& entry : riding_bindings)
        if (entry.binding->axis)
            entry.value = axis_value(*entry.binding);
    for (const control_binding& entry : riding_bindings)
        control_values[entry.control] += entry.sign * entry.value;
}

// Runs once a tick after sum_controls, while no menu is open and the local rider is watched
// outside the editor and loading views.
void control_local_rider()
{
    if (time_trial_active && control_values[control_back_up] > 0.5f &&
        time_trial_abort_choice.current == choice_yes)
        start_time_trial();
    // Looked up after the possible restart above, so that no rider pointer is held across it.
    rider_state* rider = watched_rider();
    if (!rider)
        return;
    const float* c = control_values;
    float steer = c[control_steer];
    set_steering(rider, reverse_steering_choice.current == choice_yes ? -steer : steer);
    set_front_brake(rider, c[control_front_brake]);
    set_rear_brake(rider, c[control_rear_brake]);
    set_throttle(rider, c[control_throttle]);
    float sit = c[control_sit_dab];
    // The latch flips as the control rises through 0.5, not while it stays there: values 0, 1, 1,
    // 0 over four ticks flip it once.
    if (sticky_dab_choice.current == choice_yes) {
        if (sit >= 0.5f && previous_sit_dab < 0.5f)
            sticky_sit_dab = !sticky_sit_dab;
        set_sit_dab(rider, sticky_sit_dab ? 1.0f : 0.0f);
    } else {
        set_sit_dab(rider, sit);
    }
    // Noted in both modes, so turning the sticky option on while the control is held does not
    // count as a new press.
    previous_sit_dab = sit;
    set_back_up(rider, c[control_back_up]);
    set_rider_lean(rider, c[control_lean]);
    // The control is how far the clutch is pulled and the result is its engagement: 0 gives 1,
    // 0.4375 gives 0.5, and 0.875 or more gives 0. The last eighth of the travel is thus fully
    // disengaged.
    float clutch = 1 - c[control_clutch] * 8 / 7;
    clutch = clutch < 0 ? 0 : clutch > 1 ? 1 : clutch;
    // The present engagement is needed because only a rise is limited; pulling the clutch in takes
    // effect in the same tick.
    float current = rider_clutch(rider);
    // Letting the clutch out takes at least a quarter second.
    if (clutch > current)
        clutch = current + clutch_rise_rate * float(tick_length);
    set_clutch(rider, clutch);
    float shift = c[control_shift];
    shift_gear(rider, shift > 0.5f ? 1 : shift < -0.5f ? -1 : 0);
}

// Borrows the riding controls to move the orbit camera: steering turns it, throttle and front
// brake change its distance, and shift changes its height.
void control_orbit()
{
    const float* c = control_values;
    // Full steering turns 1/1024 of a circle a tick. One correction by two_pi is enough to bring
    // yaw back within -pi..pi after so small a step.
    float yaw = orbit_camera.yaw + c[control_steer] * two_pi / 1024;
    if (yaw > pi)
        yaw -= two_pi;
    else if (yaw < -pi)
        yaw += two_pi;
    orbit_camera.yaw = yaw;
    if (c[control_throttle] > 0.5f) {
        // The near limit keeps the distance from reaching zero or going negative; moving away has
        // no limit here.
        orbit_camera.distance -= orbit_step;
        if (orbit_camera.distance < nearest_orbit)
            orbit_camera.distance = nearest_orbit;
    }
    if (c[control_front_brake] > 0.5f)
        orbit_camera.distance += orbit_step;
    orbit_camera.height += float(tick_length) * c[control_shift];
}

// The gate the rider heads for, or -1 without timing.
int gate_ahead(const rider_state* rider)
{
    int index = course_sequence_index(rider->gates_passed);
    if (index < 0)
        return -1;
    // Entries from gate_no_segment upwards are gate numbers with that offset added, so it is taken
    // off to give the plain gate index.
    int entry = gate_sequence[index];
    return entry >= gate_no_segment ? entry - gate_no_segment : entry;
}

// Moves the free camera even while a trackside camera is in view. Throttle pushes it forwards and
// the front brake backwards.
void fly_free_camera()
{
    const float* c = control_values;
    float step = free_camera_push * float(tick_length);
    // The speed is changed inside the condition, and && makes that happen only while the control
    // is above 0.5.
    if (c[control_throttle] > 0.5f && (free_camera_speed += step) > free_camera_top_speed)
        free_camera_speed = free_camera_top_speed;
    if (c[control_front_brake] > 0.5f && (free_camera_speed -= step) < -free_camera_top_speed)
        free_camera_speed = -free_camera_top_speed;
    // Drag takes the speed towards zero and stops there; subtracting a full step from a smaller
    // speed would make the camera creep back and forth.
    float drag = free_camera_drag * float(tick_length);
    if (free_camera_speed > drag)
        free_camera_speed -= drag;
    else if (free_camera_speed < -drag)
        free_camera_speed += drag;
    else
        free_camera_speed = 0;
    free_camera.field_of_view = float(fov_slider.value);
    // Written as a negated comparison so that a speed that is not a number also returns here and
    // cannot spoil the position.
    if (!(std::fabs(free_camera_speed) > 0.0001f))
        return;
    float yaw = free_camera.look_state[0], pitch = free_camera.look_state[1];
    float d = free_camera_speed * float(tick_length);
    float* p = free_camera.position;
    // Yaw 0 with pitch 0 points along +z, and index 1 is height. The cosine of the pitch shortens
    // the level part, so a climb is no faster than level flight.
    p[0] += d * std::sin(yaw) * std::cos(pitch);
    p[1] += d * std::sin(pitch);
    p[2] += d * std::cos(yaw) * std::cos(pitch);
    if (active_terrain->heights) {
        float floor =
            average_terrain_height(active_terrain, p[0], p[2], 10) + free_camera_clearance;
        if (p[1] < floor)
            p[1] = floor;
    }
}

// The trackside camera in view, or the free camera, turns towards the watched bike.
void aim_camera(const rider_state* rider, int switched)
{
    // Without a rider the target and velocity stay zero, and smooth_camera_direction is still
    // called when tracking is off, so the controls can turn the camera.
    float target[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    if (rider) {
        dBodyID frame = rider_frame_body(rider);
        const dReal* p = dBodyGetPosition(frame);
        const dReal* v = dBodyGetLinearVel(frame);
        for (int i = 0; i < 3; i++) {
            target[i] = float(p[i]);
            // A paused bike keeps its velocity in the physics body although it stands still, so
            // zero is passed instead.
            velocity[i] = paused ? 0 : float(v[i]);
        }
    } else if (camera_tracking) {
        return; // nothing to track
    }
    // An index of -1, or one beyond the loaded camera list, falls back to the free camera.
    bool trackside = trackside_camera_index >= 0 && trackside_camera_index < camera_list.count;
    track_camera* camera = trackside
        ? &static_cast<track_camera*>(camera_list.items)[trackside_camera_index]
        : &free_camera;
    smooth_camera_direction(camera, control_values, target, velocity, trackside && switched);
}

// The order matters: the camera for the gate ahead is chosen first, then aimed, and the free
// camera flies last, along its updated direction.
void control_camera_view()
{
    // The sit/dab control toggles tracking as it rises through 0.5. It has its own previous value,
    // apart from the one behind the sticky latch.
    float sit = control_values[control_sit_dab];
    if (sit >= 0.5f && previous_tracking_key < 0.5f)
        camera_tracking = !camera_tracking;
    previous_tracking_key = sit;
    const rider_state* rider = watched_rider();
    int switched = 0;
    if (camera_tracking && rider) {
        int g = gate_ahead(rider);
        int camera = g >= 0 && g < gate_camera_count ? gate_camera[g] : -1;
        // The switch is made only from one trackside camera to another, so a player who chose the
        // free camera (-1) keeps it when the rider reaches a new gate.
        if (camera >= 0 && trackside_camera_index != -1 && camera != trackside_camera_index) {
            trackside_camera_index = camera;
            switched = 1;
        }
    }
    aim_camera(rider, switched);
    fly_free_camera();
}

// Each bike stands the smallest multiple of 0.25 ft higher that is clear of the edited ground.
void lift_bikes_clear()
{
    // The terrain must take in the edits first, or the collision tests below would run against the
    // old ground.
    update_terrain_all(active_terrain);
    for (rider_state* rider : rider_slots) {
        if (!rider)
            continue;
        // The test is made 0.125 ft above the place the bike ends in: if 0.125 collides and 0.375
        // is clear, the bike comes to rest 0.25 ft higher than before.
        move_rider(rider, 0, editor_lift, 0);
        while (collide_rider_terrain(rider)) {
            move_rider(rider, 0, editor_step, 0);
            // Contact joints from a failed test are dropped before the next one, so they neither
            // pile up nor reach the physics step.
            dJointGroupEmpty(contact_joint_group);
        }
        move_rider(rider, 0, -editor_lift, 0);
    }
    dJointGroupEmpty(contact_joint_group);
}

// Steps through riding, editor, orbit and camera and back to riding, passing over the editor when
// it is not enabled. The loading view has no case and stays as it is.
void change_view()
{
    switch (view_mode) {
    case view_riding:
        view_mode = editor_enabled ? view_editor : view_orbit;
        break;
    case view_body:
        view_mode = view_riding;
        break;
    case view_editor:
        // Leaving the editor lifts the bikes, because ground may have been raised under them.
        lift_bikes_clear();
        view_mode = view_orbit;
        break;
    case view_orbit:
        view_mode = view_camera;
        break;
    case view_camera:
        view_mode = view_riding;
        break;
    }
}

// Previous (-1) or next (+1) rider in the race order.
void watch_neighbour(int direction)
{
    // With an empty order the clamp below would give index -1.
    if (race_order_count <= 0)
        return;
    // Someone riding may not look at other riders unless in spy mode or spectating.
    if (watching_local_rider() && !spy_mode && !spectating())
        return;
    // A watched slot missing from the order starts one past the end, so either direction lands on
    // the last rider: with five riders, 4 and 6 both become index 4. At either end of the order
    // the view stays put.
    int p = race_order_count;
    for (int i = 0; i < race_order_count; i++)
        if (race_order[i].slot == watched_slot) {
            p = i;
            break;
        }
    p += direction;
    p = p < 0 ? 0 : p > race_order_count - 1 ? race_order_count - 1 : p;
    watched_slot = race_order[p].slot;
}

// A release that goes to a menu or another view never reaches the editor: its press ends as
// soon as the editor stops hearing the keys, or its tool would run on with nothing held.
void end_unheard_editor_press()
{
    // Called at the start of a tick and after each event, because one event can open a menu or
    // change the view before the next arrives.
    bool heard = view_mode == view_editor && menu_screen < 0;
    if (editor_heard && !heard)
        end_editor_press();
    editor_heard = heard;
}

// The menu-closed commands, the first that applies.
void dispatch_command(int code, int pressed)
{
    if (view_mode != view_editor && pressed_binding(chat_binding, code, pressed)) {
        menu_screen = chat_page;
        menu_focus = 0;
        return;
    }
    if (view_mode == view_loading)
        return;
    // The editor has first call on its events; the commands below see what it does not take.
    if (view_mode == view_editor && editor_key_event(code, pressed))
        return;
    if (pressed_binding(pause_binding, code, pressed) && !server_set()) {
        paused = !paused;
    } else if (pressed_binding(step_binding, code, pressed) && paused) {
        step_world();
    } else if (code == '\t') {
        change_view();
    } else if (pressed_binding(rewind_binding, code, pressed)) {
        seek_demo(-1.0);
    } else if (pressed_binding(skip_binding, code, pressed)) {
        seek_demo(1.0);
    } else if (pressed_binding(previous_bike_binding, code, pressed)) {
        watch_neighbour(-1);
    } else if (pressed_binding(next_bike_binding, code, pressed)) {
        watch_neighbour(1);
    } else if (pressed_binding(screenshot_binding, code, pressed) && view_mode != view_editor) {
        request_screenshot();
    } else if (pressed && code >= '0' && code <= '9') {
        int digit = code - '0';
        // Digit 0 gives -1, the free camera, and 3 gives index 2. A digit beyond the list picks
        // the last camera: with two cameras, 7 gives index 1.
        trackside_camera_index = (digit < camera_list.count ? digit : camera_list.count) - 1;
    }
}

} // namespace

// An event passes through fixed stages: window close, held-key state, binding capture, escape, the
// open menu, then the commands. A stage that uses the event up returns.
void dispatch_event(int code, int pressed)
{
    // An earlier event of this tick may have changed the page; the flag is then raised before the
    // next event is handled.
    if (menu_screen != menu_at_tick_start) {
        menu_at_tick_start = menu_screen;
        menu_page_changed = 1;
    }
    // Closing the window ends the game as a quit signal does.
    if (code == close_code && pressed) {
        quit_requested = 1;
        return;
    }
    // Done before a menu or a capture can use up the event, so a key released under a menu does
    // not stay at 1.
    for (control_binding& entry : riding_bindings)
        if (entry.binding->key_name && entry.binding->key_code == code)
            entry.value = pressed ? 1.0f : 0.0f;
    if (code == menu_keys[menu_cursor_left])
        left_button_held = pressed;
    // A binding waiting for its key takes the next press, escape included. Releases go on to the
    // stages below.
    if (captured_binding && pressed) {
        capture_key(code);
        return;
    }
    if (pressed && code == menu_keys[menu_esc]) {
        menu_focus = 0;
        // The press that closes a menu goes no further, whatever else is bound to it.
        if (menu_screen >= 0) {
            menu_screen = -1;
            return;
        }
        // Control falls into the branch below, so the page just opened also receives this press.
        menu_screen = 0;
    }
    if (menu_screen >= 0) {
        if (pressed)
            menu_key_event(code);
        // The key may have led to a state with no track, which has no other view to show.
        if (!track_loaded())
            view_mode = view_loading;
        return;
    }
    dispatch_command(code, pressed);
}

// Events come first, then the controls, the client and the world step, so a press acts in the tick
// it belongs to.
void run_tick()
{
    // The wall time this tick stands for. With last_wall 50.0, target 10.0 and simulated 9.99 it
    // is 49.99: earlier events belong to this tick, and later ones wait for a following tick.
    double tick_wall = loop_clock.last_wall - (loop_clock.target - loop_clock.simulated);
    for (float& v : control_values)
        v = 0;
    menu_at_tick_start = menu_screen;
    menu_page_changed = 0;
    end_unheard_editor_press(); // the view may have changed between the frames
    if (game_display) {
        int code, pressed;
        // Once simulated time has caught up with the target there is no later tick to leave events
        // for, so all that are waiting are taken.
        if (tick_wall < loop_clock.last_wall) {
            int s, us;
            split_time(tick_wall, &s, &us);
            while (get_event_before(game_display, &code, &pressed, s, us)) {
                dispatch_event(code, pressed);
                end_unheard_editor_press();
            }
        } else {
            while (get_event(game_display, &code, &pressed)) {
                dispatch_event(code, pressed);
                end_unheard_editor_press();
            }
        }
    }
    if (captured_binding)
        capture_axis();
    sum_controls();
    // This return comes before the client tick, the world step and the audio capture, so none of
    // them advances either.
    if (menu_screen >= 0 && watching_local_rider() && !server_set())
        return; // single-player riding is frozen under a menu
    bool stepping = true;
    if (view_mode == view_editor) {
        update_editor();
        // Offline the world stands still while editing. With a server set the race goes on behind
        // the editor, so the client and the world step still run and a pause is cleared.
        if (!server_set())
            return;
        paused = 0;
    } else {
        if (menu_screen < 0 && view_mode != view_loading) {
            if (watching_local_rider())
                control_local_rider();
            else if (view_mode == view_orbit)
                control_orbit();
            else if (view_mode == view_camera)
                control_camera_view();
        }
        if (server_set())
            paused = 0;
    }
    // Set before the client tick, so that tick already knows whether to hold back a changed rider
    // info.
    net_client.rider_info_held = menu_screen == bike_setup_page || menu_screen == list_picker_page;
    net_client_tick();
    // Checked again after the client tick, so that the world is not stepped without a track.
    if (!track_loaded())
        view_mode = view_loading;
    // A connected client also waits for its first server tick before it steps.
    if (paused || view_mode == view_loading ||
        (net_client.socket >= 0 && net_client.last_server_tick <= 0))
        stepping = false;
    if (stepping)
        step_world();
    // One block is taken for each tick that gets here, paused or not. The block is still read back
    // when the file is closed, but not written.
    if (launch.record_audio && game_sound) {
        const uint8_t* block = sound_read_back(game_sound);
        if (block && audio_capture &&
            stream_write(audio_capture, block, audio_bytes_per_tick) != audio_bytes_per_tick)
            give_up_audio_capture("Audio recording stopped", errno);
    }
}
