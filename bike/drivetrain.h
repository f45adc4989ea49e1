// The engine and drivetrain: the engine is a rotating inertia beside the physics, coupled to the
// rear wheel through the clutch and a springy drivetrain; the brakes are axle motors. Run by
// step_rider each tick; the engine's speed and torque are read through bike/engine.h.
#pragma once

struct rider_state;

// The gear nearest `gear` within 0..highest_gear, stepping down past gears the bike lacks.
int usable_gear(const rider_state* rider, int gear);
// Total ratio from the engine to the rear wheel in the engaged gear.
float drive_ratio(const rider_state* rider);
// Automatic shifting, the drivetrain torques and the engine speed, then the brakes.
void step_drivetrain(rider_state* rider);
