// The graphics and sound pages: their rows, the preset table, the display-mode switch and the
// drawing. Most of these settings are read when the renderer or the terrain is set up; Roost
// Density and Enable Reflections reach their working copies at once.
#include "presentation/graphics_menus.h"

#include "bike/wheel_settings.h"
#include "platform/display.h"
#include "platform/gl_caps.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/page_layout.h"
#include "presentation/shader_switches.h"
#include "presentation/text_drawing.h"
#include "presentation/widget_drawing.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "resources/start_settings.h"

#include <GL/gl.h>

// Runs the two setup pages on shared widgets: the key handlers change the settings and the drawing
// functions show them. Rows are numbered from 0, and that number ties together menu_focus, the row
// tables, the drawing and the null-ended hit lists, so a row that is added or moved must change in
// all of them. The preset tables both write the detail settings and recognise them, which is how
// the page names the current preset. A new Video Mode choice does not reach the display until
// switch_to_selected_mode requests it and records the entry.
int (*video_modes)[2] = nullptr;
int display_windowed = 0;
int video_mode_used = video_mode_fullscreen;

namespace {

constexpr float row_pitch = 1 + 3 * frame_thickness;
constexpr float graphics_row = 47.33f;
constexpr float advanced_row = 41.99667f;
// The drawing offsets the preset buttons by 12 units, (47.33 - 23.33) / 2, which centres them over
// the full-width rows.
constexpr float preset_width = 23.33f;
constexpr float marked_row = 31.67f;

// Indexed by preset number, as are preset_buttons and the columns of both preset tables; all four
// must keep the same order.
const char* const preset_names[graphics_preset_count] = {"Current Settings: Compatibility",
    "Current Settings: High FPS", "Current Settings: Normal", "Current Settings: High Detail"};

struct preset_slider {
    slider_widget* slider;
    double values[graphics_preset_count];
};
struct preset_choice {
    choice_widget* choice;
    // Indexes into the choice's entries, not the values they stand for: entry 2 of
    // ground_texture_dim_choice is 128x128.
    int entries[graphics_preset_count];
};

// apply_graphics_preset and preset_matches both walk this table and the next, so a setting listed
// here is set and compared, while one left out has no say in the preset's name. Compatibility and
// Normal share all five slider values; the choices below tell them apart.
const preset_slider preset_sliders[] = {
    {&ground_detail_slider, {70, 50, 70, 90}},
    {&ground_texture_detail_slider, {9, 7, 9, 10}},
    {&model_detail_slider, {50, 25, 50, 75}},
    {&model_texture_detail_slider, {9, 7, 9, 10}},
    {&roost_density_slider, {1000, 0, 1000, 1000}},
};
const preset_choice preset_choices[] = {
    {&ground_texture_dim_choice, {1, 1, 2, 3}}, // 64x64, 64x64, 128x128, 256x256
    {&ground_mipmaps_choice, {1, 1, 1, 1}},
    {&texture_compress_choice, {0, 1, 1, 0}},
    {&render_texture_choice, {0, 2, 4, 4}}, // Software, Hardware/Direct, Shaders/Direct
    {&use_shader_choice, {1, 0, 1, 1}},
    {&lens_flare_choice, {1, 0, 1, 1}},
    {&reflections_choice, {1, 0, 1, 1}},
};

// The hit lists keep pointers to the rects of the buttons declared here, so those widgets must
// live as long as the lists do.
button_widget graphics_title = {"Graphics/Sound Setup", {}};
button_widget advanced_title = {"Advanced Graphics Setup", {}};
button_widget graphics_back = {"Back to Main Menu", {}};
button_widget to_advanced = {"Advanced Graphics Setup", {}};
button_widget preset_buttons[graphics_preset_count] = {{"Use Compatibility Settings", {}},
    {"Use High FPS Settings", {}}, {"Use Normal Settings", {}}, {"Use High Detail Settings", {}}};
button_widget switch_mode_button = {"Switch To Selected Mode Now", {}};
button_widget advanced_back = {"Back to Graphics/Sound Menu", {}};

// A row is a choice or a slider.
struct setting_row {
    // Exactly one of the two pointers is set. row_key and draw_row test choice first and, when it
    // is null, use slider without a check.
    choice_widget* choice;
    slider_widget* slider;
};

// Graphics/Sound rows 8 to 16.
const setting_row view_rows[9] = {{&hide_rider_choice, nullptr}, {&rigid_camera_choice, nullptr},
    {nullptr, &fov_slider}, {nullptr, &first_person_height_slider},
    {nullptr, &first_person_angle_slider}, {nullptr, &third_person_height_slider},
    {nullptr, &third_person_distance_slider}, {nullptr, &volume_slider},
    {nullptr, &comp_volume_slider}};

// Advanced rows 1 to 12.
const setting_row detail_rows[12] = {{nullptr, &ground_detail_slider},
    {nullptr, &ground_texture_detail_slider}, {&ground_texture_dim_choice, nullptr},
    {&ground_mipmaps_choice, nullptr}, {&texture_compress_choice, nullptr},
    {&render_texture_choice, nullptr}, {&use_shader_choice, nullptr},
    {nullptr, &model_detail_slider}, {nullptr, &model_texture_detail_slider},
    {nullptr, &roost_density_slider}, {&lens_flare_choice, nullptr},
    {&reflections_choice, nullptr}};

int row_key(const setting_row& row, int code)
{
    // Passes on the widget's own result, which advanced_graphics_menu_key uses to decide whether a
    // setting has to be copied on.
    return row.choice ? choice_key_pressed(row.choice, code) : slider_key_pressed(row.slider, code);
}

void draw_row(const setting_row& row, int focus, const menu_pen* pen, float width, float split)
{
    if (row.choice)
        draw_choice_widget(row.choice, focus, pen, width, 0.5f, split);
    else
        draw_slider_widget(row.slider, focus, pen, width, 0.5f, split);
}

bool preset_matches(int p)
{
    // Exact comparison works because apply_graphics_preset stores these same table values; any
    // slider that has moved off its column makes the settings Custom.
    for (const preset_slider& s : preset_sliders)
        if (s.slider->value != s.values[p])
            return false;
    for (const preset_choice& c : preset_choices)
        if (c.choice->current != c.entries[p])
            return false;
    return true;
}

void draw_centred_line(float r, float g, float b, const char* text)
{
    // A null text is drawn as an empty line, so the lines after it keep their places.
    draw_text_centred(r, g, b, 1, -12.5f, 12.5f, text ? text : "");
}

void draw_driver_info()
{
    if (!have_gl_context())
        return;
    glPushMatrix();
    // About half of graphics_row (47.33 / 2), so the 25-unit text block is centred on the rows.
    glTranslatef(23.67f, -25, 0);
    draw_centred_line(1, 0, 0, "Some settings will not take effect until next restart");
    glTranslatef(0, -1, 0);
    // From here a step of -1 moves down 0.75 page units, in proportion to the smaller text. The
    // pop below undoes the moves and the scale.
    glScalef(0.75f, 0.75f, 0.75f);
    const char* lines[4] = {"Driver info:", gl_caps.vendor, gl_caps.renderer, gl_caps.version};
    for (const char* line : lines) {
        draw_centred_line(1, 1, 1, line);
        glTranslatef(0, -1, 0);
    }
    glPopMatrix();
}

// The mark beside rows 6 and 7 of the advanced page.
void draw_availability(int available)
{
    if (!have_gl_context())
        return;
    const colour_pair& colours = available ? available_colours : unavailable_colours;
    glPushMatrix();
    // Starts three frame thicknesses past the shortened row and gives up the same amount of width,
    // so it ends at 31.67 + 10.996668 - 0.67 = 41.996668, level with the right edge of the
    // unmarked rows.
    glTranslatef(marked_row + 3 * frame_thickness, 0, 0);
    draw_framed_text(available ? "Available" : "Not Available", &colours.text, &colours.box,
        10.996668f - 3 * frame_thickness - 0.67f, 0.5f);
    glPopMatrix();
}

} // namespace

// The index is the row number that menu_focus uses: fov_slider is entry 10, which is view_rows[10
// - 8]. The nullptr ends the list.
widget_rect* const graphics_sound_hits[] = {&graphics_back.rect, &to_advanced.rect,
    &preset_buttons[0].rect, &preset_buttons[1].rect, &preset_buttons[2].rect,
    &preset_buttons[3].rect, &video_mode_choice.rect, &switch_mode_button.rect,
    &hide_rider_choice.rect, &rigid_camera_choice.rect, &fov_slider.rect,
    &first_person_height_slider.rect, &first_person_angle_slider.rect,
    &third_person_height_slider.rect, &third_person_distance_slider.rect, &volume_slider.rect,
    &comp_volume_slider.rect, nullptr};

// Entry n from 1 on is the widget of detail_rows[n - 1]; entry 6 is render_texture_choice,
// detail_rows[5].
widget_rect* const advanced_graphics_hits[] = {&advanced_back.rect, &ground_detail_slider.rect,
    &ground_texture_detail_slider.rect, &ground_texture_dim_choice.rect,
    &ground_mipmaps_choice.rect, &texture_compress_choice.rect, &render_texture_choice.rect,
    &use_shader_choice.rect, &model_detail_slider.rect, &model_texture_detail_slider.rect,
    &roost_density_slider.rect, &lens_flare_choice.rect, &reflections_choice.rect, nullptr};

void apply_graphics_preset(int preset)
{
    if (preset < 0 || preset >= graphics_preset_count)
        return;
    // Preset 1, for example, puts ground_detail_slider at 50 and render_texture_choice at entry 2.
    for (const preset_slider& s : preset_sliders)
        s.slider->value = s.values[preset];
    for (const preset_choice& c : preset_choices)
        c.choice->current = c.entries[preset];
}

const char* current_preset_name()
{
    // No two preset columns are the same, so at most one can match and running the loop to its end
    // does no harm.
    const char* name = "Current Settings: Custom";
    for (int p = 0; p < graphics_preset_count; p++)
        if (preset_matches(p))
            name = preset_names[p];
    return name;
}

void bound_window_size(int* width, int* height)
{
    // One side out of range replaces both: 800 x 32 becomes 640 x 480, not 800 x 64. The limits
    // themselves, 64 and 16384, are accepted.
    if (*width < min_window_side || *width > max_window_side || *height < min_window_side ||
        *height > max_window_side) {
        *width = 640;
        *height = 480;
    }
}

void switch_to_selected_mode()
{
    int entry = video_mode_choice.current;
    // Without a display or a valid entry nothing is requested, and the recorded mode stays as it
    // was.
    if (entry < 0 || entry >= video_mode_choice.count || !game_display)
        return;
    if (entry == video_mode_windowed) {
        // Works on copies, so bounding the size leaves the configured window_xres and window_yres
        // alone.
        int width = window_xres, height = window_yres;
        bound_window_size(&width, &height);
        request_display_mode(game_display, width, height, 0);
    } else {
        // When there is a table, it must have a pair for each entry of video_mode_choice; without
        // one the request is for 0 x 0.
        int width = video_modes ? video_modes[entry][0] : 0;
        int height = video_modes ? video_modes[entry][1] : 0;
        request_display_mode(game_display, width, height, fullscreen_flag);
    }
    video_mode_used = entry;
    display_windowed = entry == video_mode_windowed;
}

int rendering_method_available()
{
    // Looks at the entry now chosen, so the mark can change as the player steps through the
    // methods. The shader mark follows shader_capable and ignores its row's setting.
    return !(render_texture_choice.current == 2 && !gl_caps.has_framebuffer_object);
}

int shader_programs_available() { return shader_capable; }

void graphics_menu_key(int code)
{
    // The focus moves first, so the rest of the handler acts on the row that has the focus after
    // this key.
    move_menu_focus(code, graphics_sound_last_row);
    int row = menu_focus;
    if (row == 0) {
        if (button_key_pressed(&graphics_back, code))
            open_menu_page(page_main);
    } else if (row == 1) {
        if (button_key_pressed(&to_advanced, code))
            open_menu_page(page_advanced_graphics);
    } else if (row <= 5) {
        // Rows 2 to 5 are presets 0 to 3; pressing row 3 applies preset 1, High FPS.
        if (button_key_pressed(&preset_buttons[row - 2], code))
            apply_graphics_preset(row - 2);
    } else if (row == 6) {
        choice_key_pressed(&video_mode_choice, code);
    } else if (row == 7) {
        if (button_key_pressed(&switch_mode_button, code))
            switch_to_selected_mode();
    } else {
        // Rows 8 to 16 map to view_rows[0] to view_rows[8], so graphics_sound_last_row has to
        // agree with the table's size.
        row_key(view_rows[row - 8], code);
    }
}

void advanced_graphics_menu_key(int code)
{
    move_menu_focus(code, advanced_graphics_last_row);
    if (menu_focus == 0) {
        if (button_key_pressed(&advanced_back, code))
            open_menu_page(page_graphics_sound);
        // Row 0 has no entry in detail_rows; going on would read index -1.
        return;
    }
    if (!row_key(detail_rows[menu_focus - 1], code))
        return;
    // These are numbers of rows in detail_rows, so they must follow if the table is reordered. The
    // slider's value is cut to a whole number.
    if (menu_focus == 10)
        roost_frequency = int(roost_density_slider.value);
    else if (menu_focus == 12)
        active_reflections = reflections_choice.current;
}

void draw_graphics_sound_menu()
{
    page_pen p = begin_titled_page(&graphics_title);
    move_page_pen(&p, 0, -2);
    draw_button_widget(&graphics_back, menu_focus == 0, &p.pen, menu_button_width, 0.5f);
    move_page_pen(&p, 0, -3.375f);
    draw_button_widget(&to_advanced, menu_focus == 1, &p.pen, menu_button_width, 0.5f);
    end_menu_projection();

    // The rows below use a projection of their own, so the pen is cleared instead of carrying over
    // the title block's position.
    p = page_pen{};
    p.pen = begin_menu_projection(36, 0, -6.125f);
    move_page_pen(&p, 12, -1.875f);
    // Built anew on each draw so that its text follows the settings. It is a label and has no
    // place in the hit list.
    button_widget preset_label = {current_preset_name(), {}};
    draw_label_widget(&preset_label, &label_colours, &p.pen, preset_width, 0.5f);
    for (int i = 0; i < graphics_preset_count; i++) {
        // Positions are measured from the page's origin, not from the last row, hence the
        // multiplication by i.
        move_page_pen(&p, 12, -3.25f - row_pitch * float(i));
        draw_button_widget(&preset_buttons[i], menu_focus == 2 + i, &p.pen, preset_width, 0.5f);
    }
    move_page_pen(&p, 0, -9.25f);
    draw_choice_widget(&video_mode_choice, menu_focus == 6, &p.pen, graphics_row, 0.5f, 0.5f);
    move_page_pen(&p, 0, -10.625f);
    draw_button_widget(&switch_mode_button, menu_focus == 7, &p.pen, graphics_row, 0.5f);
    for (int i = 0; i < 9; i++) {
        move_page_pen(&p, 0, -12.5f - row_pitch * float(i));
        draw_row(view_rows[i], menu_focus == 8 + i, &p.pen, graphics_row, 0.5f);
    }
    // draw_driver_info translates from wherever the GL matrix stands, so the pen goes back to the
    // origin first.
    move_page_pen(&p, 0, 0);
    draw_driver_info();
    end_menu_projection();
}

void draw_advanced_graphics_menu()
{
    page_pen p = begin_titled_page(&advanced_title);
    move_page_pen(&p, 0, -2);
    draw_button_widget(&advanced_back, menu_focus == 0, &p.pen, menu_button_width, 0.5f);
    for (int row = 1; row <= advanced_graphics_last_row; row++) {
        move_page_pen(&p, 0, -4.875f - row_pitch * float(row - 1));
        // Both kinds of row give their label about 21 units: 31.67 * 0.66303545 and 41.99667 * 0.5
        // both come to 20.998.
        bool marked = row == 6 || row == 7;
        // The marked rows keep the label width of the others.
        draw_row(detail_rows[row - 1], menu_focus == row, &p.pen,
            marked ? marked_row : advanced_row, marked ? 0.66303545f : 0.5f);
        if (marked)
            draw_availability(
                row == 6 ? rendering_method_available() : shader_programs_available());
    }
    end_menu_projection();
}
