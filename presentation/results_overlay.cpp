// The results board and the statistics lines in rows of 50 from the window's top-left corner.
#include "presentation/results_overlay.h"

#include "bike/race_clock.h"
#include "presentation/hud_texts.h"
#include "presentation/menu_pages.h"
#include "presentation/menu_projection.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "presentation/text_drawing.h"
#include "terrain/tick_length.h"

#include <GL/gl.h>
#include <cstdio>

namespace {

constexpr int overlay_rows = 50;
constexpr float board_width = 19;
constexpr float statistics_column = 19.5f; // beside the board
constexpr float console_margin = 0.5f;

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

// From the current row down, from message_x across; each line wraps half a row short of the
// window's right edge.
void draw_console_lines()
{
    float width = overlay_rows * view_half_width / view_half_height - message_x - console_margin;
    for (int k = 0, count = visible_console_count(); k < count; k++) {
        int rows = draw_wrapped_text_shadow(0.75f, 0.75f, 0.75f, 1, width, visible_console_line(k));
        glTranslatef(0, float(-rows), 0);
    }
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
        draw_console_lines();
    end_overlay();
}

void draw_messages_over_menu()
{
    if (!page_over_messages())
        return;
    begin_overlay();
    glTranslatef(message_x, message_y, 0);
    draw_console_lines();
    end_overlay();
}
