// The robots' auto pilot: each tick it moves the path target on and extends the path, then runs
// the start, the riding, a recovery or a put-back, and writes the robot's controls straight into
// its rider record. The world step calls it.
#pragma once

struct rider_state;

// Called by the world step for every robot, before its bike is stepped.
void run_auto_pilot(rider_state* rider);
