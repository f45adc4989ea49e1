// Race control's shared records and their start values.
#include "race/game_state.h"

#include "resources/console.h"
#include "terrain/track_cameras.h"

double game_clock = 0.0;
zepl_display* game_display = nullptr;
sound_output* game_sound = nullptr;
int message_lines = 5;
dWorldID physics_world = nullptr;
dJointGroupID contact_joint_group = nullptr;
const double tick_length = 1.0 / 128.0;
int race_tick = 0;
int race_start_tick = 0;
int knockout_ticks[knockout_table_size] = {};
int watched_slot = 0;
track_camera free_camera = {{0, 0, 0}, {0, 0, 0, 0}, 110, 0};
rider_state* rider_slots[rider_slot_count] = {};
int slot_kind[rider_slot_count] = {};
track_list_state track_list = {nullptr, nullptr, 0};
const char* track_folder = nullptr;

void set_message_lines(int lines)
{
    message_lines = lines < 0 ? 0 : lines > console_line_count ? console_line_count : lines;
}

rider_state* watched_rider()
{
    return watched_slot >= 0 && watched_slot < rider_slot_count ? rider_slots[watched_slot]
                                                                 : nullptr;
}

rider_state* local_rider()
{
    rider_state* rider = watched_rider();
    return rider && slot_kind[watched_slot] == slot_local_human ? rider : nullptr;
}
