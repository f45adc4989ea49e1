// The robot's progress along its path: the target's advance, its place and the mark of its last
// progress, and when it has got nowhere or gone by its next gate. The auto pilot, its recovery
// and its put-back read it.
#pragma once

struct gate;
struct rider_state;

// recovery_count on entering recovery: the target then advances from nearer.
constexpr int recovering = 3;
// ft/s: a bike slower than this stands still.
constexpr float stall_speed = 3;

// The robot's own place along its path, not its target's: by the path sample nearest it among
// the last few up to the target.
float place_along_path(const rider_state* rider);
// The target moves on when it is near, unless the robot has turned away from the path's
// direction there and is not on top of it.
void advance_path_target(rider_state* rider);
// Progress starts again from where the robot is now.
void mark_progress(rider_state* rider);
// Progress is marked when the robot has got a few samples further along its path.
void note_progress(rider_state* rider);
// The robot's next gate when it has gone by it outside its reach; null otherwise.
const gate* missed_next_gate(const rider_state* rider);
// The robot has stood still or got nowhere along its path too long.
bool due_for_put_back(const rider_state* rider);
