// The auto pilot's riding controller: a target speed from the path, traffic, grip and jumps
// ahead; the lean the path's curve needs, within the ground's grip; the lean rate the steering
// gets by counter-steering; throttle, brakes and clutch for the speed. Feet, seconds, radians.
#pragma once

struct rider_state;
struct velocity_frame;

// One tick of riding along the path.
void steer_auto_pilot(rider_state* rider);
// Throttle, brakes and clutch toward target speed vt at speed v; in the air, the pitch.
void drive_auto_pilot_speed(rider_state* rider, float v, float vt);
// The signed radius of the circle through the rider, along its motion, that reaches the
// point pushed off the current turning circle of radius r (positive: a right turn).
float path_curvature(
    const rider_state* rider, const float point[3], float r, const velocity_frame& frame);
