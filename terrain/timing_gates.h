// The track's timing gates and the course through them: the gate records, the lap sequence of
// first-lap entries followed by the entries of every further lap, and the start positions with
// their start-gate objects. Read from the track's timing_gates file; race control, the riders'
// assists and the editor read and change them in place.
#pragma once

struct whole_file;

constexpr int max_gates = 256;
constexpr int max_lap_entries = 256;
constexpr int max_start_positions = 160;
// A lap entry of gate_no_segment + g is gate g passed on the way, ending no line segment.
constexpr int gate_no_segment = 100000;

struct gate {
    float position[3];     // world feet
    float direction[3];    // passed once in front of the gate's plane along this
    float radius;          // horizontal reach around the position
    int fallen_rider_mark; // set each frame by the scene drawing; not stored
};

struct start_position {
    float position[3]; // as written in the file
    float heading;     // radians, -pi..pi
    int object_index;  // its start gate in track_object_list
};

extern gate* gate_list;
extern int gate_count; // 0: the track has no timing
extern int* gate_sequence;
extern int first_lap_entries;
extern int normal_lap_entries;
extern int first_lap_segments;
extern int normal_lap_segments;
extern start_position start_positions[max_start_positions];
extern int start_position_count;

// The names a start gate takes when its line names none.
extern const char* const default_start_gate_model;
extern const char* const default_start_gate_texture;
extern const char* const default_start_gate_shape;

// Reads the file: start positions (placing their start gates), gates and laps. A file without
// gates or without both laps leaves the track untimed; its start positions stay.
void parse_timing_gates(const char* file_name);
// Writes "@" + track_folder + "/timing_gates"; 0 when it cannot be opened.
int save_timing_gates();
// The same into any file.
int write_timing_gates(const char* file_name);
// The writing step of a save: begins file beside file_name and writes the gates into it, to be
// committed with the other files of the save; 0 when it cannot be begun.
int write_timing_gates_file(whole_file* file, const char* file_name);
// Releases the gates and the lap sequence and sets every count to 0.
void free_timing_gates();
