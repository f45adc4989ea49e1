// The Points Series list and a series' standings page, which starts its next event.
#include "platform/gl_caps.h"
#include "presentation/menu_colours.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_state.h"
#include "presentation/race_menus.h"
#include "presentation/text_drawing.h"
#include "presentation/widget_drawing.h"
#include "race/net_client.h"
#include "race/point_series.h"
#include "race/series_lineup.h"
#include "race/series_standings.h"
#include "race/settings.h"
#include "race/widget_keys.h"
#include "resources/heap_sort.h"
#include "terrain/tick_length.h"

#include <GL/gl.h>
#include <cstdio>
#include <string>

// Draws two menu pages and acts on their keys: the paged list of points series and the standings
// of one series. menu_focus holds a row number, and the key handlers and the drawing read it the
// same way. Picking a list entry stores chosen_series and opens the standings page, whose buttons
// start the next event, practise it or reset the points. A start from Enter Next Event also
// records current_series and current_series_event. The table is worked out afresh at each draw
// from the results stored in the series, so it needs no refresh after an event.
int series_page = 0;
int chosen_series = 0;

namespace {

constexpr float row_pitch = 1 + 3 * frame_thickness;
// These numbers serve both as menu_focus values and as indexes into points_series_hits, so the
// handler, the drawing and the hit list must keep the same order.
constexpr int back_row = 0;
constexpr int prev_row = 1;
constexpr int first_series_row = 2;
constexpr int next_row = first_series_row + list_page_entries;
enum { standings_back, standings_enter, standings_practice, standings_reset, standings_rows };
constexpr int block_columns = 8;

button_widget back_button = {"Back to Main Menu", {}};
button_widget prev_button = {"Prev Page", {}};
button_widget next_button = {"Next Page", {}};
button_widget series_entries[list_page_entries];
button_widget list_button = {"Back to Points Series List", {}};
button_widget enter_button = {"Enter Next Event", {}};
button_widget practice_button = {"Practice Next Event", {}};
button_widget reset_button = {"Reset Points", {}};

void fill_series_entries()
{
    // A null label marks an entry past the end of the list; row_hidden and the drawing both rely
    // on it. The labels point at the titles in series_list, so they are refilled before each use
    // and after a page turn.
    for (int i = 0; i < list_page_entries; i++) {
        int j = list_page_entries * series_page + i;
        series_entries[i].label = j < series_count ? series_list[j].title : nullptr;
    }
}

// Subtracting one keeps a full last page from counting as one more: if a page held 10 entries, 20
// series would give 19 / 10 = 1, the second page, and 21 would give 2.
bool last_series_page() { return (series_count - 1) / list_page_entries == series_page; }

// Rows that are not shown: Prev Page on the first page, Next Page on the last, empty entries.
bool row_hidden(int row)
{
    if (row == prev_row)
        return series_page == 0;
    if (row == next_row)
        return last_series_page();
    if (row >= first_series_row && row < next_row)
        return !series_entries[row - first_series_row].label;
    return false;
}

// Null when the list is shorter than chosen_series, for example when it is empty and the index is
// still 0. Callers test for that before using the series.
series* chosen() { return chosen_series < series_count ? &series_list[chosen_series] : nullptr; }

} // namespace

// Rows 0 to next_row, then one slot left null as the end mark. It starts out all null and is
// filled in by the object below.
widget_rect* points_series_hits[next_row + 2] = {};
widget_rect* series_standings_hits[standings_rows + 1] = {
    &list_button.rect, &enter_button.rect, &practice_button.rect, &reset_button.rect, nullptr};

namespace {
// The constructor of the one static object fills the table during start-up, because the entries'
// addresses are easier to set in a loop than in an initialiser. Start-up code in another source
// file could still find nulls here.
struct series_hits_filled {
    series_hits_filled()
    {
        points_series_hits[back_row] = &back_button.rect;
        points_series_hits[prev_row] = &prev_button.rect;
        for (int i = 0; i < list_page_entries; i++)
            points_series_hits[first_series_row + i] = &series_entries[i].rect;
        points_series_hits[next_row] = &next_button.rect;
    }
} series_hits_fill;
} // namespace

void draw_points_series_menu()
{
    fill_series_entries();
    menu_pen origin = begin_titled_page("Points Series"), pen = origin;
    move_pen_to(&pen, origin, 0, -2);
    draw_button_widget(&back_button, menu_focus == back_row, &pen, menu_button_width, 0.5f);
    move_pen_to(&pen, origin, list_x, -4);
    // A widget that is not drawn has its rectangle cleared, so the place it had on another page
    // does not stay behind for the mouse. The entries and Next Page below are treated alike.
    if (series_page > 0)
        draw_button_widget(&prev_button, menu_focus == prev_row, &pen, list_width, 0.5f);
    else
        clear_widget_rect(&prev_button.rect);
    for (int i = 0; i < list_page_entries; i++) {
        move_pen_to(&pen, origin, list_x, list_entry_y(i));
        if (series_entries[i].label)
            draw_button_widget(
                &series_entries[i], menu_focus == first_series_row + i, &pen, list_width, 0);
        else
            clear_widget_rect(&series_entries[i].rect);
    }
    move_pen_to(&pen, origin, list_x, list_entry_y(list_page_entries - 1) - 1.375f);
    if (!last_series_page())
        draw_button_widget(&next_button, menu_focus == next_row, &pen, list_width, 0.5f);
    else
        clear_widget_rect(&next_button.rect);
    end_menu_projection();
}

void series_list_menu_key(int code)
{
    // The labels must be current before the focus moves, since row_hidden decides by them which
    // entries can be stopped on.
    fill_series_entries();
    // Any code but menu_up searches downwards, so a key that does not move the focus still gets it
    // off a hidden row.
    int d = code == menu_keys[menu_up] ? -1 : 1;
    move_menu_focus(code, next_row);
    // Hidden rows are passed over; past a hidden Next Page the focus turns back.
    while (menu_focus > 0 && row_hidden(menu_focus)) {
        // On the first page, Down landing on the hidden Prev Page (1) goes on to the first entry
        // (2). Going up, the walk ends at row 0 at the latest, as that row is always shown.
        menu_focus += d;
        // On a short last page the walk down crosses the empty entries and the hidden Next Page,
        // then comes back up to the last filled entry.
        if (menu_focus > next_row) {
            menu_focus = next_row;
            d = -1;
        }
    }
    if (menu_focus == back_row) {
        if (button_key_pressed(&back_button, code))
            open_menu_page(page_main);
    } else if (menu_focus == prev_row || menu_focus == next_row) {
        button_widget* b = menu_focus == prev_row ? &prev_button : &next_button;
        if (!button_key_pressed(b, code))
            return;
        series_page = turned_list_page(series_page, menu_focus == prev_row ? -1 : 1, series_count);
        // The focus stays on the button just used even if the new page hides it; the loop above
        // settles that at the next key.
        fill_series_entries();
    } else {
        // Hidden rows were passed over above, so this entry has a label and its index below lies
        // within the series list.
        int i = menu_focus - first_series_row;
        if (!button_key_pressed(&series_entries[i], code))
            return;
        chosen_series = list_page_entries * series_page + i;
        open_menu_page(page_series_standings);
    }
}

int start_series_event()
{
    // Returns 1 once a race is started and 0 when there is no series or no line-up. It does not
    // mark the event as entered, which lets Enter and Practice share it.
    const series* s = chosen();
    int work[rider_slot_count];
    if (!s || !series_event_lineup(s, work))
        return 0;
    // events_done counts the finished events, so it is also the index of the next one.
    const series_event& e = s->events[s->events_done];
    track_choice.current = e.track;
    leave_server();
    // The event's minutes become a whole number of ticks: with a tick of 0.01 s, 10 minutes would
    // be 60000.
    start_menu_race(
        work, 0, record_demo_choice.current, int(e.minutes * 60 / tick_length), e.laps, s->skill);
    return 1;
}

void series_event_menu_key(int code)
{
    move_menu_focus(code, standings_rows - 1);
    series* s = chosen();
    switch (menu_focus) {
    case standings_back:
        if (button_key_pressed(&list_button, code))
            open_menu_page(page_points_series);
        break;
    case standings_enter:
        // An entered event not scored yet is not entered again.
        if (button_key_pressed(&enter_button, code) && current_series != chosen_series) {
            menu_screen = -1;
            // The index is taken before the start and stored only if the race starts, so a failed
            // start leaves current_series as it was.
            int event = s ? s->events_done : -1;
            if (start_series_event()) {
                current_series = chosen_series;
                current_series_event = event;
            }
        }
        break;
    case standings_practice:
        if (button_key_pressed(&practice_button, code)) {
            menu_screen = -1;
            // The result is ignored: practice does not set current_series or current_series_event
            // here.
            start_series_event();
        }
        break;
    // Only Reset Points is left, since the focus is limited to the last standings row.
    default:
        if (button_key_pressed(&reset_button, code) && s)
            reset_series_points(chosen_series);
        break;
    }
}

namespace {

struct standing_row {
    // Index of a robot, or robot_count for the player, who comes after all the robots.
    int participant;
    int total;
    int tie_place; // meeting place in the latest scored event counted; lower is better
};

int compare_series_points(const void* a, const void* b)
{
    // Sorts high totals first, then the better tie_place, then the lower participant. The last
    // test leaves no two rows equal; a heap sort does not keep the order of equals, so tied riders
    // could otherwise change places.
    const standing_row& x = *static_cast<const standing_row*>(a);
    const standing_row& y = *static_cast<const standing_row*>(b);
    if (x.total != y.total)
        return x.total < y.total ? 1 : -1;
    if (x.tie_place != y.tie_place)
        return x.tie_place > y.tie_place ? 1 : -1;
    return x.participant > y.participant ? 1 : x.participant < y.participant ? -1 : 0;
}

// Points of a done scored event for a participant: by its place in the meeting the event closes.
int meeting_points_of(const series_event& e, int participant)
{
    // Two steps, as the points are stored by place: a participant whose meeting_standing is 2 gets
    // meeting_points[2].
    return e.meeting_points[e.meeting_standing[participant]];
}

// The first heat counted into the scored event at index ev.
int first_heat_of(const series* s, int ev)
{
    // Walks back to just after the previous event that closes a meeting. If events 0 and 3 close
    // meetings, event 3 gives 1, so heats 1, 2 and 3 belong together.
    int first = ev;
    while (first > 0 && !closes_meeting(&s->events[first - 1]))
        first--;
    return first;
}

void draw_black_bar(float width, float alpha) { draw_filled_rect(0, 0, 0, alpha, 0, 0, width, 1); }

void draw_standings_block(const series* s, const int* scored, int first, int count)
{
    // The player is added to the robots. The count must fit the series_table_size rows below.
    const int riders = s->robot_count + 1;
    const int end_event = scored[first + count - 1];
    // The moves down are not undone, so the next block starts beneath this one.
    glTranslatef(0, -1, 0);
    draw_black_bar(6 + 6 * block_columns + 3, 0.5f);
    draw_text_centred(1, 1, 1, 1, 0, 3, "No.");
    draw_text_centred(1, 1, 1, 1, 3, 6, "Total");
    for (int k = 0; k < count; k++) {
        char heading[32];
        // Rounds are numbered through all blocks: the second block has first = 8 and starts at Rd
        // 9.
        snprintf(heading, sizeof heading, "Rd %d", first + k + 1);
        draw_text_centred(1, 1, 1, 1, 6 + 6.0f * k, 12 + 6.0f * k, heading);
    }
    standing_row rows[series_table_size];
    // The last finished scored event that is not beyond this block, or -1 for none. An earlier
    // block therefore shows totals and order as they stood at its own end, counting the blocks
    // before it but not those after.
    int latest = -1;
    for (int i = 0; i <= end_event && i < s->events_done; i++)
        if (closes_meeting(&s->events[i]))
            latest = i;
    for (int p = 0; p < riders; p++) {
        // Before any scored event is finished all totals and tie places are 0, and the rows stay
        // in participant order.
        rows[p] = {p, 0, latest >= 0 ? s->events[latest].meeting_standing[p] : 0};
        for (int i = 0; i <= latest; i++)
            if (closes_meeting(&s->events[i]))
                rows[p].total += meeting_points_of(s->events[i], p);
    }
    heap_sort(rows, riders, int(sizeof(standing_row)), compare_series_points);
    for (int r = 0; r < riders; r++) {
        int p = rows[r].participant;
        glTranslatef(0, -1, 0);
        if (r % 2)
            draw_filled_rect(1, 1, 1, 0.25f, 0, 0, 6 + 6 * block_columns + 3, 1);
        char text[64];
        // Robots show their number from the series; the player's comes from the setup field, in a
        // bluish tint.
        if (p < s->robot_count) {
            snprintf(text, sizeof text, "%d", s->robot_numbers[p]);
            draw_text_centred(1, 1, 1, 1, 0, 3, text);
        } else {
            draw_text_centred(0.75f, 0.75f, 1, 1, 0, 3, rider_number_field.buffer);
        }
        for (int k = 0; k < count; k++) {
            char cell[128];
            format_standings_cell(s, scored[first + k], p, cell, sizeof cell);
            draw_text_centred(1, 1, 1, 1, 6 + 6.0f * k, 12 + 6.0f * k, cell);
        }
        snprintf(text, sizeof text, "%d", rows[r].total);
        draw_text_centred(1, 1, 1, 1, 3, 6, text);
    }
    glTranslatef(0, -0.5f, 0);
}

} // namespace

void format_standings_cell(const series* s, int ev, int participant, char* out, int size)
{
    // A finished meeting with heats won as second and fourth, worth 20 points, reads "20 (2-4)".
    // With just the first heat run it reads "- (2-)", and with none run "-".
    int first = first_heat_of(s, ev);
    std::string places;
    for (int i = first; i <= ev && i < s->events_done; i++) {
        char place[16];
        // Stored places count from 0, so one is added.
        snprintf(place, sizeof place, "%s%d", i > first ? "-" : "",
            s->events[i].places[participant] + 1);
        places += place;
    }
    if (ev < s->events_done)
        snprintf(out, size_t(size), "%d (%s)", meeting_points_of(s->events[ev], participant),
            places.c_str());
    else if (!places.empty())
        snprintf(out, size_t(size), "- (%s-)", places.c_str());
    else
        snprintf(out, size_t(size), "-");
}

void draw_series_standings()
{
    series* s = chosen();
    menu_pen origin = begin_titled_page(s ? s->title : ""), pen = origin;
    button_widget* buttons[] = {&list_button, &enter_button, &practice_button, &reset_button};
    for (int i = 0; i < standings_rows; i++) {
        move_pen_to(&pen, origin, 0, -2 - row_pitch * float(i));
        if (i == standings_enter)
            draw_label_widget(buttons[i], menu_focus == i ? &start_focus_colours : &start_colours,
                &pen, menu_button_width, 0.5f);
        else
            draw_button_widget(buttons[i], menu_focus == i, &pen, menu_button_width, 0.5f);
    }
    // The buttons above are drawn even without a series. This early way out must still end the
    // menu projection.
    if (!s || !have_gl_context()) {
        end_menu_projection();
        return;
    }
    glTranslatef(2.333334f, -2, 0);
    draw_black_bar(38, 0.5f);
    char heading[1000];
    // The %.900s limit leaves room for the fixed words within the 1000 characters.
    if (s->events_done < s->event_count)
        snprintf(heading, sizeof heading, "Next Event: %.900s", s->events[s->events_done].name);
    else
        snprintf(heading, sizeof heading, "%.900s Final Standings", s->title);
    draw_text_centred(1, 1, 1, 1, 0, 38, heading);
    // A block is 6 + 6 * 8 + 3 = 57 wide, and two thirds of that is 38, the width of the heading
    // bar.
    glScalef(2.0f / 3, 2.0f / 3, 2.0f / 3);
    int scored[series_table_size];
    int n = 0;
    // Only events that close a meeting get a column, run or not; the heats before them appear
    // inside its cells.
    for (int i = 0; i < s->event_count && n < series_table_size; i++)
        if (closes_meeting(&s->events[i]))
            scored[n++] = i;
    // With 19 scored events the blocks hold 8, 8 and 3 columns.
    for (int first = 0; first < n; first += block_columns)
        draw_standings_block(
            s, scored, first, n - first < block_columns ? n - first : block_columns);
    end_menu_projection();
}
