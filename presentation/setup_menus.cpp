// The setup pages' rows, their keys and their drawing. A key reaches the row in focus after the
// shared navigation; when the row's record changed, its effect reaches the player's own rider.
#include "presentation/setup_menus.h"

#include "bike/bike_info.h"
#include "bike/rider_setup.h"
#include "platform/gl_caps.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/page_layout.h"
#include "presentation/race_menus.h"
#include "presentation/text_drawing.h"
#include "presentation/widget_drawing.h"
#include "race/bike_setup.h"
#include "race/binding_capture.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "race/widget_keys.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace {

// Runs four setup pages: bike, suspension, stability and controls. On each, menu_focus is a row
// number that picks a widget from a table, and the key handler, the drawing and the hit list all
// count rows the same way. A key first goes through move_menu_focus and then to the focused row's
// widget. A changed setting stays in its widget and, where it affects riding, is passed to the
// local rider if there is one; changes of name, bike or graphics raise
// net_client.rider_info_changed instead. List pickers answer later through a callback.
constexpr float row_pitch = 1 + 3 * frame_thickness;
constexpr float wide_row = 41.99667f;
constexpr float half_row = 20.33333f;
// A half row here ends at 21.99333 + 20.33333, about 42.327, level with a wide row that starts at
// 0.33.
constexpr float right_column = 21.99333f;
constexpr float degrees = float(M_PI / 180);
constexpr int star_code = '*';

button_widget bike_setup_title = {"Bike Setup", {}};
button_widget suspension_title = {"Suspension and Gearing", {}};
button_widget stability_title = {"Advanced Stability Setup", {}};
button_widget controls_title = {"Customize Controls", {}};
button_widget bike_back = {"Back to Main Menu", {}};
button_widget to_suspension = {"Suspension and Gearing", {}};
button_widget to_stability = {"Advanced Stability Setup", {}};
button_widget suspension_back = {"Back to Bike Setup Menu", {}};
button_widget stability_back = {"Back to Bike Setup Menu", {}};
button_widget controls_back = {"Back to Main Menu", {}};

// Rows 4 and 5 of Bike Setup, indexed by focus minus 4.
text_field_widget* const name_rows[2] = {&rider_name_field, &rider_number_field};
// Rows 6 to 9 of Bike Setup; graphics_titles follows the same order.
choice_widget* const graphics_rows[4] = {
    &rider_texture_choice, &head_texture_choice, &bike_texture_choice, &wheel_texture_choice};
// Rows 11 to 14 of Bike Setup. Row 10 before them is the stability slider, which has its own
// handler.
slider_widget* const tuning_rows[4] = {&auto_clutch_rpms_slider, &brake_torque_slider,
    &rear_brake_torque_slider, &max_dab_speed_slider};

// Rows 15 to 24 of Bike Setup and what each does to the rider; null for none.
struct option_row {
    choice_widget* choice;
    // Gets the choice's new index. With null, the new setting just stays in the choice widget.
    void (*apply)(rider_state* rider, int current);
};

void apply_arcade(rider_state* rider, int current)
{
    // When no_arcade is set the rider gets 0 whatever was chosen, while the choice itself keeps
    // the player's setting.
    set_arcade_physics(rider, net_client.no_arcade ? 0 : current);
}
void apply_stop_wheelies(rider_state* rider, int current)
{
    // The menu order differs from the mode numbers: choice 1 gives mode 3 and choice 2 gives mode
    // 2. An index outside 0 to 2 falls back to mode 0.
    static const int modes[3] = {0, 3, 2}; // No, Yes (both wheels), Front Only
    set_stop_wheelies(rider, modes[current < 0 || current > 2 ? 0 : current]);
}

// The first five are drawn in the left column and the rest in the right, and bike_setup_hits lists
// them in this order from index 15. Moving one means changing both.
const option_row option_rows[10] = {
    {&arcade_choice, apply_arcade},
    {&front_brake_choice, set_front_brake_mode},
    {&rear_brake_choice, set_rear_brake_mode},
    {&stop_wheelies_choice, apply_stop_wheelies},
    {&auto_shift_choice, set_automatic_shifting},
    {&auto_dab_choice, set_dab_when_stopped},
    {&sticky_dab_choice, nullptr},
    {&auto_align_choice, set_realign_after_fall},
    {&reverse_steering_choice, nullptr},
    {&lean_indicator_choice, nullptr},
};

// Row n of the page is entry n - 1, as row 0 is the back button. suspension_readout and the groups
// in draw_suspension_menu use these row numbers directly, so a new or moved slider has to be
// followed there.
slider_widget* const suspension_rows[16] = {&fork_compression_slider, &fork_rebound_slider,
    &fork_spring_rate_slider, &fork_preload_slider, &fork_oil_level_slider,
    &shock_compression_slider, &shock_rebound_slider, &shock_spring_rate_slider,
    &shock_preload_slider, &front_sprocket_slider, &rear_sprocket_slider, &rider_yspring_slider,
    &rider_ydamping_slider, &rider_zspring_slider, &rider_zdamping_slider,
    &rider_mass_distribution_slider};

struct stability_row {
    slider_widget* slider;
    // Called with the slider's value times scale, so the setter gets radians for an angle while
    // the page shows degrees.
    void (*set)(rider_state* rider, float value);
    float scale; // degrees to radians for the angles
};

const stability_row stability_rows[15] = {
    {&leveling_slider, set_leveling, 1},
    {&roll_damping_slider, set_roll_damping, 1},
    {&roll_limit_angle_slider, set_roll_limit_angle, degrees},
    {&roll_limit_factor_slider, set_roll_limit_factor, 1},
    {&steering_damping_slider, set_steering_damping, 1},
    {&steering_strength_slider, set_steering_strength, 1},
    {&max_steering_force_slider, set_max_steering_force, 1},
    {&direct_steering_slider, set_direct_steering, 1},
    {&slow_damping_speed_slider, set_slow_damping_speed, 1},
    {&slow_damping_factor_slider, set_slow_damping_factor, 1},
    {&land_damping_falloff_slider, set_landing_damping_falloff, 1},
    {&land_damping_factor_slider, set_landing_damping_factor, 1},
    {&full_lock_speed_slider, set_full_lock_speed, 1},
    {&restricted_lock_speed_slider, set_restricted_lock_speed, 1},
    {&restricted_lock_slider, set_restricted_lock_angle, degrees},
};

// Entry n - 1 is row n of Customize Controls, in the order of controls_hits.
key_binding* const binding_rows[20] = {&throttle_binding, &front_brake_binding, &rear_brake_binding,
    &left_binding, &right_binding, &clutch_binding, &upshift_binding, &downshift_binding,
    &sit_dab_binding, &back_up_binding, &lean_forward_binding, &lean_backward_binding,
    &pause_binding, &step_binding, &rewind_binding, &skip_binding, &previous_bike_binding,
    &next_bike_binding, &chat_binding, &screenshot_binding};

bool is_key(int code, int key) { return code == menu_keys[key]; }

// The codes that open the list picker on a choice row.
bool opens_picker(int code)
{
    return is_key(code, menu_enter) || is_key(code, menu_keypad_enter) ||
        is_key(code, menu_cursor_left) || code == ' ';
}

const char* const graphics_titles[4] = {
    "Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics", "Choose Wheel Graphics"};

void rebuild_bike_graphics()
{
    // The bike graphics on offer are listed again after a change of bike. Both callers first check
    // that the bike really is a different one.
    list_bike_graphics();
    net_client.rider_info_changed = 1;
}

void apply_setup()
{
    // Hands the whole setup to the local rider. With no local rider nothing happens, and the
    // values wait in the sliders.
    if (rider_state* rider = local_rider())
        apply_bike_setup(rider);
}

void stability_key(int code)
{
    // Tested before the slider sees the code, so a star on this row opens the detailed page and
    // does not change the level.
    if (code == star_code) {
        open_menu_page(page_stability);
        return;
    }
    int level = int(stability_slider.value);
    if (!slider_key_pressed(&stability_slider, code))
        return;
    // The level is the whole part of the slider: a move from 2.2 to 2.7 stays at level 2 and does
    // not reapply it. The setup is passed to the rider afterwards, once any new level is in place.
    if (int(stability_slider.value) != level)
        apply_stability_level(int(stability_slider.value));
    apply_setup();
}

void bike_key(int code)
{
    if (opens_picker(code)) {
        // The picker reports through on_bike_chosen, which does its own test for a change, so
        // nothing more is done here.
        open_list_picker(&bike_choice, "Choose Bike", on_bike_chosen);
        return;
    }
    // Stepping through the choice alters it directly, so the old index is kept to tell whether the
    // bike changed.
    int before = bike_choice.current;
    choice_key_pressed(&bike_choice, code);
    if (bike_choice.current != before)
        rebuild_bike_graphics();
}

void draw_back_button(page_pen* p, button_widget* back)
{
    move_page_pen(p, 0, -2);
    draw_button_widget(back, menu_focus == 0, &p->pen, menu_button_width, 0.5f);
}

} // namespace

// Indexed by row number and ended by null: three buttons, the bike, name and number, four
// graphics, the stability slider, four tuning sliders, then the ten options. The row ranges in
// bike_setup_menu_key depend on this order.
widget_rect* const bike_setup_hits[] = {&bike_back.rect, &to_suspension.rect, &to_stability.rect,
    &bike_choice.rect, &rider_name_field.rect, &rider_number_field.rect, &rider_texture_choice.rect,
    &head_texture_choice.rect, &bike_texture_choice.rect, &wheel_texture_choice.rect,
    &stability_slider.rect, &auto_clutch_rpms_slider.rect, &brake_torque_slider.rect,
    &rear_brake_torque_slider.rect, &max_dab_speed_slider.rect, &arcade_choice.rect,
    &front_brake_choice.rect, &rear_brake_choice.rect, &stop_wheelies_choice.rect,
    &auto_shift_choice.rect, &auto_dab_choice.rect, &sticky_dab_choice.rect,
    &auto_align_choice.rect, &reverse_steering_choice.rect, &lean_indicator_choice.rect, nullptr};

// The back button, then suspension_rows in the same order, so the index is the row number.
widget_rect* const suspension_hits[] = {&suspension_back.rect, &fork_compression_slider.rect,
    &fork_rebound_slider.rect, &fork_spring_rate_slider.rect, &fork_preload_slider.rect,
    &fork_oil_level_slider.rect, &shock_compression_slider.rect, &shock_rebound_slider.rect,
    &shock_spring_rate_slider.rect, &shock_preload_slider.rect, &front_sprocket_slider.rect,
    &rear_sprocket_slider.rect, &rider_yspring_slider.rect, &rider_ydamping_slider.rect,
    &rider_zspring_slider.rect, &rider_zdamping_slider.rect, &rider_mass_distribution_slider.rect,
    nullptr};

// The back button, then the sliders of stability_rows in the same order.
widget_rect* const stability_hits[] = {&stability_back.rect, &leveling_slider.rect,
    &roll_damping_slider.rect, &roll_limit_angle_slider.rect, &roll_limit_factor_slider.rect,
    &steering_damping_slider.rect, &steering_strength_slider.rect, &max_steering_force_slider.rect,
    &direct_steering_slider.rect, &slow_damping_speed_slider.rect, &slow_damping_factor_slider.rect,
    &land_damping_falloff_slider.rect, &land_damping_factor_slider.rect,
    &full_lock_speed_slider.rect, &restricted_lock_speed_slider.rect, &restricted_lock_slider.rect,
    nullptr};

widget_rect* const controls_hits[] = {&controls_back.rect, &throttle_binding.rect,
    &front_brake_binding.rect, &rear_brake_binding.rect, &left_binding.rect, &right_binding.rect,
    &clutch_binding.rect, &upshift_binding.rect, &downshift_binding.rect, &sit_dab_binding.rect,
    &back_up_binding.rect, &lean_forward_binding.rect, &lean_backward_binding.rect,
    &pause_binding.rect, &step_binding.rect, &rewind_binding.rect, &skip_binding.rect,
    &previous_bike_binding.rect, &next_bike_binding.rect, &chat_binding.rect,
    &screenshot_binding.rect, nullptr};

void on_bike_chosen(int entry)
{
    // Choosing the current bike again, or an entry outside the list, changes nothing and saves
    // listing the graphics again.
    if (entry == bike_choice.current || entry < 0 || entry >= bike_choice.count)
        return;
    bike_choice.current = entry;
    rebuild_bike_graphics();
}

void bike_setup_menu_key(int code)
{
    move_menu_focus(code, bike_setup_last_row);
    // Read after the focus has moved, so the same key goes on to the row it arrived at. Each
    // branch below takes a range of rows and subtracts its first row to index its table.
    int row = menu_focus;
    if (row <= 2) {
        static const int targets[3] = {page_main, page_suspension, page_stability};
        button_widget* buttons[3] = {&bike_back, &to_suspension, &to_stability};
        if (button_key_pressed(buttons[row], code))
            open_menu_page(targets[row]);
    } else if (row == 3) {
        bike_key(code);
    } else if (row <= 5) {
        text_field_key_pressed(name_rows[row - 4], code);
        // Raised for any key that reaches these rows, without asking whether the text changed.
        net_client.rider_info_changed = 1;
    } else if (row <= 9) {
        if (opens_picker(code))
            open_list_picker(graphics_rows[row - 6], graphics_titles[row - 6], set_picked_choice);
        else
            choice_key_pressed(graphics_rows[row - 6], code);
        net_client.rider_info_changed = 1;
    } else if (row == 10) {
        stability_key(code);
    } else if (row <= 14) {
        if (slider_key_pressed(tuning_rows[row - 11], code))
            apply_setup();
    } else {
        const option_row& option = option_rows[row - 15];
        rider_state* rider = local_rider();
        // The choice takes the key first, so its setting changes even without a rider or an apply
        // function. Only the effect on the rider depends on those.
        if (choice_key_pressed(option.choice, code) && option.apply && rider)
            option.apply(rider, option.choice->current);
    }
}

void suspension_menu_key(int code)
{
    move_menu_focus(code, suspension_last_row);
    if (menu_focus == 0) {
        if (button_key_pressed(&suspension_back, code))
            open_menu_page(page_bike_setup);
    } else if (slider_key_pressed(suspension_rows[menu_focus - 1], code)) {
        // Suspension sliders have no setters of their own, so an accepted key passes the whole
        // setup to the rider.
        apply_setup();
    }
}

void stability_menu_key(int code)
{
    move_menu_focus(code, stability_last_row);
    if (menu_focus == 0) {
        if (button_key_pressed(&stability_back, code))
            open_menu_page(page_bike_setup);
        return;
    }
    const stability_row& row = stability_rows[menu_focus - 1];
    rider_state* rider = local_rider();
    // Only this one value is sent, not the whole setup. A roll limit angle of 45 reaches the rider
    // as 45 * pi / 180, about 0.785 radians.
    if (slider_key_pressed(row.slider, code) && rider)
        row.set(rider, float(row.slider->value) * row.scale);
}

void controls_menu_key(int code)
{
    move_menu_focus(code, controls_last_row);
    if (menu_focus == 0) {
        if (button_key_pressed(&controls_back, code))
            open_menu_page(page_main);
        return;
    }
    key_binding* binding = binding_rows[menu_focus - 1];
    // Enter starts the capture wherever the pointer is, but menu_cursor_left needs it inside the
    // focused row. Once captured_binding is this binding, its value is drawn as the prompt to
    // press a key.
    if (is_key(code, menu_enter) || is_key(code, menu_keypad_enter) ||
        (is_key(code, menu_cursor_left) && mouse_in_widget(&binding->rect)))
        start_axis_capture(binding);
}

int suspension_readout(int row, char* text, int size)
{
    // The readout depends on the chosen bike, so the list of names must exist and the index lie
    // within it before the look-up. With no bike found the result is 0, and the page draws no text
    // for the row.
    const bike_info* bike =
        bike_choice.names && bike_choice.current >= 0 && bike_choice.current < bike_choice.count
        ? find_bike_info(bike_choice.names[bike_choice.current])
        : nullptr;
    if (!bike || row < 1 || row > suspension_last_row)
        return 0;
    // Row numbers start at 1 for the first slider, hence the minus one. The cases below are those
    // same row numbers.
    float v = float(suspension_rows[row - 1]->value);
    switch (row) {
    case 3:
        // Spring rates, preloads and the oil level take the slider as hundredths: 50 is passed on
        // as 0.5, and the bike's data turns it into a real unit.
        return snprintf(
            text, size_t(size), "%.3f kg/mm", bike_info_fork_spring_rate(bike, v * 0.01f));
    case 4:
        return snprintf(text, size_t(size), "%.2f mm", bike_info_fork_preload(bike, v * 0.01f));
    case 5:
        return snprintf(text, size_t(size), "%.2f mm", bike_info_fork_oil_level(bike, v * 0.01f));
    case 8:
        return snprintf(
            text, size_t(size), "%.2f kg/mm", bike_info_shock_spring_rate(bike, v * 0.01f));
    case 9:
        return snprintf(text, size_t(size), "%.2f mm", bike_info_shock_preload(bike, v * 0.01f));
    case 10:
        // Sprocket sliders are offsets in teeth: 13 teeth on the bike and a slider at 1 read
        // "14.00 teeth".
        return snprintf(text, size_t(size), "%.2f teeth", bike_info_countershaft_teeth(bike) + v);
    case 11:
        return snprintf(text, size_t(size), "%.2f teeth", bike_info_rear_sprocket_teeth(bike) + v);
    }
    // Rows without a unit, such as compression, rebound and the rider's springs, return 0 and
    // leave text untouched.
    return 0;
}

const char* binding_value_text(const key_binding* binding, char* text, int size)
{
    // The order decides what is shown: a capture in progress hides the old binding, and a key name
    // comes before an axis. The caller must use the returned pointer, because text is filled only
    // for an axis.
    if (binding == captured_binding)
        return "<<PRESS A KEY>>";
    if (binding->key_name)
        return binding->key_name;
    if (binding->axis_name) {
        // An axis named X with scale -1 reads "X (Negative)"; a scale of 0 counts as positive.
        snprintf(text, size_t(size), "%s %s", binding->axis_name,
            binding->axis_scale < 0 ? "(Negative)" : "(Positive)");
        return text;
    }
    return "None";
}

void draw_axis_binding_label(
    key_binding* binding, int focus, const menu_pen* pen, float width, float align, float split)
{
    // Recorded before the test for a GL context, so the row's rectangle is known even when nothing
    // is drawn.
    record_widget_rect(&binding->rect, pen, width);
    if (!have_gl_context())
        return;
    char text[256];
    const char* value = binding_value_text(binding, text, sizeof text);
    const char* label = binding->label ? binding->label : "";
    // The label takes this share of the width: a quarter of 41.99667 is about 10.5. Each side then
    // gives up one frame thickness, leaving a gap of two between the boxes.
    float l = width * split;
    draw_framed_text(label, &label_colours.text, &label_colours.box, l - frame_thickness, align);
    const colour_pair& colours = focus ? focus_colours : value_colours;
    // The shift to the value box is undone afterwards, so it does not carry over into what is
    // drawn next.
    glPushMatrix();
    glTranslatef(l + frame_thickness, 0, 0);
    draw_framed_text(value, &colours.text, &colours.box, width - l - frame_thickness, align);
    glPopMatrix();
}

void draw_bike_setup_menu()
{
    // The groups are placed by position on the page, but the focus tests use the row numbers of
    // bike_setup_menu_key.
    page_pen p = begin_titled_page(&bike_setup_title);
    button_widget* buttons[3] = {&bike_back, &to_suspension, &to_stability};
    for (int i = 0; i < 3; i++) {
        move_page_pen(&p, 0, -2 - row_pitch * float(i));
        draw_button_widget(buttons[i], menu_focus == i, &p.pen, menu_button_width, 0.5f);
    }
    move_page_pen(&p, right_column, -3.875f);
    draw_choice_widget(&bike_choice, menu_focus == 3, &p.pen, half_row, 0.5f, 0.33f);
    for (int i = 0; i < 2; i++) {
        move_page_pen(&p, right_column, -5.25f - row_pitch * float(i));
        draw_text_field_widget(name_rows[i], menu_focus == 4 + i, &p.pen, half_row, 0.5f, 0.33f);
    }
    for (int i = 0; i < 4; i++) {
        move_page_pen(&p, 0.33f, -8.5f - row_pitch * float(i));
        draw_choice_widget(graphics_rows[i], menu_focus == 6 + i, &p.pen, wide_row, 0.5f, 0.33f);
    }
    move_page_pen(&p, 0.33f, -14.5f);
    draw_slider_widget(&stability_slider, menu_focus == 10, &p.pen, wide_row, 0.5f, 0.5f);
    for (int i = 0; i < 4; i++) {
        // The i + 1 leaves the first line of this group to the stability slider, so all five
        // sliders are evenly spaced.
        move_page_pen(&p, 0.33f, -14.5f - row_pitch * float(i + 1));
        draw_slider_widget(tuning_rows[i], menu_focus == 11 + i, &p.pen, wide_row, 0.5f, 0.5f);
    }
    for (int i = 0; i < 10; i++) {
        // Option 7 falls in the right column on its third line, as 7 % 5 = 2, and has the focus at
        // row 22.
        move_page_pen(&p, i < 5 ? 0.33f : right_column, -21.875f - row_pitch * float(i % 5));
        draw_choice_widget(
            option_rows[i].choice, menu_focus == 15 + i, &p.pen, half_row, 0.5f, 0.67f);
    }
    end_menu_projection();
}

void draw_suspension_menu()
{
    page_pen p = begin_titled_page(&suspension_title);
    draw_back_button(&p, &suspension_back);
    // Groups of rows: fork, shock, gearing, rider springs, rider damping, mass.
    static const float group_tops[6] = {-4.875f, -12.25f, -18.25f, -21.5f, -24.75f, -28};
    // First row of each group. The closing 17 is one past the last slider, so the last group has
    // an end too. Row 8 is in the second group, which starts at 6, and so sits two pitches below
    // -12.25.
    static const int group_firsts[7] = {1, 6, 10, 12, 14, 16, 17};
    for (int g = 0; g < 6; g++)
        for (int row = group_firsts[g]; row < group_firsts[g + 1]; row++) {
            move_page_pen(&p, 0, group_tops[g] - row_pitch * float(row - group_firsts[g]));
            draw_slider_widget(
                suspension_rows[row - 1], menu_focus == row, &p.pen, wide_row, 0.5f, 0.5f);
            char text[64];
            // Drawn after the slider so that it lies on top. It is centred between 20.998335, half
            // of wide_row, and the row's right end. Rows with no readout are left as they are.
            if (suspension_readout(row, text, sizeof text) > 0 && have_gl_context())
                draw_text_centred(0.5f, 0.5f, 0.5f, 0.8f, 20.998335f, wide_row, text);
        }
    end_menu_projection();
}

void draw_stability_menu()
{
    page_pen p = begin_titled_page(&stability_title);
    draw_back_button(&p, &stability_back);
    // Row 0 is the back button drawn above, so the sliders start at 1. stability_last_row must not
    // exceed the number of entries in stability_rows.
    for (int row = 1; row <= stability_last_row; row++) {
        move_page_pen(&p, 0, -4.875f - row_pitch * float(row - 1));
        draw_slider_widget(
            stability_rows[row - 1].slider, menu_focus == row, &p.pen, wide_row, 0.5f, 0.5f);
    }
    end_menu_projection();
}

void draw_controls_menu()
{
    page_pen p = begin_titled_page(&controls_title);
    draw_back_button(&p, &controls_back);
    for (int row = 1; row <= controls_last_row; row++) {
        move_page_pen(&p, 0, -3.875f - row_pitch * float(row - 1));
        // The split of 0.25 leaves three quarters of the row for the value, which may be an axis
        // name with its direction.
        draw_axis_binding_label(
            binding_rows[row - 1], menu_focus == row, &p.pen, wide_row, 0.5f, 0.25f);
    }
    end_menu_projection();
}
