// After the drivetrain: the joints' numerical drift taken out of the frame again, and the
// low-speed assists that hold the bike up, put a foot down and turn a fallen bike back toward
// the racing line. Called by step_rider.
#pragma once

struct rider_state;

// What the realign assist asks race control: the point to turn a fallen bike toward (depth
// counts lap segments looked ahead; the assist passes 0) and whether the rider has just
// finished. Start-up's set_up_hooks points them at race control's line target and race order;
// by default the bike is righted toward straight ahead and no rider has finished.
extern void (*line_target_hook)(const rider_state* rider, float out[3], int depth);
extern int (*rider_finished_hook)(rider_state* rider);

// Takes the net force and torque the joints put into the bike and rider last step (zero for
// perfect joints) out of the frame again.
void balance_joint_forces(rider_state* rider);
void attitude_assists(rider_state* rider);
// The speed up to which the rider dabs, raised for a while after being rammed.
float dab_speed_limit(const rider_state* rider);
