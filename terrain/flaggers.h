// Flaggers (billboards that show an alert picture while a rider is down near their gates) and
// the two flagger stands, the start stand and the lap stand, read from the track's flaggers file.
#pragma once
#include "platform/growable_array.h"

constexpr int flagger_gate_count = 4;
constexpr int start_stand_textures = 5;
constexpr int lap_stand_textures = 4;

struct flagger {
    int billboard; // index into billboard_list
    unsigned int calm_texture;
    unsigned int alert_texture;
    int gates[flagger_gate_count]; // -1 = none
};

// Moves between its two points over the period; its texture follows the time to the start.
struct start_stand {
    int billboard; // -1 = none
    unsigned int textures[start_stand_textures];
    float first_point[3]; // y above the terrain
    float second_point[3];
    float period; // seconds
};

// Its texture follows the leader's lap.
struct lap_stand {
    int billboard; // -1 = none
    unsigned int textures[lap_stand_textures];
};

extern growable_array flagger_list; // of flagger
extern start_stand race_start_stand;
extern lap_stand race_lap_stand;

// The stands, then the flaggers; the first line that does not scan ends the file. Needs the
// gates read.
void read_flaggers(const char* file_name);
// No stands: their billboards are released with the track.
void reset_flagger_stands();
