// What the sample track has besides its ground: its timing gates and start positions, lighting,
// trackside cameras, flaggers, billboards, statues and its map.
#pragma once

// Where the sample track's timing gates stand, by arc length along the loop, and its laps.
constexpr int sample_gate_count = 9;
constexpr int sample_start_rows = 3;
constexpr int sample_start_columns = 8;
constexpr int sample_start_positions = sample_start_rows * sample_start_columns;
// Feet between start rows: the restart stands later riders 10 ft behind each place, between rows.
constexpr double sample_start_row_spacing = 20;

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_sample_track_objects(const char* folder);
