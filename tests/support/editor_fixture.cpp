// The editor fixture.
#include "support/editor_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/editor.h"
#include "editor/editor_panel.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/memory.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "race/frame_loop.h"
#include "race/widget_keys.h"
#include "support/dummy_display.h"
#include "terrain/terrain_data.h"

// Puts the editor into a known state and drives it with made-up input. editor_test resets the
// widgets, the random seed and the shading; editor_input_test adds a dummy display, where point()
// places the pointer and send() pushes an event, runs a tick and lays the panel out again. Two
// free helpers build gradients and check their profiles.
void reset_editor_settings()
{
    struct slider_default {
        slider_widget* slider;
        double value;
    };
    const slider_default sliders[] = {{&zoom_slider, 1}, {&strength_slider, 3},
        {&focus_slider, 0.5}, {&radius_slider, 64}, {&billboard_spacing_slider, 1},
        {&billboard_height_slider, 0}, {&granularity_slider, 0}, {&tile_slider, 0},
        {&decal_spacing_slider, 0.75}};
    for (const slider_default& s : sliders)
        s.slider->value = s.value;
    tile_slider.max = 255;
    submode_choice.current = 0;
    segment_type_choice.current = 0;
    orientation_choice.current = 2;
    hide_different_choice.current = 0;
    level_choice.current = 2;
}

void editor_test::SetUp()
{
    track_records_test::SetUp();
    reset_editor_settings();
    seed_short_random(&editor_random, 1);
    size_t bytes = 3 * (size_t)ground()->dim * ground()->dim;
    ground()->shading = (unsigned char*)xmalloc(bytes);
    // Since 251 is prime, 251 neighbouring bytes all differ, so shading that is shifted by a few
    // bytes shows up. Byte 36 gets 252 % 251 = 1.
    for (size_t k = 0; k < bytes; k++)
        ground()->shading[k] = (unsigned char)(k * 7 % 251);
}

void editor_test::TearDown()
{
    // The editor was started on ground(), so it is freed before the base class tears the track
    // down.
    free_editor();
    track_records_test::TearDown();
}

void editor_test::start_editor() { init_editor(nullptr, ground()); }

void editor_input_test::SetUp()
{
    editor_test::SetUp();
    ASSERT_TRUE(open_dummy_game_display(640, 480));
    menu_screen = -1;
    view_mode = view_editor;
    pointer_x = pointer_y = 0;
    start_editor();
    // The layout uses window_height, which opening the display has set.
    lay_out();
}

void editor_input_test::TearDown()
{
    close_dummy_game_display();
    view_mode = view_riding;
    editor_test::TearDown();
}

void editor_input_test::send(int code, int pressed)
{
    push_event_now(game_display, code, pressed);
    run_tick();
    lay_out();
}

void editor_input_test::point(int x, int y)
{
    pointer_x = x;
    pointer_y = y;
}

void editor_input_test::click(int x, int y)
{
    // Press and release go through separate ticks, with the pointer already in place for both.
    point(x, y);
    send(select_code(), 1);
    send(select_code(), 0);
}

void editor_input_test::click_panel(int entry)
{
    // The entry's rectangle is read only after a fresh layout, so the click lands on its present
    // centre.
    lay_out();
    const widget_rect& r = *editor_panel_list[entry];
    click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

void editor_input_test::point_at_world(float x, float z)
{
    // Each step of zoom halves the visible span, which fills the window's height; the same scale
    // serves both axes. With a world size of 960, zoom 1 and a 640 by 480 window, 480 units are
    // visible at 1 unit per pixel, and a point 10 units right of the view centre lands at x = 330.
    float visible = ground()->world_size * exp2f(-(float)zoom_slider.value);
    float per_pixel = visible / (float)window_height;
    point((int)lroundf((x - editor.view_centre_x) / per_pixel) + window_width / 2,
        (int)lroundf((z - editor.view_centre_z) / per_pixel) + window_height / 2);
}

void editor_input_test::lay_out() const { layout_editor_panel(editor.mode, window_height); }

int editor_input_test::select_code() const { return menu_keys[menu_cursor_left]; }

int editor_input_test::pan_code() const { return menu_keys[menu_cursor_right]; }

gradient make_test_gradient(float x0, float z0, float x1, float z1,
    std::initializer_list<std::tuple<float, float, int>> points)
{
    gradient g;
    init_gradient(&g, x0, z0, x1, z1);
    for (const auto& [distance, height, type] : points)
        append_profile_point(&g, distance, height, type);
    return g;
}

// Holds when the values are finite, the distances strictly rise, no type exceeds segment_curve and
// there is one segment type per point. Two points at the same distance fail; a profile with no
// points and no types passes.
bool profile_is_sound(const gradient* g)
{
    const profile_point* p = profile_points(g);
    for (int k = 0; k < profile_point_count(g); k++) {
        if (!std::isfinite(p[k].distance) || !std::isfinite(p[k].height))
            return false;
        if (k > 0 && !(p[k].distance > p[k - 1].distance))
            return false;
        if (segment_types(g)[k] > segment_curve)
            return false;
    }
    return profile_point_count(g) == g->segment_types.count;
}
