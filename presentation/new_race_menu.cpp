// The New Race and Time Trial pages: the race's settings and the green Start.
#include "presentation/menu_colours.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "presentation/widget_drawing.h"
#include "race/command_line.h"
#include "race/net_client.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "terrain/tick_length.h"

namespace {

// Lets the player set up a race or a time trial and starts it through the start_menu_race pointer,
// which leads here by default. Each page has an enum of row numbers, and menu_focus, the drawing
// code, the key switch and the hit list must all agree on that order. Starting closes the menu and
// leaves any server before the race restarts. A new race builds the shared lineup from the gate
// choices, and the rotation afterwards writes back to both, so one start affects the next.
void restart_offline(
    const int* lineup, int playing_demo, int record_demo, int race_ticks, int laps, int skill)
{
    restart_race(lineup, playing_demo, record_demo, race_ticks, laps, skill);
}

} // namespace

// Both pages start through this pointer, so assigning another function with the same parameters
// replaces the offline restart for each of them.
menu_race_start start_menu_race = restart_offline;

namespace {

constexpr float row_pitch = 1 + 3 * frame_thickness;
constexpr float settings_x = 15.5f;
constexpr float settings_width = 27.1667f;
constexpr float settings_split = 0.375f;
constexpr float gate_width = 18.666666f;
constexpr float gate_split = 0.33f;
constexpr float gate_column_x = 28;
constexpr int gates_per_column = 20;
constexpr float trial_x = 0.33f;
constexpr float trial_width = 41.99667f;
constexpr float trial_split = 0.4f;

// These are menu_focus values. The gates take the rows from row_first_gate on, so gate 2 is row 9;
// a new fixed row must go before row_first_gate and also into new_race_hits at the same position.
enum {
    row_back,
    row_start,
    row_track,
    row_record,
    row_skill,
    row_minutes,
    row_laps,
    row_first_gate,
    new_race_rows = row_first_gate + gate_choice_count,
};
enum { trial_back, trial_start, trial_track, trial_ghost_fade, trial_abort, trial_rows };

// Both pages share these two buttons, so the same rectangles appear in both hit lists.
button_widget back_button = {"Back to Main Menu", {}};
button_widget start_button = {"Start", {}};

// Truncates to whole ticks. With a tick of 0.01 s, 2 minutes would be 2 * 60 / 0.01 = 12000.
int race_ticks_of(double minutes) { return int(minutes * 60 / tick_length); }

// The Track rows open the picker on the activating keys; the others step the choice.
void track_row_key(int code)
{
    // Cursor left opens the picker as well, so it never reaches choice_key_pressed from a Track
    // row.
    if (code == menu_keys[menu_enter] || code == menu_keys[menu_keypad_enter] ||
        code == menu_keys[menu_cursor_left] || code == ' ')
        open_list_picker(&track_choice, "Choose Track", set_picked_choice);
    else
        choice_key_pressed(&track_choice, code);
}

// The start-gate rotation of --rotate-lineup: entry (i + r) mod 160 takes entry i.
void rotate_lineup()
{
    // The remainder keeps the sign of a negative rotation, so a full turn is added: with 160
    // slots, -3 becomes 157. The index below then stays within the array.
    int r = launch.lineup_rotation % rider_slot_count;
    if (r < 0)
        r += rider_slot_count;
    // The copy is needed because writing in place would overwrite entries not yet moved. With a
    // rotation of 2, entry 0 goes to 2 and entry 159 wraps round to 1.
    int old[rider_slot_count];
    for (int i = 0; i < rider_slot_count; i++)
        old[i] = lineup[i];
    for (int i = 0; i < rider_slot_count; i++)
        lineup[(i + r) % rider_slot_count] = old[i];
    // The rotated gates go back into the menu's choices, from which the next start builds its
    // lineup, so the rotation adds up: with a rotation of 1, the rider chosen for gate 0 is at
    // gate 1 for the second race.
    for (int g = 0; g < gate_choice_count; g++)
        gate_choices[g].current = lineup[g];
}

void start_new_race()
{
    menu_screen = -1;
    // Slots beyond the gates are emptied every time, which also clears riders that an earlier
    // rotation moved there.
    for (int i = 0; i < rider_slot_count; i++)
        lineup[i] = i < gate_choice_count ? gate_choices[i].current : lineup_empty;
    leave_server();
    start_menu_race(lineup, 0, record_demo_choice.current, race_ticks_of(minutes_slider.value),
        int(laps_slider.value), robot_skill_choice.current);
    // Comes after the start, so the call above is given the lineup as the gates show it; the
    // rotation prepares the following race.
    rotate_lineup();
}

void draw_start_button(int focus, const menu_pen* pen)
{
    draw_label_widget(
        &start_button, focus ? &start_focus_colours : &start_colours, pen, menu_button_width, 0.5f);
}

} // namespace

// One element longer than the rows: the zero initialisation leaves a null pointer after the last
// one.
widget_rect* new_race_hits[new_race_rows + 1] = {};
widget_rect* time_trial_hits[trial_rows + 1] = {};

namespace {
// The constructor of the single static object fills both lists during program start-up. It only
// stores the addresses of the widgets' rectangles and reads nothing from them.
struct race_hits_filled {
    race_hits_filled()
    {
        widget_rect* rows[] = {&back_button.rect, &start_button.rect, &track_choice.rect,
            &record_demo_choice.rect, &robot_skill_choice.rect, &minutes_slider.rect,
            &laps_slider.rect};
        int n = 0;
        for (widget_rect* r : rows)
            new_race_hits[n++] = r;
        // Seven fixed rows were stored above, so the first gate lands at index 7, which is
        // row_first_gate.
        for (choice_widget& gate : gate_choices)
            new_race_hits[n++] = &gate.rect;
        widget_rect* trial[] = {&back_button.rect, &start_button.rect, &track_choice.rect,
            &ghost_fade_distance_slider.rect, &time_trial_abort_choice.rect};
        for (int i = 0; i < trial_rows; i++)
            time_trial_hits[i] = trial[i];
    }
} race_hits_fill;
} // namespace

void draw_new_race_menu()
{
    menu_pen origin = begin_titled_page("New Race"), pen = origin;
    move_pen_to(&pen, origin, 0, -2);
    draw_button_widget(&back_button, menu_focus == row_back, &pen, menu_button_width, 0.5f);
    move_pen_to(&pen, origin, 0, -2 - row_pitch);
    draw_start_button(menu_focus == row_start, &pen);
    const float w = settings_width, c = settings_split;
    choice_widget* choices[] = {&track_choice, &record_demo_choice, &robot_skill_choice};
    // The three choices sit on consecutive rows, so their order in the array must follow the enum
    // from row_track.
    for (int i = 0; i < 3; i++) {
        move_pen_to(&pen, origin, settings_x, -2 - row_pitch * float(i));
        draw_choice_widget(choices[i], menu_focus == row_track + i, &pen, w, 0, c);
    }
    move_pen_to(&pen, origin, settings_x, -2 - row_pitch * 3);
    draw_slider_widget(&minutes_slider, menu_focus == row_minutes, &pen, w, 0, c);
    move_pen_to(&pen, origin, settings_x, -2 - row_pitch * 4);
    draw_slider_widget(&laps_slider, menu_focus == row_laps, &pen, w, 0, c);
    end_menu_projection();

    // The gates use a projection of their own with 42 rows, begun only after the page's has ended,
    // so each push has its pop.
    menu_pen gates = begin_menu_projection(42, 4.666667f, -13.5f);
    pen = gates;
    for (int g = 0; g < gate_choice_count; g++) {
        // Gates 0 to 19 fill the left column and later ones the right: gate 23 stands at x 28,
        // three rows down.
        float x = g < gates_per_column ? 0 : gate_column_x;
        move_pen_to(&pen, gates, x, -row_pitch * float(g % gates_per_column));
        draw_choice_widget(
            &gate_choices[g], menu_focus == row_first_gate + g, &pen, gate_width, 0, gate_split);
    }
    end_menu_projection();
}

void new_race_menu_key(int code)
{
    move_menu_focus(code, new_race_rows - 1);
    switch (menu_focus) {
    case row_back:
        if (button_key_pressed(&back_button, code))
            open_menu_page(page_main);
        break;
    case row_start:
        if (button_key_pressed(&start_button, code))
            start_new_race();
        break;
    case row_track:
        track_row_key(code);
        break;
    case row_record:
        choice_key_pressed(&record_demo_choice, code);
        break;
    case row_skill:
        choice_key_pressed(&robot_skill_choice, code);
        break;
    case row_minutes:
        slider_key_pressed(&minutes_slider, code);
        break;
    case row_laps:
        slider_key_pressed(&laps_slider, code);
        break;
    default:
        // Relies on the focus staying below new_race_rows; anything larger would index past the
        // last gate.
        choice_key_pressed(&gate_choices[menu_focus - row_first_gate], code);
        break;
    }
}

void draw_time_trial_menu()
{
    // The origin stays fixed while pen is placed anew for each widget, so the offsets do not
    // accumulate.
    menu_pen origin = begin_titled_page("Time Trial"), pen = origin;
    move_pen_to(&pen, origin, 0, -2);
    draw_button_widget(&back_button, menu_focus == trial_back, &pen, menu_button_width, 0.5f);
    move_pen_to(&pen, origin, 0, -2 - row_pitch);
    draw_start_button(menu_focus == trial_start, &pen);
    const float w = trial_width, c = trial_split;
    move_pen_to(&pen, origin, trial_x, -5.75f);
    draw_choice_widget(&track_choice, menu_focus == trial_track, &pen, w, 0, c);
    move_pen_to(&pen, origin, trial_x, -5.75f - row_pitch);
    draw_slider_widget(&ghost_fade_distance_slider, menu_focus == trial_ghost_fade, &pen, w, 0, c);
    move_pen_to(&pen, origin, trial_x, -5.75f - 2 * row_pitch);
    draw_choice_widget(&time_trial_abort_choice, menu_focus == trial_abort, &pen, w, 0, c);
    end_menu_projection();
}

void time_trial_menu_key(int code)
{
    move_menu_focus(code, trial_rows - 1);
    switch (menu_focus) {
    case trial_back:
        if (button_key_pressed(&back_button, code))
            open_menu_page(page_main);
        break;
    case trial_start:
        if (button_key_pressed(&start_button, code)) {
            menu_screen = -1;
            leave_server();
            // The time trial passes no lineup and no demo recording, and fixed values of 0 ticks
            // and 1000 laps, so the New Race page's gates, sliders and record choice have no
            // effect here. The shared lineup is neither rebuilt nor rotated.
            start_menu_race(nullptr, 0, 0, 0, 1000, robot_skill_choice.current);
        }
        break;
    case trial_track:
        track_row_key(code);
        break;
    case trial_ghost_fade:
        slider_key_pressed(&ghost_fade_distance_slider, code);
        break;
    default:
        choice_key_pressed(&time_trial_abort_choice, code);
        break;
    }
}
