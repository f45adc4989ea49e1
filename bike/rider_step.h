// The bike and rider step: run once per rider after each world step, it reads the new body
// states and prepares the next step. It runs bails and the re-mount, holds the rider on the seat
// with soft one-step contacts, drives the fork and shock, and hands over to the steering, the
// drivetrain and the assists. Everything it creates lives in contact_joint_group.
#pragma once

struct rider_state;

void step_rider(rider_state* rider);
// Starts a bail when the rider body moves off the frame too fast or is stopped too hard.
void check_separation_bail(rider_state* rider);
// While a bail ends: tethers pull the rider back onto the seat and a foot walks to its peg.
void remount_rider(rider_state* rider);
// Every step, also for absent riders: the dab pose fades, and a bailing rider's feet move as
// free points held near the hips.
void update_bailed_rider(rider_state* rider);
