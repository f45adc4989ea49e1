// The points series: championships read from the game data's ".series" files, each a title, a
// skill, a field of robot riders and a list of events, with the player's places in the events
// run so far (its standings file) and the meeting standings derived from them. Read once at
// start-up; the series pages show them and start their events.
#pragma once
#include "race/game_state.h"

struct stream;

// Points and places are kept for every slot a race can have.
constexpr int series_table_size = rider_slot_count;
constexpr int series_points_read = 40;
constexpr int max_series_robots = rider_slot_count - 1;
// Robot numbers are at most 7 characters of number text.
constexpr int max_robot_number = 9999999;
// Lineup code of the series robot numbered n: robot_number_code + n.
constexpr int robot_number_code = 1000;

struct series_event {
    const char* name;
    int track; // index into track_list
    int minutes;
    int laps;
    int points[series_table_size];           // by finishing place, 0 first
    int meeting_points[series_table_size];   // by meeting place; 0 first: a heat
    int places[series_table_size];           // 0-based finishing place of each participant
    int meeting_standing[series_table_size]; // each participant's place in the meeting it closes
};

// Participants 0 to robot_count - 1 are the robots in the order of robot_numbers, robot_count
// is the player.
struct series {
    const char* title;
    const char* standings_name; // "@" + the series file's name + "_standings"
    int event_count;
    series_event* events;
    int events_done; // events whose places are known
    int skill;       // 0 Novice, 1 Amateur, 2 Expert
    int robot_count;
    int robot_numbers[max_series_robots];
};

extern series* series_list;
extern int series_count;
// The series and event whose race is under way; -1 for none.
extern int current_series;
extern int current_series_event;

// Start-up: every series file of the data index that reads without error, with its standings.
void load_point_series();
// Parses a series file; 1 with every field of out but the standings filled, 0 when the file is
// rejected (why is put in reason). A rejected file leaves out untouched.
int read_series_file(stream* in, const char* file_name, series* out, const char** reason);
// 1 when an event closes a meeting, 0 for a heat counted into the next closing event.
int closes_meeting(const series_event* event);
