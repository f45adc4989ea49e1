// Starting a race from nothing: the bikes of the last race freed, the track (re)loaded, one bike
// and rider per occupied start gate placed on its gate, the race clock and laps set. Every race
// begins here: at start-up, from the race pages, after a --warp race.
#pragma once
#include "race/game_state.h"

// Lineup codes, one per start gate.
enum {
    lineup_empty = 0,
    lineup_human = 1,
    lineup_robot = 2,
    lineup_two_stroke_robot = 3,
    lineup_four_stroke_robot = 4,
    lineup_remote = 5, // online races only
};

constexpr int robot_row_count = 80;

struct robot_rider {
    const char* number;
    const char* personality;
    const char* bike;
    const char* rider_texture; // null: the bike's default
    const char* head_texture;
    const char* bike_texture;
    const char* wheel_texture;
};

extern const robot_rider robot_rider_table[robot_row_count];
// A permutation of the table's rows, shuffled at every restart; robots take rows in this order.
extern int robot_order[robot_row_count];
extern int lineup[rider_slot_count];
extern int start_hold_ticks;     // 5 s: the scene and the auto pilot hold still this long
extern int track_reload_pending; // the next restart reloads the track from its files

// lineup null asks for a time trial; skill 0 novice, 1 amateur, 2 expert. online: the lineup is
// the server's, its track and start tick are the race's. Codes outside the table count as 0.
void restart_race(const int* lineup, int playing_demo, int record_demo, int race_ticks, int laps,
    int skill, int online = 0);
// Frees every slot's rider and engine sound voice and empties the race order.
void free_all_riders();
// Frees the rider and engine sound voice of one slot, which becomes empty.
void free_slot_rider(int slot);
// Stands the bike at (x, z) turned to heading, raised from the ground sample under it in quarter
// feet until it is clear of the terrain.
void place_on_ground(rider_state* rider, float x, float z, float heading);
// The current name of an old bike model name, else the name itself.
const char* current_bike_name(const char* model);
