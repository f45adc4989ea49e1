// The results board and the statistics lines in rows of 50 from the window's top-left corner.
#include "presentation/results_overlay.h"

#include "bike/race_clock.h"
#include "presentation/drawn_areas.h"
#include "presentation/hud_texts.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_projection.h"
#include "presentation/menu_state.h"
#include "presentation/message_place.h"
#include "presentation/projection.h"
#include "presentation/race_hud.h"
#include "presentation/text_drawing.h"
#include "resources/console.h"
#include "resources/text_layout.h"
#include "terrain/tick_length.h"

#include <GL/gl.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int overlay_rows = 50;
constexpr float board_width = 19;
constexpr float statistics_column = 19.5f; // beside the board
constexpr float console_margin = 0.5f;
constexpr float min_message_width = 10;      // rows' width when the map leaves less
constexpr size_t joined_message_size = 4096; // a message of many ring lines, joined
constexpr float band_alpha = 0.7f;
constexpr float band_margin = 0.25f;

struct column_title {
    const char* text;
    float x0, x1; // half rows
};

const column_title column_titles[] = {{"Pos.", 0, 4}, {"No.", 4, 8}, {"Lap", 8, 12.5f},
    {"Gap", 12.5f, 23}, {"Best Time", 23, 33}, {"BLap", 33, 38}};

void draw_board_rows(const race_order_entry* list, int slot)
{
    int shown = 0;
    for (int i = 0; i < race_order_count; i++) {
        board_row_texts row;
        if (!make_board_row(list, i, &row))
            continue;
        if (++shown % 2 == 0)
            draw_filled_rect(1, 1, 1, 0.25f, 0, 1, board_width, 0);
        float g = list[i].slot == slot ? 1.0f : 0.75f;
        draw_text_right_shadow(g, g, g, 1, 1.5f, row.position);
        draw_text_right_shadow(g, g, g, 1, 4, row.number);
        draw_text_right_shadow(g, g, g, 1, 6.25f, row.laps);
        draw_text_right_shadow(g, g, g, 1, 11, row.gap);
        draw_text_right_shadow(g, g, g, 1, 16.5f, row.best_time);
        draw_text_right_shadow(g, g, g, 1, 19, row.best_lap);
        glTranslatef(0, -1, 0);
    }
}

void draw_final_lines(const race_order_entry* list)
{
    char line[hud_line_size], time[32];
    format_thousandths(time, sizeof time,
        double((long long)list[0].last_gate_tick - race_start_tick) * tick_length);
    snprintf(line, sizeof line, "Total Race Time: %s", time);
    draw_text_shadow(0.75f, 0.75f, 0.75f, 1, line);
    glTranslatef(0, -2, 0);
    glScalef(0.5f, 0.5f, 1);
    for (int i = 0; i < race_order_count; i++)
        if (make_penalty_line(list[i], line)) {
            draw_text_shadow(1, 0, 0, 1, line);
            glTranslatef(0, -1, 0);
        }
    glScalef(2, 2, 1);
    glTranslatef(0, -0.5f, 0);
}

void draw_results_board(const race_order_entry* list, int slot)
{
    glPushMatrix();
    glTranslatef(0.25f, -0.25f, 0);
    draw_filled_rect(0, 0, 0, 0.25f, 0, 1, board_width, -0.5f);
    draw_text_centred_shadow(
        1, 1, 1, 1, 0, board_width, results_written ? "Final Results" : "Unofficial Results");
    glScalef(0.5f, 0.5f, 1);
    glTranslatef(0, -1, 0);
    for (const column_title& c : column_titles)
        draw_text_centred_shadow(1, 1, 1, 1, c.x0, c.x1, c.text);
    glScalef(2, 2, 1);
    glTranslatef(0, -1, 0);
    draw_board_rows(list, slot);
    if (results_written)
        draw_final_lines(list);
    glPopMatrix();
    glTranslatef(statistics_column, 0, 0);
}

// Where the console lines start, in rows from the overlay's origin: after the statistics.
float message_x = 0, message_y = 0;

// A page over the overlay would hide the newest lines behind its title and rows.
bool page_over_messages() { return menu_screen >= 0 && menu_screen != page_console; }

void begin_overlay()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    begin_row_projection(overlay_rows);
}

void end_overlay()
{
    end_menu_projection();
    glLoadIdentity();
}

// The rows' width from message_x to half a row short of the track map, or of the window's right
// edge when there is no map.
float message_width()
{
    float window = overlay_rows * view_half_width / view_half_height;
    float map = track_map_side() * overlay_rows / 2; // the side is in half heights
    float width = window - map - message_x - console_margin;
    return width > min_message_width ? width : min_message_width;
}

// The visible message that begins at line k, its ring lines joined again as console_print_wrapped
// split them, so that it wraps once, at its blanks; returns the line after it.
int join_visible_message(int k, char out[joined_message_size])
{
    size_t n = 0;
    int count = visible_console_count();
    do {
        if (n > 0 && visible_console_continues(k) == line_continues_after_blank &&
            n + 1 < joined_message_size)
            out[n++] = ' ';
        const char* line = visible_console_line(k);
        size_t length = strnlen(line, console_line_size);
        if (length > joined_message_size - 1 - n)
            length = joined_message_size - 1 - n;
        memcpy(out + n, line, length);
        n += length;
        k++;
    } while (k < count && visible_console_continues(k) != line_starts);
    out[n] = 0;
    return k;
}

// How many messages the visible lines hold, as join_visible_message groups them.
int count_visible_messages()
{
    int messages = 0;
    for (int k = 0, count = visible_console_count(); k < count; k++)
        messages += k == 0 || visible_console_continues(k) == line_starts;
    return messages;
}

// rows[m]: rows the visible message m takes at width, for the first count.
void message_rows(float width, int* rows, int count)
{
    static char joined[joined_message_size];
    for (int k = 0, m = 0; m < count; m++) {
        k = join_visible_message(k, joined);
        rows[m] = count_text_rows(joined, width);
    }
}

// Cuts the text after its first rows rows at width.
void keep_rows(char* text, float width, int rows)
{
    const char* start = text;
    for (int row = 1; *start; row++) {
        const char* end = text_row_end(start, width);
        if (row == rows) {
            text[end - text] = 0;
            return;
        }
        start = next_text_row(end);
    }
}

// The widest row of the text wrapped at width.
float widest_row(const char* text, float width)
{
    char row[joined_message_size];
    float widest = 0;
    for (const char* start = text; *start;) {
        const char* end = text_row_end(start, width);
        size_t n = size_t(end - start);
        memcpy(row, start, n);
        row[n] = 0;
        float w = text_width(row);
        widest = w > widest ? w : widest;
        start = next_text_row(end);
    }
    return widest;
}

// From the current row down, the first rows_left rows of the messages, each wrapped once to
// width; banded, each on a dark band that keeps it readable over a page.
void draw_console_lines(float width, int rows_left, bool banded)
{
    static char joined[joined_message_size];
    for (int k = 0, count = visible_console_count(); k < count && rows_left > 0;) {
        k = join_visible_message(k, joined);
        keep_rows(joined, width, rows_left);
        int rows = count_text_rows(joined, width);
        if (banded && !text_is_blank(joined))
            draw_filled_rect(0, 0, 0, band_alpha, -band_margin, 1 + band_margin,
                widest_row(joined, width) + band_margin, 1 - float(rows) - band_margin);
        draw_wrapped_text_shadow(0.75f, 0.75f, 0.75f, 1, width, joined);
        glTranslatef(0, float(-rows), 0);
        rows_left -= rows;
    }
}

// Rows from the window's top to just below the open page's lowest row, in rows of the overlay;
// 0 for a page without rows.
float below_page_rows()
{
    if (menu_screen < 0 || menu_screen >= menu_page_count)
        return 0;
    widget_rect* const* hits = menu_pages[menu_screen].hits;
    int lowest = -1;
    for (; hits && *hits; hits++)
        lowest = (*hits)->y1 > lowest ? (*hits)->y1 : lowest;
    if (lowest < 0 || window_height <= 0)
        return 0;
    return float(lowest) * overlay_rows / float(window_height) + band_margin * 2;
}

} // namespace

void draw_results_and_stats(int slot)
{
    begin_overlay();
    message_x = 0;
    if (const race_order_entry* list = results_board_list()) {
        draw_results_board(list, slot);
        message_x = statistics_column;
    }
    char lines[max_statistics_lines][hud_line_size];
    int n = make_statistics_lines(lines);
    for (int i = 0; i < n; i++) {
        draw_text_grey_shadow(lines[i]);
        glTranslatef(0, -1, 0);
    }
    message_y = -float(n);
    if (!page_over_messages())
        draw_console_lines(message_width(), INT_MAX, false);
    end_overlay();
}

void draw_messages_over_menu()
{
    if (!page_over_messages())
        return;
    // Clear of everything the page drew, below the statistics, best below the page's rows. The
    // messages that find no room wait there until the oldest have aged out, so each is shown in
    // its turn; the console page lists them all.
    int area_count = 0;
    const drawn_area* areas = recorded_areas(&area_count);
    message_room room = {message_x, message_x + message_width(), -message_y, below_page_rows(),
        overlay_rows, band_margin, min_message_width, count_visible_messages(), message_rows};
    message_place place = find_message_place(room, areas, area_count, overlay_rows);
    begin_overlay();
    glTranslatef(place.x, -place.top, 0);
    draw_console_lines(place.width, place.rows, true);
    end_overlay();
}
