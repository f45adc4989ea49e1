// The robots' start: the engines blipped while the riders line up, the wait at the gate with a
// reaction time after the drop, and launch control. The auto pilot runs it until the robot rides.
#pragma once

struct rider_state;

// The start phase; false once it is over and the robot rides.
bool start_race(rider_state* rider);
// Launch control, x seconds after the reaction mark: the clutch comes in over a quarter second.
void launch_from_gate(rider_state* rider, float x);
// The gear of the launch and of the wait at the gate.
int launch_gear(const rider_state* rider);
