// The point a rider's realign assist turns towards: a robot's path sample, else the next gate of
// the course, else straight ahead of the bike.
#pragma once

struct rider_state;

// depth counts the lap segments looked ahead; callers pass 0.
void follow_line_target(const rider_state* rider, float out[3], int depth);
