// The track's timing gates and the course through them: the gate records and the lap sequence
// of first-lap entries followed by the entries of every further lap. Filled when a track loads;
// race control and the riders' assists read them in place.
#pragma once

constexpr int max_gates = 256;
// A lap entry of gate_no_segment + g is gate g passed on the way, ending no line segment.
constexpr int gate_no_segment = 100000;

struct gate {
    float position[3];  // world feet
    float direction[3]; // passed once in front of the gate's plane along this
    float radius;       // horizontal reach around the position
    int fallen_rider_mark; // set each frame by the scene drawing
};

extern gate* gate_list;
extern int gate_count; // 0: the track has no timing
extern int* gate_sequence;
extern int first_lap_entries;
extern int normal_lap_entries;
extern int first_lap_segments;
extern int normal_lap_segments;
