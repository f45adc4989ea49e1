// The robots' start: the engines blipped while the riders line up, the wait at the gate with a
// reaction time after the drop, and launch control. The auto pilot runs it until the robot rides.
#pragma once

struct rider_state;

// What the start phase did with the robot this tick.
enum start_state {
    start_over,    // the robot rides
    start_at_gate, // revving, waiting or launching: the start set its controls
    start_blocked, // held at its start place behind a bike in its lane past the start, or at the
                   // gate behind one standing there: to be set down beside a bike standing there
};

start_state start_race(rider_state* rider);
// Launch control, x seconds after the reaction mark: the clutch comes in over a quarter second.
void launch_from_gate(rider_state* rider, float x);
// The gear of the launch and of the wait at the gate.
int launch_gear(const rider_state* rider);
