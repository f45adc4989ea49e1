// The robot personalities: how the auto pilot picks its racing lines and how quickly a robot
// reacts to the start. A rider holds the index of its row; row 0 means no personality.
#pragma once

struct rider_state;

struct personality {
    const char* name;
    int near_route_mode; // while the robot's gap is within the gap limit
    int far_route_mode;  // otherwise; modes 0-2 follow planned routes, 3 tries untested lines
    float gap_limit;     // seconds
    float reaction_min;  // seconds
    float reaction_max;
};

constexpr int personality_count = 5;
extern const personality personality_table[personality_count];

// The row of that exact name (row 0 "empty" is never chosen); else a log line and row 1.
void set_personality(rider_state* rider, const char* name);
