// What the sample track has besides its ground: its timing gates and start positions, lighting,
// trackside cameras, flaggers, billboards, statues and its map.
#pragma once
#include "tools/sample_track_ground.h"

// Where the sample track's timing gates stand, by arc length along the loop, and its laps.
constexpr int sample_gate_count = 9;
constexpr int sample_start_rows = 3;
constexpr int sample_start_columns = 8;
constexpr int sample_start_positions = sample_start_rows * sample_start_columns;
// Feet between start rows: the restart stands later riders 10 ft behind each place, between rows.
constexpr double sample_start_row_spacing = 20;
// Arc length of the first start row, just behind the start line.
constexpr double sample_first_row_arc = sample_start_line_arc - 3;

// The catch fence runs along the world's four edges, the back of its boards on the edge. It
// shows the wall the game stands there round every terrain (bike/world_edge.h), which holds the
// riders, so the panels have no collision shape of their own.
constexpr float sample_fence_inset = 0.15f;

struct terrain_data;

// The track's gates and laps into the game's gate records, standing on terrain; forgotten again
// (not freed: they are static) by forget_sample_gates.
void set_up_sample_gates(const terrain_data* terrain);
void forget_sample_gates();
// Start place column of row: its position (height 0) and the heading of travel there.
void sample_start_place(int row, int column, float position[3], float* travel_heading);

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_sample_track_objects(const char* folder);
