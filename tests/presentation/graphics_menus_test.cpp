// The graphics pages: the presets and the name of the current one, the working copies that
// only the Advanced page changes, and the availability marks.
#include <gtest/gtest.h>

#include "bike/wheel_settings.h"
#include "platform/gl_caps.h"
#include "presentation/graphics_menus.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/shader_switches.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "resources/start_settings.h"

namespace {

// Sends key events to the menu and checks what they leave in its globals: the page, the focus, the
// sliders and choices, and the copies the running game works with. A test opens a page, walks down
// to a row and presses Enter or an arrow there. These globals outlive a test, so the fixture binds
// the keys and applies preset 0 before each one.
constexpr int up = 4096 + 72, down = 4096 + 80, left = 4096 + 75, right = 4096 + 77;
constexpr int enter = 4096 + 28;

struct graphics_menus_test : testing::Test {
    void SetUp() override
    {
        menu_keys[menu_up] = up;
        menu_keys[menu_down] = down;
        menu_keys[menu_left] = left;
        menu_keys[menu_right] = right;
        menu_keys[menu_enter] = enter;
        menu_page_changed = 0;
        // Preset 0 is Compatibility, so a test starts from known slider and choice values whatever
        // the last one changed.
        apply_graphics_preset(0); // as start-up does
    }
    // Counts on a freshly opened page having its focus on row 0, then presses down once per row. A
    // failed ASSERT_EQ leaves only this helper, and the calling test goes on.
    void on_row(int page, int row)
    {
        open_menu_page(page);
        for (int i = 0; i < row; i++)
            menu_key_event(down);
        ASSERT_EQ(menu_focus, row);
    }
};

TEST_F(graphics_menus_test, each_preset_sets_its_column_and_the_name_follows)
{
    EXPECT_STREQ(current_preset_name(), "Current Settings: Compatibility");
    struct Case {
        int row;
        const char* name;
        double ground_detail, roost;
        const char* render_method;
        int use_shader;
    };
    // Compatibility comes last because SetUp has already applied it: after High Detail it has to
    // bring 90 back to 70 to pass.
    const Case cases[] = {
        {3, "Current Settings: High FPS", 50, 0, "Hardware/Direct", 0},
        {4, "Current Settings: Normal", 70, 1000, "Shaders/Direct", 1},
        {5, "Current Settings: High Detail", 90, 1000, "Shaders/Direct", 1},
        {2, "Current Settings: Compatibility", 70, 1000, "Software", 1},
    };
    for (const Case& c : cases) {
        on_row(page_graphics_sound, c.row);
        menu_key_event(enter);
        EXPECT_EQ(menu_screen, page_graphics_sound);
        EXPECT_STREQ(current_preset_name(), c.name);
        EXPECT_EQ(ground_detail_slider.value, c.ground_detail);
        EXPECT_EQ(roost_density_slider.value, c.roost);
        // Compares the name of the current entry rather than its index, so the preset must pick
        // the right method and not just some number.
        EXPECT_STREQ(render_texture_choice.names[render_texture_choice.current], c.render_method);
        EXPECT_EQ(use_shader_choice.current, c.use_shader);
    }
}

TEST_F(graphics_menus_test, roost_density_off_its_column_is_custom_and_reaches_its_copy)
{
    roost_frequency = 1000;
    on_row(page_advanced_graphics, 10);
    menu_key_event(left);
    EXPECT_EQ(roost_density_slider.value, 990);
    // One step of 10 is enough to lose the preset's name, so the name follows the values and not
    // the last preset chosen.
    EXPECT_STREQ(current_preset_name(), "Current Settings: Custom");
    EXPECT_EQ(roost_frequency, 990);

    on_row(page_advanced_graphics, 12);
    // Set to 1 first, so that the 0 below can only come from the key press.
    active_reflections = 1;
    menu_key_event(right);
    EXPECT_EQ(reflections_choice.current, 0);
    EXPECT_EQ(active_reflections, 0);
}

TEST_F(graphics_menus_test, high_fps_leaves_the_working_copies_alone)
{
    // Both copies start at values the High FPS preset doesn't use, so a write from the preset
    // would show.
    roost_frequency = 1000;
    active_reflections = 1;
    on_row(page_graphics_sound, 3);
    menu_key_event(enter);
    EXPECT_EQ(roost_density_slider.value, 0);
    EXPECT_EQ(reflections_choice.current, 0);
    EXPECT_EQ(roost_frequency, 1000); // the working copies wait for the next start
    EXPECT_EQ(active_reflections, 1);
}

TEST_F(graphics_menus_test, not_available_only_for_what_the_driver_lacks)
{
    struct Case {
        int method, fbo, shaders;
        int method_available, shaders_available;
    };
    // Only method 2 depends on framebuffer objects here; methods 0, 1 and 4 stay available without
    // them. The shader mark follows shader_capable alone, whatever the method.
    const Case cases[] = {
        {2, 0, 0, 0, 0}, {2, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {4, 0, 0, 1, 0}, {1, 0, 1, 1, 1}};
    // The fixture doesn't reset these two, so they are put back at the end for the tests that
    // follow.
    int saved_fbo = gl_caps.has_framebuffer_object, saved_shaders = shader_capable;
    for (const Case& c : cases) {
        render_texture_choice.current = c.method;
        gl_caps.has_framebuffer_object = c.fbo;
        shader_capable = c.shaders;
        EXPECT_EQ(rendering_method_available(), c.method_available) << c.method;
        EXPECT_EQ(shader_programs_available(), c.shaders_available) << c.method;
    }
    gl_caps.has_framebuffer_object = saved_fbo;
    shader_capable = saved_shaders;
}

TEST_F(graphics_menus_test, back_buttons_lead_between_the_two_pages)
{
    on_row(page_graphics_sound, 1);
    menu_key_event(enter);
    EXPECT_EQ(menu_screen, page_advanced_graphics);
    // A new page starts on row 0, its back button, so the next two Enters lead back to the main
    // page without any arrow key.
    EXPECT_EQ(menu_focus, 0);
    menu_key_event(enter);
    EXPECT_EQ(menu_screen, page_graphics_sound);
    menu_key_event(enter);
    EXPECT_EQ(menu_screen, page_main);
}

} // namespace
