// The point a rider's realign assist turns towards: a robot's path sample (drawn onto its next
// gate where the line to it passes that gate outside), else the next gate of the course, else
// straight ahead of the bike.
#pragma once

struct rider_state;

// depth counts the lap segments looked ahead; callers pass 0.
void follow_line_target(const rider_state* rider, float out[3], int depth);
// When the straight line from the rider's frame to aim crosses the plane of the gate it has to
// pass next outside the gate, aim moves onto the gate where that line meets its plane, drawn in
// to a bike's width inside its edge; true when it moved.
bool aim_through_next_gate(const rider_state* rider, float aim[3]);
