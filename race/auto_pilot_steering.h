// The auto pilot's riding controller: a target speed from the path, traffic, grip and jumps
// ahead; the lean the path's curve needs, within the ground's grip; the lean rate the steering
// gets by counter-steering; throttle, brakes and clutch for the speed. Feet, seconds, radians.
#pragma once

struct rider_state;

// The axes of a rider's motion: backward against its velocity ((0, 0, 1) at rest), lateral
// to its right and level, up.
struct velocity_frame {
    float lateral[3];
    float up[3];
    float backward[3];
};

velocity_frame rider_velocity_frame(const rider_state* rider);

// One tick of riding along the path.
void steer_auto_pilot(rider_state* rider);
// Throttle, brakes and clutch toward target speed vt at speed v; in the air, the pitch.
void drive_auto_pilot_speed(rider_state* rider, float v, float vt);
// The signed radius of the circle through the rider, along its motion, that reaches the
// point pushed off the current turning circle of radius r (positive: a right turn).
float path_curvature(
    const rider_state* rider, const float point[3], float r, const velocity_frame& frame);
// The nearest other rider ahead whose swept box (2 ft to each side, 4 ft behind, 4 ft and one
// second of travel ahead) meets the robot's; null for none.
const rider_state* rider_in_the_way(const rider_state* rider, const velocity_frame& frame);
// Corner k = centre + lateral * (k < 2 ? a1 : a2) + backward * (k is 0 or 3 ? b1 : b2).
void box_corner_points(float out[4][3], const float centre[3], const velocity_frame& frame,
    float a1, float b1, float a2, float b2);
// The target speed lowered for the other rider in the robot's way.
float auto_pilot_target_speed(rider_state* rider, float r, const velocity_frame& frame, float v,
    float vt, const rider_state* other);
