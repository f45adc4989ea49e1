// The Multiplayer page: connect to or leave a race server, ask it for a new race, the Server
// address with the history of earlier ones on page up and page down, and the riders of the race.
#pragma once
#include "race/game_state.h"
#include "race/setting_records.h"

constexpr int multiplayer_last_row = 3;

// One rider of the table: human and remote riders of the online lineup.
struct multiplayer_rider_line {
    int slot;
    int ping_ms;
    const char* number;
    const char* bike; // "" when none
    const char* name;
};

extern int history_index; // the history entry shown last; -1 none
extern widget_rect* const multiplayer_hits[];

void draw_multiplayer_menu();
void multiplayer_menu_key(int code);
// The riders the page lists while racing online, in slot order; their count.
int list_multiplayer_riders(multiplayer_rider_line out[rider_slot_count]);
// The Server text as the newest history entry, unless it is empty or equal to the newest.
void remember_server_name();
