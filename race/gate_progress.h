// The gate detector and line recorder: per tick and rider it stamps the timing gates the front
// wheel passes, counts laps and finishes, learns new racing lines from the clean segments of
// riders that are not robots, and charges robots' runs to the lines they followed.
#pragma once

struct gate;
struct rider_state;

// Samples are taken every this many ticks (0.25 s).
constexpr int line_sample_ticks = 32;

void track_gate_progress(rider_state* rider);

// The gate of course position n and whether it ends a line segment; null without a course.
const gate* gate_of_pass(long long n, bool* scored);
