// The frame loop's tick on the sample track: the key commands, the views Tab steps through, the
// controls handed to the watched rider, and a binding capture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_contacts.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/sound.h"
#include "presentation/menu_state.h"
#include "presentation/orbit_view.h"
#include "race/binding_capture.h"
#include "race/command_line.h"
#include "race/demo_files.h"
#include "race/frame_capture.h"
#include "race/frame_loop.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/stream.h"
#include "support/fake_clock.h"
#include "support/file_fixture.h"
#include "support/sample_race.h"
#include "support/saved_value.h"
#include "support/texture_fixture.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"

namespace {

// A fixture for ticks of the frame loop without drawing. Tests act on it in two ways: press and
// tap hand an event straight to dispatch_event, so its effect shows at once, while hold queues an
// event that nothing reads until the next tick. The loop's state is global, so SetUp puts it in a
// known state and TearDown clears what a test may leave behind.
class frame_loop_tick_test : public sample_race_test {
  protected:
    saved_value<int> sticky{sticky_sit_dab};
    saved_value<float> previous_sit{previous_sit_dab};
    void SetUp() override
    {
        sample_race_test::SetUp();
        // SDL reads this variable when its video starts, so it has to be set before the display
        // opens. The dummy driver lets the test run without a screen.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        game_display = open_display("Tarnel dispatch", 320, 240, 24);
        ASSERT_NE(game_display, nullptr);
        // Opening the input also turns the bindings' key names into the key codes that press and
        // hold send, so it comes before any use of a binding, and after the display it reads from.
        open_loop_input();
        int code, pressed;
        // Events left over from opening the window are thrown away, so a test's first tick sees
        // just what the test queued.
        while (get_event(game_display, &code, &pressed)) {}
        loop_clock = {};
        paused = 0;
        menu_screen = -1;
        view_mode = view_riding;
        editor_enabled = 0;
        spy_mode = 0;
    }
    void TearDown() override
    {
        // A control's value outlasts the test that held its key. Without this a throttle held down
        // here would still be open in the next test.
        for (control_binding& entry : riding_bindings)
            entry.value = 0;
        close_loop_input();
        close_display(game_display);
        game_display = nullptr;
        reset_net_client();
        menu_screen = -1;
        paused = 0;
        sample_race_test::TearDown();
    }
    // Goes round the event queue: a command has acted by the time this returns, with no tick
    // needed.
    void press(const key_binding& binding, int down = 1) { dispatch_event(binding.key_code, down); }
    void tap(const key_binding& binding)
    {
        press(binding, 1);
        press(binding, 0);
    }
    // One tick whose events are those given, then the world step unless something holds it.
    void tick() { run_tick(); }
    // Queues the change for the next tick. The key then counts as held over later ticks until a
    // release is queued, so a test sends one event and may run many ticks.
    void hold(const key_binding& binding, int down)
    {
        push_event(game_display, binding.key_code, down, 0, 0);
    }
};

TEST_F(frame_loop_tick_test, pause_toggles_offline_only_and_a_server_clears_it)
{
    restart({{0, lineup_human}});
    tap(pause_binding);
    EXPECT_EQ(paused, 1);
    int before = race_tick;
    tick();
    EXPECT_EQ(race_tick, before); // paused: no world step
    tap(pause_binding);
    EXPECT_EQ(paused, 0);
    tick();
    EXPECT_EQ(race_tick, before + 1);

    paused = 1;
    // The address alone makes the key count as online, with no connection made. The tap then
    // leaves paused at 1, and it is the tick that sets it to 0.
    net_client.server_address = "server";
    tap(pause_binding);
    EXPECT_EQ(paused, 1);
    tick();
    EXPECT_EQ(paused, 0);
}

TEST_F(frame_loop_tick_test, step_runs_one_world_step_only_while_paused)
{
    restart({{0, lineup_human}});
    int before = race_tick;
    tap(step_binding);
    EXPECT_EQ(race_tick, before);
    paused = 1;
    // The key command runs the world step itself: race_tick rises by one here although no tick is
    // run.
    tap(step_binding);
    EXPECT_EQ(race_tick, before + 1);
    press(step_binding, 0); // a release steps nothing
    EXPECT_EQ(race_tick, before + 1);
}

TEST_F(frame_loop_tick_test, tab_steps_through_the_views)
{
    restart({{0, lineup_human}});
    // The editor flag matters when leaving the riding view, which goes to the editor with it and
    // to the orbit view without it. From there the round is orbit, camera, riding. The loading
    // view ignores the key. Every row sets its own starting view, so the rows do not depend on
    // their order.
    const struct {
        int editor;
        int from;
        int to;
    } cases[] = {
        {0, view_riding, view_orbit},
        {1, view_riding, view_editor},
        {0, view_body, view_riding},
        {0, view_orbit, view_camera},
        {1, view_orbit, view_camera},
        {0, view_camera, view_riding},
        {0, view_loading, view_loading},
        {1, view_editor, view_orbit},
    };
    for (const auto& c : cases) {
        editor_enabled = c.editor;
        view_mode = c.from;
        dispatch_event('\t', 1);
        EXPECT_EQ(view_mode, c.to) << c.from << " editor " << c.editor;
    }
}

// Leaving the editor, a bike stands the smallest multiple of 0.25 ft higher that is clear of
// the ground 0.125 ft above it.
TEST_F(frame_loop_tick_test, bikes_leaving_the_editor_stand_clear_by_quarter_feet)
{
    restart({{0, lineup_human}});
    rider_state* rider = rider_slots[0];
    // Sinks the bike into the ground, so that it needs lifting by at least one step.
    move_rider(rider, 0, -0.9f, 0);
    float start = float(dBodyGetPosition(rider->frame)[1]);
    int expected = 0;
    // Finds the expected lift by trial, apart from the code under test: the bike is tried at
    // 0.125, 0.375, 0.625 ft and so on, and put back after each try. If the first clear try is the
    // one at 0.625, expected is 2 and the lift is 0.5 ft; the extra 0.125 is clearance for the
    // check and no part of the lift.
    for (;; expected++) {
        move_rider(rider, 0, 0.125f + 0.25f * float(expected), 0);
        int touching = collide_rider_terrain(rider);
        // The collision check leaves contact joints in the group. They are emptied each time so
        // that those of a rejected height do not pile up or act on the bike later.
        dJointGroupEmpty(contact_joint_group);
        move_rider(rider, 0, -0.125f - 0.25f * float(expected), 0);
        if (!touching)
            break;
    }
    // With a count of 0 the bike would not have to move, and the test would pass even if leaving
    // the editor lifted nothing.
    ASSERT_GT(expected, 0);
    view_mode = view_editor;
    editor_enabled = 1;
    dispatch_event('\t', 1);
    EXPECT_EQ(view_mode, view_orbit);
    float lifted = float(dBodyGetPosition(rider->frame)[1]) - start;
    // The trials moved the bike up and down in single precision, so the height is compared with a
    // small tolerance.
    EXPECT_NEAR(lifted, 0.25f * float(expected), 1e-4f);
}

TEST_F(frame_loop_tick_test, esc_opens_the_main_page_and_closes_it_again)
{
    restart({{0, lineup_robot}});
    tap(screenshot_binding); // taken before any menu
    dispatch_event(menu_keys[menu_esc], 1);
    EXPECT_EQ(menu_screen, 0);
    EXPECT_EQ(menu_focus, 0);
    // Letting go of the Esc that opened the page must not close it; that takes a second press.
    dispatch_event(menu_keys[menu_esc], 0);
    EXPECT_EQ(menu_screen, 0);
    int before = view_mode;
    dispatch_event('\t', 1); // the open page takes the keys
    EXPECT_EQ(view_mode, before);
    dispatch_event(menu_keys[menu_esc], 1);
    EXPECT_EQ(menu_screen, -1);
}

// Through the event ring: the Esc that closes a menu is not also a game key, whatever command
// is bound to Esc as well.
TEST_F(frame_loop_tick_test, the_esc_that_closes_a_menu_goes_no_further)
{
    restart({{0, lineup_robot}});
    // The screenshot case can advance the counter if it fails, so the counter is put back at the
    // end.
    int saved_counter = screenshot_counter;
    take_pending_screenshot(0, 0); // none asked for before
    struct Case {
        const char* name;
        key_binding* binding;
        std::function<bool()> acted;
    };
    const Case cases[] = {
        {"Pause", &pause_binding, [] { return paused != 0; }},
        {"Chat", &chat_binding, [] { return menu_screen == 16; }},
        {"Screenshot", &screenshot_binding,
            [] {
                // Whether a screenshot was asked for is seen from outside: taking a pending one
                // posts a console line, which moves next_line on.
                int before = console_ring.next_line;
                take_pending_screenshot(0, 0); // posts "Saved ..." when one was asked for
                return console_ring.next_line != before;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key_binding saved = *c.binding;
        // Esc now has two meanings, closing the menu and the command of this case. Just the first
        // may take effect.
        c.binding->key_code = menu_keys[menu_esc];
        menu_screen = 0;
        // Press and release are both queued before the one tick, so the release is handled with
        // the menu already closed and must not set off the command either.
        push_event(game_display, menu_keys[menu_esc], 1, 0, 0);
        push_event(game_display, menu_keys[menu_esc], 0, 0, 0);
        tick();
        EXPECT_EQ(menu_screen, -1);
        EXPECT_FALSE(c.acted());
        *c.binding = saved;
        // Cleared by hand, so that a case that fails does not make the next one fail too.
        paused = 0;
        menu_screen = -1;
    }
    screenshot_counter = saved_counter;
}

TEST_F(frame_loop_tick_test, chat_opens_the_console_page)
{
    restart({{0, lineup_robot}});
    tap(chat_binding);
    EXPECT_EQ(menu_screen, 16);
}

// What decides is who rides: with a human alone and no server the menu stops the world step and
// the held throttle never reaches the bike, while a line-up of one robot goes on stepping.
TEST_F(frame_loop_tick_test, single_player_riding_freezes_under_a_menu)
{
    restart({{0, lineup_human}});
    menu_screen = 0;
    hold(throttle_binding, 1);
    int before = race_tick;
    tick();
    EXPECT_EQ(race_tick, before);
    EXPECT_EQ(rider_slots[0]->throttle, 0.0f);
    // A robot's race runs on under the menu.
    restart({{0, lineup_robot}});
    menu_screen = 0;
    before = race_tick;
    tick();
    EXPECT_EQ(race_tick, before + 1);
}

TEST_F(frame_loop_tick_test, previous_and_next_follow_the_race_order_with_spy_for_own_riders)
{
    restart({{0, lineup_human}, {1, lineup_robot}, {2, lineup_robot}});
    ASSERT_EQ(race_order_count, 3);
    watched_slot = 0;
    tap(next_bike_binding);
    EXPECT_EQ(watched_slot, 0); // the own rider, no spying
    spy_mode = 1;
    // The keys walk the race order, which need not follow the slot numbers, so the expected slots
    // are read from it.
    int first = race_order[0].slot, second = race_order[1].slot, last = race_order[2].slot;
    watched_slot = first;
    tap(previous_bike_binding);
    EXPECT_EQ(watched_slot, first);
    tap(next_bike_binding);
    EXPECT_EQ(watched_slot, second);
    tap(next_bike_binding);
    // One tap more than there are riders left: the watched slot stays on the last rider and does
    // not wrap to the first, just as the previous key stayed on the first.
    tap(next_bike_binding);
    EXPECT_EQ(watched_slot, last);
}

// The audio capture file fills the disk: the capture stops with one line naming the file and why,
// and the ticks go on without it.
TEST_F(frame_loop_tick_test, an_audio_capture_that_fills_the_disk_stops_with_one_line)
{
    saved_value<const char*> record{launch.record_audio};
    std::string folder = make_temporary_folder("capture");
    std::string path = folder + "/capture.raw";
    launch.record_audio = path.c_str();
    game_sound = open_sound_readback(game_display, 88320, 690);
    ASSERT_NE(game_sound, nullptr);
    audio_capture = stream_open(path.c_str(), "wb");
    ASSERT_NE(audio_capture, nullptr);
    paused = 1; // the capture goes on while paused; the world need not step
    int mark = console_ring.next_line;
    // The 40 ticks go on after the write has failed, so a message repeated on later ticks would
    // show up in the console text compared below.
    with_file_size_limit(10000, [] {
        for (int t = 0; t < 40; t++)
            run_tick();
    });
    close_sound(game_sound);
    game_sound = nullptr;
    // The loop closes the stream itself and clears the pointer, which is what keeps later ticks
    // from writing to it.
    EXPECT_EQ(audio_capture, nullptr);
    EXPECT_EQ(console_text_since(mark),
        "Audio recording stopped: capture.raw: File too large (in " + folder + "/)");
    if (audio_capture)
        stream_close(audio_capture);
    audio_capture = nullptr;
}

TEST_F(frame_loop_tick_test, letting_the_clutch_out_takes_a_quarter_second)
{
    restart({{0, lineup_human}});
    rider_state* rider = rider_slots[0];
    hold(clutch_binding, 1);
    tick();
    // Pulling the clutch in works within one tick; it is the way out that is limited. 0 is pulled
    // in and 1 is fully out.
    EXPECT_EQ(rider_clutch(rider), 0.0f);
    hold(clutch_binding, 0);
    float previous = 0;
    int ticks = 0;
    // The bound of 100 ends the loop if the clutch never comes fully out.
    for (; rider_clutch(rider) < 1 && ticks < 100; ticks++) {
        tick();
        float now = rider_clutch(rider);
        // The clutch may come out by 4 per second. At 128 ticks a second that is 4/128 = 1/32 a
        // tick, so going from 0 to 1 takes the 32 ticks expected below.
        EXPECT_LE(now - previous, 4 * float(tick_length) + 1e-6f);
        previous = now;
    }
    EXPECT_EQ(ticks, 32);
}

TEST_F(frame_loop_tick_test, sticky_sit_dab_toggles_on_each_press)
{
    restart({{0, lineup_human}});
    rider_state* rider = rider_slots[0];
    sticky_dab_choice.current = choice_yes;
    // The toggle acts on the change from up to down. Entry 0 turns it on, entry 1 repeats a key
    // already down and changes nothing, the releases at 2 and 3 leave it on, entry 4 turns it off
    // and entry 6 turns it on again.
    const int presses[] = {1, 1, 0, 0, 1, 0, 1, 1};
    const float held[] = {1, 1, 1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 8; i++) {
        hold(sit_dab_binding, presses[i]);
        tick();
        EXPECT_EQ(rider->sit_dab, held[i]) << i;
    }
    // The toggle was left on by the last entry. With the setting off the control follows the key
    // again, so the release alone brings it to 0.
    sticky_dab_choice.current = choice_no;
    hold(sit_dab_binding, 0);
    tick();
    EXPECT_EQ(rider->sit_dab, 0.0f);
}

TEST_F(frame_loop_tick_test, steering_is_reversed_by_the_setting)
{
    restart({{0, lineup_human}});
    hold(left_binding, 1);
    tick();
    float reversed = rider_slots[0]->steer;
    reverse_steering_choice.current = choice_no;
    // The left key is still held from before, so this tick differs from the first in the setting
    // alone.
    tick();
    float plain = rider_slots[0]->steer;
    reverse_steering_choice.current = choice_yes;
    EXPECT_GT(plain, 0.0f);
    EXPECT_EQ(reversed, -plain);
}

// A configuration may give an axis binding the same offset and scale: it then gives 0.
TEST_F(frame_loop_tick_test, an_axis_binding_without_a_span_gives_nothing)
{
    restart({{0, lineup_human}});
    key_binding saved = throttle_binding;
    throttle_binding.key_name = nullptr;
    throttle_binding.axis = open_axis(game_display, "cursor-x");
    ASSERT_NE(throttle_binding.axis, nullptr);
    // The span is 0.5 - 0.5 = 0. Dividing an axis reading by it would give an infinity or NaN,
    // which would go on into the rider's physics; hence the check for a finite throttle.
    throttle_binding.axis_offset = throttle_binding.axis_scale = 0.5f;
    tick();
    EXPECT_EQ(control_values[control_throttle], 0.0f);
    EXPECT_TRUE(std::isfinite(rider_slots[0]->throttle));
    // The axis is closed before the saved binding is copied back, since the copy overwrites the
    // one pointer to it.
    close_axis(throttle_binding.axis);
    throttle_binding = saved;
}

TEST_F(frame_loop_tick_test, a_capture_binds_a_named_key_and_esc_cancels_it)
{
    restart({{0, lineup_robot}});
    key_binding saved = throttle_binding;
    captured_binding = &throttle_binding;
    dispatch_event(12345, 1); // no name: the capture goes on
    EXPECT_EQ(captured_binding, &throttle_binding);
    int code = 0;
    ASSERT_TRUE(control_code_by_name(game_display, &code, "q"));
    dispatch_event(code, 1);
    EXPECT_EQ(captured_binding, nullptr);
    // The binding takes the platform's own name for the key, the form that can be looked up again
    // when a configuration is read.
    EXPECT_STREQ(throttle_binding.key_name, control_name_by_code(game_display, code));
    EXPECT_EQ(throttle_binding.key_code, code);

    captured_binding = &throttle_binding;
    dispatch_event(menu_keys[menu_esc], 1);
    EXPECT_EQ(captured_binding, nullptr);
    // Esc ends the capture without being bound: the key captured just before is still there.
    EXPECT_EQ(throttle_binding.key_code, code);
    EXPECT_EQ(menu_screen, -1); // the esc went nowhere else
    throttle_binding = saved;
}

// A key name read from the configuration that the platform does not know leaves the control
// on its default key, which is then what the configuration gets back.
TEST_F(frame_loop_tick_test, a_binding_to_an_unknown_key_keeps_its_default)
{
    key_binding saved = throttle_binding;
    const struct {
        const char* configured;
        const char* kept;
    } cases[] = {{"nosuchkey", "x"}, {"", "x"}, {"q", "q"}, {"x", "x"}};
    for (const auto& c : cases) {
        // Key names are looked up when the input opens, so it is closed and opened again for each
        // case. The code is zeroed first, so the value checked below must come from that opening.
        close_loop_input();
        throttle_binding.key_name = c.configured;
        throttle_binding.key_code = 0;
        open_loop_input();
        EXPECT_STREQ(throttle_binding.key_name, c.kept) << c.configured;
        int code = 0;
        ASSERT_TRUE(control_code_by_name(game_display, &code, c.kept));
        EXPECT_EQ(throttle_binding.key_code, code) << c.configured;
    }
    close_loop_input();
    // Put back while the input is closed, so that the opening after it looks up the saved key and
    // not the last case's.
    throttle_binding = saved;
    open_loop_input();
}

TEST_F(frame_loop_tick_test, closing_the_window_asks_to_quit)
{
    quit_requested = 0;
    dispatch_event(close_code, 1);
    EXPECT_EQ(quit_requested, 1);
    quit_requested = 0;
}

TEST_F(frame_loop_tick_test, orbit_keys_turn_and_move_the_eye_around_a_robot)
{
    restart({{0, lineup_robot}});
    view_mode = view_orbit;
    orbit_camera = {3.14f, 10, 5};
    hold(left_binding, 1);
    hold(throttle_binding, 1);
    tick();
    // One tick turns the eye by 1/1024 of a full turn, about 0.00614. From 3.14 that gives
    // 3.14614, past pi, so the yaw wraps by a full turn to about -3.13705.
    EXPECT_NEAR(orbit_camera.yaw, 3.14f + 6.2831855f / 1024 - 6.2831855f, 1e-5f);
    EXPECT_NEAR(orbit_camera.distance, 10 - 1.0f / 64, 1e-6f);
    orbit_camera.distance = 0.25f;
    tick();
    // 0.25 is the nearest the eye may come: a further step of 1/64 would give 0.234, so the
    // distance stays where it is.
    EXPECT_EQ(orbit_camera.distance, 0.25f);
}

TEST_F(frame_loop_tick_test, rewind_and_skip_seek_a_played_demo_by_a_second)
{
    for (int& code : lineup)
        code = lineup_empty;
    lineup[0] = lineup_robot;
    restart_race(lineup, 0, 1, 0, 3, 0);
    // Rides the race that is played back below. It is longer than the 300 ticks played, so the
    // skip lands inside what was ridden.
    for (int t = 0; t < 400; t++)
        step_world();
    lineup[0] = lineup_empty;
    restart_race(lineup, 1, 0, 0, 3, 0);
    // The line-up is empty this time, so a rider in slot 0 comes from the recorded history and not
    // from a new robot.
    ASSERT_EQ(slot_kind[0], slot_history_driven);
    for (int t = 0; t < 300; t++)
        step_world();
    tap(rewind_binding);
    // A second is 128 ticks: 300 - 128 = 172, and the skip brings it back to 172 + 128 = 300.
    EXPECT_EQ(race_tick, 172);
    tap(skip_binding);
    EXPECT_EQ(race_tick, 300);
    close_demo_playback();
}

TEST_F(frame_loop_tick_test, backing_up_aborts_a_time_trial_attempt_when_set_to)
{
    restart_race(nullptr, 0, 0, 0, 1, 0);
    int start = gates_passed(rider_slots[0]);
    for (int abort : {choice_no, choice_yes}) {
        time_trial_abort_choice.current = abort;
        // Puts the rider at two gate entries without riding there. An aborted attempt goes back to
        // the count it started with; otherwise the 2 stays.
        truncate_gate_times(rider_slots[0], 2);
        hold(back_up_binding, 1);
        tick();
        hold(back_up_binding, 0);
        // A tick with the key up, so that the next round's press counts as a new one.
        tick();
        EXPECT_EQ(gates_passed(rider_slots[0]), abort == choice_yes ? start : 2);
    }
    time_trial_active = 0;
}

// With --warp a race whose leader has done its laps starts again, the lineup one gate on.
TEST_F(frame_loop_tick_test, a_warped_race_restarts_when_the_leader_has_done_its_laps)
{
    // The frame pass takes its time from the clock, so a fake one keeps the test independent of
    // how fast the machine runs.
    install_fake_clock(5000);
    launch.warp = 1;
    lineup[0] = lineup_robot;
    for (int s = 1; s < rider_slot_count; s++)
        lineup[s] = lineup_empty;
    restart_race(lineup, 0, 0, 0, 2, 0);
    ASSERT_GT(gate_count, 0);
    start_frame_loop();
    ASSERT_TRUE(run_frame_pass());
    EXPECT_NE(rider_slots[0], nullptr); // one lap short: racing on
    // The first lap has its own number of gate entries, so the two laps of this race come to one
    // first lap plus one normal lap.
    rider_slots[0]->gates_passed = first_lap_entries + normal_lap_entries;
    // The count was changed behind the race order's back. It is worked out again here so that the
    // pass finds the leader with the laps done.
    update_race_order();
    ASSERT_TRUE(run_frame_pass());
    EXPECT_EQ(lineup[1], lineup_robot);
    EXPECT_EQ(lineup[0], lineup_empty);
    EXPECT_EQ(rider_slots[0], nullptr);
    EXPECT_NE(rider_slots[1], nullptr);
    // The new race takes its laps from the slider and not from the count passed to restart_race
    // above.
    EXPECT_EQ(race_laps, int(laps_slider.value));
    launch.warp = 0;
    restore_system_clock();
}

} // namespace
