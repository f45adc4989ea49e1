// The setup pages: Bike Setup, Suspension and Gearing, Advanced Stability Setup and Customize
// Controls. Their rows are the bike setup's and the bindings' setting records; a change acts at
// once on the player's own rider (local_rider), else only the setting changes.
#pragma once
#include "race/setting_records.h"

constexpr int bike_setup_last_row = 24;
constexpr int suspension_last_row = 16;
constexpr int stability_last_row = 15;
constexpr int controls_last_row = 20;

extern widget_rect* const bike_setup_hits[];
extern widget_rect* const suspension_hits[];
extern widget_rect* const stability_hits[];
extern widget_rect* const controls_hits[];

void draw_bike_setup_menu();
void draw_suspension_menu();
void draw_stability_menu();
void draw_controls_menu();
void bike_setup_menu_key(int code);
void suspension_menu_key(int code);
void stability_menu_key(int code);
void controls_menu_key(int code);
// The list picker's answer for the Bike row: a new model rebuilds Bike Graphics.
void on_bike_chosen(int entry);
// The readout under a Suspension and Gearing row for the chosen bike model ("%.3f kg/mm" ...);
// 0 for a row without one or a model not in the bike table.
int suspension_readout(int row, char* text, int size);
// One binding row: the label, then "<<PRESS A KEY>>" while it is captured, its key name, its axis
// with "(Negative)" or "(Positive)", or "None".
void draw_axis_binding_label(key_binding* binding, int focus, const struct menu_pen* pen,
    float width, float align, float split);
// The value part's text of a binding row.
const char* binding_value_text(const key_binding* binding, char* text, int size);
