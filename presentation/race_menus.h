// The race pages: New Race, Time Trial, the paged list picker, Playback Race, the Points Series
// list and a series' standings. Each page that starts a race closes the menu, leaves a server
// and restarts through start_menu_race.
#pragma once
#include "presentation/menu_projection.h"
#include "race/setting_records.h"

struct series;

constexpr int list_page_entries = 20;
constexpr float list_x = 0.33f;
constexpr float list_width = 41.99667f;
// Where a list's entry i lies on its page: one row and two frames apart.
constexpr float list_entry_y(int i) { return -4.125f - 1.25f * float(i + 1); }

// The restart every race page calls: restart_race offline. Tests put a recorder here.
using menu_race_start = void (*)(
    const int* lineup, int playing_demo, int record_demo, int race_ticks, int laps, int skill);
extern menu_race_start start_menu_race;

// The list picker's state.
extern choice_widget* picker_choice;
extern const char* picker_title;
extern int picker_return_page; // the page that opened the picker; -1 none
extern void (*picker_callback)(int entry);
extern int picker_page;
extern button_widget picker_entries[list_page_entries]; // null label: empty

extern int demo_page;
extern int series_page;
extern int chosen_series;

extern widget_rect* new_race_hits[];
extern widget_rect* time_trial_hits[];
extern widget_rect* list_picker_hits[];
extern widget_rect* playback_hits[];
extern widget_rect* points_series_hits[];
extern widget_rect* series_standings_hits[];

void draw_new_race_menu();
void new_race_menu_key(int code);
void draw_time_trial_menu();
void time_trial_menu_key(int code);

// Opens the picker over the choice's names from the current page.
void open_list_picker(choice_widget* choice, const char* title, void (*callback)(int entry));
// The usual callback: the entry becomes the choice's current one.
void set_picked_choice(int entry);
void draw_list_picker();
void list_picker_key(int code);
// Pages of list_page_entries for count names, at least one.
int list_page_count(int count);
// The page step pages on from page, kept within the pages of count names.
int turned_list_page(int page, int step, int count);
// The lists' shared parts: the entries drawn striped from first_row (an empty one only cleared),
// and the skipping of empty entries after the focus moved.
void draw_list_entries(
    button_widget* entries, int first_row, const menu_pen& origin, menu_pen* pen);
void skip_empty_entries(int code, int count, int page, int first_row);

void draw_playback_menu();
void playback_menu_key(int code);
// Page 0 of the demo list, as start-up shows it.
void fill_demo_entries();

void draw_points_series_menu();
void series_list_menu_key(int code);
void draw_series_standings();
void series_event_menu_key(int code);
// Starts the chosen series' next event: 1, or 0 when none is left.
int start_series_event();
// A participant's cell of a scored event (index ev) on the standings page: "points (heat
// places-place)" once run, "- (heat places-)" after its heats only, else "-".
void format_standings_cell(const series* s, int ev, int participant, char* out, int size);
