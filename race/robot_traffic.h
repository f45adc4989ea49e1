// Traffic as the robots see it: the axes of a rider's motion, the rider in a robot's way, the
// bikes stopped on its path it passes beside, and the speed the rider in its way leaves it.
// The steering reads it.
#pragma once

struct rider_state;

// ft/s: below this a foot goes down; a bike stopped.
constexpr float walking_pace = 3;

// The axes of a rider's motion: backward against its velocity ((0, 0, 1) at rest), lateral
// to its right and level, up.
struct velocity_frame {
    float lateral[3];
    float up[3];
    float backward[3];
};

velocity_frame rider_velocity_frame(const rider_state* rider);
// The nearest other rider ahead whose swept box (2 ft to each side, 4 ft behind, 4 ft and one
// second of travel ahead) meets the robot's; null for none. passing_stopped leaves out the bikes
// stopped that the robot passes beside.
const rider_state* rider_in_the_way(
    const rider_state* rider, const velocity_frame& frame, bool passing_stopped);
const rider_state* rider_in_the_way(const rider_state* rider, const velocity_frame& frame);
// Corner k = centre + lateral * (k < 2 ? a1 : a2) + backward * (k is 0 or 3 ? b1 : b2).
void box_corner_points(float out[4][3], const float centre[3], const velocity_frame& frame,
    float a1, float b1, float a2, float b2);
// How far to the right of its path (negative: to the left) the robot passes the bikes stopped
// on it in the next few samples from sample k; 0 when none stands there or there is no room,
// with the nearest of them then in *blocker.
float passing_offset(const rider_state* rider, int k, const rider_state** blocker);
// The target speed lowered for the other rider in the robot's way.
float auto_pilot_target_speed(rider_state* rider, float r, const velocity_frame& frame, float v,
    float vt, const rider_state* other);
