// What the HUD and the statistics overlay say, worked out from the race records without drawing:
// the pit board's lines, the riders about to lap the watched one, the start text, the results
// board's rows and penalty lines, and the statistics lines. The drawing puts them on screen.
#pragma once
#include "race/race_order.h"

constexpr int hud_line_size = 128;
constexpr int blue_flag_text_size = 1024;

// Empty lines are not shown.
struct pit_board_texts {
    char number[hud_line_size];
    char place[hud_line_size]; // "L%d P%d", or "P%d" in a time trial
    char gap[hud_line_size];
    char last[hud_line_size];
    char best[hud_line_size];
};

// The watched slot's index in the race order; the count when it is not listed.
int race_order_index(int slot);
void make_pit_board_texts(int slot, pit_board_texts* out);
// " number (seconds) " for every rider ahead that will lap the slot's rider within 3 s.
void make_blue_flag_text(int slot, char out[blue_flag_text_size]);
// The lines shown in the first 3 s of race ticks (the series event, or the track and the race
// length); their count, 0 once the time is past.
int make_start_texts(char lines[2][hud_line_size]);

// The list the results board shows, once the leader has finished; null before.
const race_order_entry* results_board_list();
// The board's columns of list entry i; 0 when the row is not shown.
struct board_row_texts {
    char position[16], number[16], laps[16], gap[32], best_time[32], best_lap[16];
};
int make_board_row(const race_order_entry* list, int i, board_row_texts* out);
// The final board's line for a rider whose result was penalised; 0 when it was not.
int make_penalty_line(const race_order_entry& entry, char out[hud_line_size]);

// The shortest and longest frame advance (s) the frame loop took since the statistics last read
// them.
extern double frame_advance_min;
extern double frame_advance_max;
// The statistics lines shown, in order; frame_advance_max goes to 0 and frame_advance_min to 1
// whether the frame rate is shown or not. Returns the count.
constexpr int max_statistics_lines = 9;
int make_statistics_lines(char lines[max_statistics_lines][hud_line_size]);
// The console lines the overlay shows: the newest visible count, k = 0 the oldest of them.
int visible_console_count();
const char* visible_console_line(int k);
// How visible line k goes on from the line before it (line_starts, ...); the oldest visible line
// always starts, as its beginning has gone.
int visible_console_continues(int k);
// Six maxima of the render counters: ground polygons, model polygons, billboards, decals,
// texture changes and shader changes, since start-up or the last reset.
extern int render_maxima[6];
void reset_render_maxima();

// m:ss.t and m:ss.mmm of a time in seconds.
void format_tenths(char* out, int size, double seconds);
void format_thousandths(char* out, int size, double seconds);
