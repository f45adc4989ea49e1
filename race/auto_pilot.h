// The robots' auto pilot: a path of learnt line samples that it extends a segment at a time,
// the start (revving, reaction time, launch), riding through the steering and speed controller,
// and a slow recovery, at last a tow, when the robot stops making progress along its path. It
// writes the robot's controls straight into its rider record.
#pragma once

struct line_sample;
struct rider_state;

// Called by the world step for every robot, before its bike is stepped.
void run_auto_pilot(rider_state* rider);
// The rider's place along its path: p lies between samples floor(p) - 1 and floor(p).
float get_path_position(const rider_state* rider);
// The path point at position q, between samples floor(q) and floor(q) + 1 (clamped).
line_sample path_point_at(const rider_state* rider, float q);
// The first j from k to k + 19 where samples j and j + 1 are both airborne; -1 for none.
int first_jump_ahead(const rider_state* rider, int k);
// Launch control, x seconds after the reaction mark: the clutch comes in over a quarter second.
void launch_from_gate(rider_state* rider, float x);
// The gear of the launch and of the wait at the gate.
int launch_gear(const rider_state* rider);
