// The setup pages through the menu input with real riders: Stability and its fifteen settings,
// the options' rider effects only for a local rider, the Bike row and its graphics, the readouts;
// and the binding capture with SDL's virtual joysticks on the dummy driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_info.h"
#include "bike/rider_setup.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "platform/display.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "presentation/setup_menus.h"
#include "race/bike_setup.h"
#include "race/binding_capture.h"
#include "race/frame_loop.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "resources/game_clock.h"
#include "support/dummy_display.h"
#include "support/physics_fixture.h"
#include "support/saved_value.h"

namespace {

// Presses keys on the setup pages and checks two results: the widget's new value and what reached
// the rider_state in slot 0. In setup_menus_test, seat puts a rider of a chosen kind in that slot,
// on_row opens a page and steps down to a row, and keys sends the codes. In capture_test, start
// begins the capture of throttle_binding, which then ends through a key given to dispatch_event or
// an axis position that run_tick picks up. The widgets are globals, so tests set the values they
// depend on before pressing anything.
class setup_menus_test : public physics_test {
  protected:
    saved_value<int> saved_pointer_x{pointer_x};
    saved_value<int> saved_pointer_y{pointer_y};
    void SetUp() override
    {
        physics_test::SetUp();
        ASSERT_TRUE(open_dummy_game_display(640, 480));
        list_graphics_variants();
        game_clock = 100;
        setup_refusal_time = -20;
        // seat fills slot 0, and a setup change reaches a rider only while its slot is the watched
        // one.
        watched_slot = 0;
        net_client.rider_info_changed = 0;
        menu_page_changed = 0;
    }
    void TearDown() override
    {
        for (int s = 0; s < rider_slot_count; s++) {
            // Riders are freed while the display and the physics fixture are still up, and the
            // pointers cleared so the next test finds empty slots.
            if (rider_slots[s])
                free_rider_state(rider_slots[s]);
            rider_slots[s] = nullptr;
        }
        close_dummy_game_display();
        physics_test::TearDown();
    }
    rider_state* seat(int kind)
    {
        // The rider already in slot 0 is not freed here, so a test that seats several frees each
        // one and clears the slot first.
        rider_slots[0] =
            create_rider_state("450sxf(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        slot_kind[0] = kind;
        return rider_slots[0];
    }
    // Opens the page with the focus on the row, then hands it the codes.
    void on_row(int page, int row)
    {
        // Opening a page puts the focus on row 0, so as many presses of Down as the row number are
        // enough; the check at the end catches rows that have moved.
        open_menu_page(page);
        for (int i = 0; i < row; i++)
            menu_key_event(menu_keys[menu_down]);
        ASSERT_EQ(menu_focus, row);
    }
    void keys(std::initializer_list<int> codes)
    {
        for (int code : codes)
            menu_key_event(code);
    }
    int key(int which) { return menu_keys[which]; }
};

TEST_F(setup_menus_test, stability_rewrites_the_fifteen_settings_when_its_level_changes)
{
    rider_state* rider = seat(slot_local_human);
    stability_slider.value = 100;
    apply_stability_level(100);
    apply_bike_setup(rider);
    EXPECT_EQ(rider->direct_steering, 0.0f);
    on_row(page_bike_setup, 10);
    keys({key(menu_left)});
    EXPECT_EQ(stability_slider.value, 99);
    // The slider is divided by 20: 99 / 20 = 4.95, where 100 was level 5 with direct steering at
    // 0.
    EXPECT_NEAR(direct_steering_slider.value, 0.05, 1e-6); // level 4.95
    EXPECT_NEAR(rider->direct_steering, 0.05f, 1e-6f);     // and the bike has them

    // A change within one level leaves the fifteen as they are but still applies the setup.
    stability_slider.value = 99.5;
    // 33 is a marker: working the settings out again would overwrite it. The 120 below shows the
    // opposite, since it reaches the rider only if the setup is applied.
    leveling_slider.value = 33;
    brake_torque_slider.value = 120;
    // A click on the track as a drawn frame leaves it: 99.5 placed on 99 keeps the level.
    stability_slider.rect = {50, 100, 450, 120};
    stability_slider.track_x0 = 100;
    stability_slider.track_x1 = 400;
    // (397 - 100) / (400 - 100) = 0.99 of the track, which is 99 on the slider.
    pointer_x = 397;
    pointer_y = 110;
    keys({key(menu_cursor_left)});
    EXPECT_EQ(stability_slider.value, 99);
    EXPECT_EQ(leveling_slider.value, 33);
    EXPECT_EQ(rider->brake_torque, 120.0f);
}

TEST_F(setup_menus_test, a_star_opens_advanced_stability_from_the_stability_row_only)
{
    on_row(page_bike_setup, 11);
    keys({'*'});
    EXPECT_EQ(menu_screen, page_bike_setup);
    keys({key(menu_up), '*'});
    EXPECT_EQ(menu_screen, page_stability);
    EXPECT_EQ(menu_focus, 0);
}

TEST_F(setup_menus_test, stop_wheelies_gives_the_setter_both_bits_for_yes)
{
    rider_state* rider = seat(slot_local_human);
    stop_wheelies_choice.current = 0;
    on_row(page_bike_setup, 18);
    const unsigned both = option_stop_wheelies | option_stop_front_wheelies;
    struct Step {
        const char* name;
        unsigned bits;
    };
    // Every step starts from the choice the one before left, so the order here must be the order
    // in which Right goes through the names.
    const Step steps[] = {{"Yes", both}, {"Front Only", option_stop_front_wheelies}, {"No", 0}};
    for (const Step& s : steps) {
        keys({key(menu_right)});
        EXPECT_STREQ(stop_wheelies_choice.names[stop_wheelies_choice.current], s.name);
        // The mask hides the rider's other options. Front Only follows Yes, so it also shows that
        // a bit set earlier is cleared.
        EXPECT_EQ(rider->options & both, s.bits) << s.name;
    }
}

TEST_F(setup_menus_test, front_brake_changes_only_the_setting_without_a_local_rider)
{
    struct Case {
        int kind; // -1: no rider in the slot
        int watched;
        bool reaches;
    };
    // Only the first case has a local human in the watched slot; the others fail on the kind of
    // rider, the empty slot or the slot watched.
    const Case cases[] = {{slot_local_human, 0, true}, {slot_robot, 0, false},
        {slot_history_driven, 0, false}, {-1, 0, false}, {slot_local_human, no_slot, false}};
    for (const Case& c : cases) {
        rider_state* rider = c.kind >= 0 ? seat(c.kind) : nullptr;
        watched_slot = c.watched;
        front_brake_choice.current = 1; // Antilock
        // Puts the rider in step with the choice at Antilock, so a cleared bit afterwards can only
        // come from the key press.
        if (rider)
            set_front_brake_mode(rider, 1);
        on_row(page_bike_setup, 16);
        keys({key(menu_right)});
        EXPECT_EQ(front_brake_choice.current, 0) << c.kind;
        if (rider) {
            EXPECT_EQ((rider->options & option_front_antilock) == 0, c.reaches) << c.kind;
            free_rider_state(rider);
            rider_slots[0] = nullptr;
        }
    }
}

TEST_F(setup_menus_test, stepping_the_bike_rebuilds_its_graphics_and_the_current_one_nothing)
{
    ASSERT_GT(bike_texture_choice.count, 0);
    set_choice_by_name(&bike_choice, "450sxf(2013)");
    list_bike_graphics();
    // Away from index 0, so that a rebuild, which goes back to 0, would show.
    bike_texture_choice.current = bike_texture_choice.count - 1;
    const char* const* old_names = bike_texture_choice.names;
    on_bike_chosen(bike_choice.current);
    EXPECT_EQ(bike_texture_choice.current, bike_texture_choice.count - 1);
    EXPECT_EQ(bike_texture_choice.names, old_names);
    EXPECT_EQ(net_client.rider_info_changed, 0);

    on_row(page_bike_setup, 3);
    bike_texture_choice.current = bike_texture_choice.count - 1;
    keys({key(menu_right)});
    EXPECT_STRNE(bike_choice.names[bike_choice.current], "450sxf(2013)");
    EXPECT_EQ(bike_texture_choice.current, 0);
    EXPECT_EQ(net_client.rider_info_changed, 1);

    // Enter lists the models in the picker instead.
    keys({key(menu_enter)});
    EXPECT_EQ(menu_screen, page_list_picker);
    EXPECT_EQ(picker_choice, &bike_choice);
    EXPECT_EQ(picker_callback, on_bike_chosen);
}

TEST_F(setup_menus_test, the_number_holds_three_characters_typed_over)
{
    set_text_field(&rider_number_field, "999");
    // With the cursor at 0 and the field full, 1, 2 and 3 replace the old digits and 4 and 5 find
    // no room.
    rider_number_field.cursor = 0;
    on_row(page_bike_setup, 5);
    keys({'1', '2', '3', '4', '5'});
    EXPECT_STREQ(rider_number_field.buffer, "123");
    EXPECT_EQ(net_client.rider_info_changed, 1);
}

TEST_F(setup_menus_test, readouts_follow_the_bike_table_and_vanish_for_an_unknown_model)
{
    set_choice_by_name(&bike_choice, "kx125");
    const bike_info* bike = find_bike_info("kx125");
    ASSERT_TRUE(bike);
    // Both ends and the middle; the slider's 0 to 100 becomes a fraction, so 50 gives 0.5.
    for (double v : {0.0, 50.0, 100.0}) {
        fork_spring_rate_slider.value = v;
        shock_preload_slider.value = v;
        char text[64], expected[64];
        ASSERT_GT(suspension_readout(3, text, sizeof text), 0);
        snprintf(expected, sizeof expected, "%.3f kg/mm",
            bike_info_fork_spring_rate(bike, float(v) * 0.01f));
        EXPECT_STREQ(text, expected);
        ASSERT_GT(suspension_readout(9, text, sizeof text), 0);
        snprintf(
            expected, sizeof expected, "%.2f mm", bike_info_shock_preload(bike, float(v) * 0.01f));
        EXPECT_STREQ(text, expected);
    }
    front_sprocket_slider.value = -2;
    char text[64], expected[64];
    ASSERT_GT(suspension_readout(10, text, sizeof text), 0);
    snprintf(expected, sizeof expected, "%.2f teeth", bike_info_countershaft_teeth(bike) - 2);
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(suspension_readout(1, text, sizeof text), 0); // no readout on damping rows

    const char* unknown[] = {"no such bike"};
    // The whole widget is kept because names, count and current all change. It has to be put back
    // before unknown goes out of scope, or the global would point at a dead array.
    choice_widget saved = bike_choice;
    bike_choice.names = unknown;
    bike_choice.count = 1;
    bike_choice.current = 0;
    EXPECT_EQ(suspension_readout(3, text, sizeof text), 0);
    bike_choice = saved;
}

TEST_F(setup_menus_test, stability_page_angles_reach_the_setters_in_radians)
{
    rider_state* rider = seat(slot_local_human);
    roll_limit_angle_slider.value = 45;
    restricted_lock_slider.value = 7.5;
    on_row(page_stability, 3);
    keys({key(menu_right)});
    // 45 + 1 = 46 degrees, about 0.803 radians. The equality is exact, so the setter's value must
    // round as this float expression does.
    EXPECT_EQ(rider->roll_limit_angle, 46.0f * float(M_PI / 180));
    on_row(page_stability, 15);
    keys({key(menu_left)});
    // This slider moves in steps of an eighth: 7.5 - 0.125 = 7.375 degrees.
    EXPECT_EQ(rider->restricted_lock, 7.375f * float(M_PI / 180));
    on_row(page_stability, 1);
    keys({key(menu_right)});
    EXPECT_EQ(rider->leveling, float(leveling_slider.value));
}

TEST_F(setup_menus_test, suspension_rows_apply_the_setup_to_a_local_rider_only)
{
    for (int kind : {slot_local_human, slot_robot}) {
        rider_state* rider = seat(kind);
        fork_compression_slider.value = 50;
        float before = rider->fork_compression_damping;
        on_row(page_suspension, 1);
        keys({key(menu_right)});
        EXPECT_EQ(fork_compression_slider.value, 51);
        EXPECT_EQ(rider->fork_compression_damping != before, kind == slot_local_human);
        free_rider_state(rider);
        rider_slots[0] = nullptr;
    }
}

// Capture: the display's axes come from SDL's virtual joysticks.
class capture_test : public testing::Test {
  protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        stick = attach("Pad", 3);
        ASSERT_TRUE(open_dummy_game_display(640, 480));
        saved = throttle_binding;
        menu_page_changed = 0;
    }
    void TearDown() override
    {
        // Must come before the binding is put back, which would overwrite the pointer to the
        // captured axis.
        close_binding_axis_for_test();
        throttle_binding = saved;
        close_dummy_game_display();
        SDL_JoystickClose(stick);
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    SDL_Joystick* attach(const char* name, int axes)
    {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = Uint16(axes);
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // The caller owns the open handle; TearDown closes it before the device is detached.
        return SDL_JoystickOpen(index);
    }
    void close_binding_axis_for_test()
    {
        if (throttle_binding.axis && throttle_binding.axis != saved.axis)
            close_axis(throttle_binding.axis);
        // Cleared so a second call does nothing: the axis test calls this itself and TearDown
        // calls it again.
        throttle_binding.axis = nullptr;
    }
    int references() { return find_device(game_display, "Pad")->axis_references; }
    // Enter on the Throttle row of Customize Controls.
    void start()
    {
        open_menu_page(page_controls);
        menu_key_event(menu_keys[menu_down]);
        menu_key_event(menu_keys[menu_enter]);
        ASSERT_EQ(captured_binding, &throttle_binding);
    }

    SDL_Joystick* stick = nullptr;
    key_binding saved{};
};

TEST_F(capture_test, enter_shows_press_a_key_and_esc_keeps_the_old_binding)
{
    start();
    char text[64];
    EXPECT_STREQ(binding_value_text(&throttle_binding, text, sizeof text), "<<PRESS A KEY>>");
    // Sent through dispatch_event, where the capture takes the key before the menu can: Esc ends
    // the capture and the page stays open.
    dispatch_event(menu_keys[menu_esc], 1);
    EXPECT_EQ(captured_binding, nullptr);
    EXPECT_STREQ(throttle_binding.key_name, saved.key_name);
    EXPECT_STREQ(binding_value_text(&throttle_binding, text, sizeof text), saved.key_name);
    EXPECT_EQ(menu_screen, page_controls);
}

TEST_F(capture_test, a_key_binds_without_moving_the_page_or_the_focus)
{
    start();
    int code = 0;
    ASSERT_TRUE(control_code_by_name(game_display, &code, "down"));
    dispatch_event(code, 1);
    EXPECT_EQ(captured_binding, nullptr);
    EXPECT_STREQ(throttle_binding.key_name, control_name_by_code(game_display, code));
    EXPECT_EQ(throttle_binding.key_code, code);
    // A binding holds a key or an axis, not both; the axis test checks the reverse.
    EXPECT_EQ(throttle_binding.axis_name, nullptr);
    EXPECT_EQ(menu_screen, page_controls);
    // Row 1 is where start left the focus, so the key was not passed on to the page.
    EXPECT_EQ(menu_focus, 1);
}

TEST_F(capture_test, an_axis_past_half_way_binds_its_direction_and_the_others_close)
{
    struct Case {
        int axis;
        Sint16 value;
        const char* shown;
        float offset, scale;
    };
    // The range ends at 32767, so 20000 is about 0.61, past half, and 10000 about 0.31, not yet.
    // Offset and scale are sixteenths, 1/16 and 15/16, which floats hold exactly, so they can be
    // compared for equality.
    const Case cases[] = {{1, 20000, "Pad axis 1 (Positive)", 0.0625f, 0.9375f},
        {2, -20000, "Pad axis 2 (Negative)", -0.0625f, -0.9375f}};
    for (const Case& c : cases) {
        // The case before leaves its axis deflected, and an axis off centre at the start is not
        // watched.
        for (int a = 0; a < 3; a++)
            SDL_JoystickSetVirtualAxis(stick, a, 0);
        SDL_JoystickUpdate();
        int before = references();
        start();
        EXPECT_EQ(references(), before + 3);                            // every axis watched
        SDL_JoystickSetVirtualAxis(stick, c.axis, Sint16(c.value / 2)); // not past half yet
        SDL_JoystickUpdate();
        // The new position counts only once SDL has updated and a tick has read it.
        run_tick();
        EXPECT_EQ(captured_binding, &throttle_binding);
        SDL_JoystickSetVirtualAxis(stick, c.axis, c.value);
        SDL_JoystickUpdate();
        run_tick();
        EXPECT_EQ(captured_binding, nullptr);
        char text[64];
        EXPECT_STREQ(binding_value_text(&throttle_binding, text, sizeof text), c.shown);
        EXPECT_EQ(throttle_binding.key_name, nullptr);
        EXPECT_EQ(throttle_binding.axis_offset, c.offset);
        EXPECT_EQ(throttle_binding.axis_scale, c.scale);
        // Only the binding's own axis is still open.
        EXPECT_EQ(references(), before + 1);
        close_binding_axis_for_test();
        throttle_binding.axis_name = nullptr;
    }
}

TEST_F(capture_test, an_axis_off_centre_at_the_start_is_ignored)
{
    // 30000 is about 0.92, past half already, so without this rule the first tick would bind an
    // axis that nobody moved.
    SDL_JoystickSetVirtualAxis(stick, 0, 30000);
    SDL_JoystickUpdate();
    int before = references();
    start();
    EXPECT_EQ(references(), before + 2); // axis 0 left out
    run_tick();
    EXPECT_EQ(captured_binding, &throttle_binding);
    dispatch_event(menu_keys[menu_esc], 1);
    // Giving up closes the two axes that were being watched.
    EXPECT_EQ(references(), before);
}

} // namespace
