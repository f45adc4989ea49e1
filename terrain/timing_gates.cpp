// The loaded track's gates and course; empty until a track with timing loads.
#include "terrain/timing_gates.h"

gate* gate_list = nullptr;
int gate_count = 0;
int* gate_sequence = nullptr;
int first_lap_entries = 0;
int normal_lap_entries = 0;
int first_lap_segments = 0;
int normal_lap_segments = 0;
