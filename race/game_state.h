// Module-level records of race control that the lower subsystems read in place: the clocks and
// tick counters, the open display and sound, the physics world, the watched slot, the track.
#pragma once
#include <ode/ode.h>

struct zepl_display;
struct sound_output;
struct rider_state;
struct track_camera;

constexpr int rider_slot_count = 160;
constexpr int no_slot = 160;
constexpr int knockout_table_size = 16;

// What drives the rider of a slot.
enum { slot_local_human = 0, slot_history_driven = 1, slot_robot = 2 };

struct track_list_state {
    const char** folders;
    const char** display_names; // the first line of each folder's desc file
    int count;
};

extern double game_clock;          // seconds of game time, advanced by the frame loop
extern zepl_display* game_display; // null while no display is open
extern sound_output* game_sound;   // null while no sound output is open
extern int message_lines;          // the most console lines the message overlay shows
extern dWorldID physics_world;
extern dJointGroupID contact_joint_group; // one-step joints, emptied after every world step
extern const double tick_length;
extern int race_tick;
extern int race_start_tick;                     // the tick of the start-gate drop
extern int knockout_ticks[knockout_table_size]; // extra bail ticks by bail count
extern int watched_slot;
extern track_camera free_camera; // the camera view's own camera, flown by the player
extern rider_state* rider_slots[rider_slot_count]; // null when empty
extern int slot_kind[rider_slot_count];
extern track_list_state track_list;
extern const char* track_folder; // null when no track is loaded

// Sets message_lines, kept within 0..1000: the overlay walks that many ring lines.
void set_message_lines(int lines);
// The rider of watched_slot; null when the slot is empty or no slot.
rider_state* watched_rider();
// The rider the player rides: the watched slot's when it holds a local human, else null (also
// after a failed track load, when no slot has a rider).
rider_state* local_rider();
