// The robot's path as its auto pilot reads it: samples, places along it and their directions,
// and the measures of a rider's bodies the robot code shares. Read by every part of the robots.
#pragma once

#include <ode/ode.h>

struct line_sample;
struct rider_state;

// The samples of the rider's path.
const line_sample* path_samples(const rider_state* rider);
// Sample i of the path, i clamped to its samples.
const line_sample& path_sample(const rider_state* rider, int i);
// The direction the bike's frame points in.
void forward_axis(const rider_state* rider, float f[3]);
// The rider's place along its path: p lies between samples floor(p) - 1 and floor(p).
float get_path_position(const rider_state* rider);
// The path point at position q, between samples floor(q) and floor(q) + 1 (clamped).
line_sample path_point_at(const rider_state* rider, float q);
// The first j from k to k + 19 where samples j and j + 1 are both airborne; -1 for none.
int first_jump_ahead(const rider_state* rider, int k);
// The path sample nearest (x, z) among samples from to to.
int nearest_sample(const rider_state* rider, float x, float z, int from, int to);
// Where (x, z) stands along the path, in samples, among samples from to to.
float place_of_point(const rider_state* rider, float x, float z, int from, int to);
// The place of the bike's frame.
float place_on_path(const rider_state* rider, int from, int to);
// Two samples on from the path sample nearest the bike: a target it can reach from where it is.
int retarget_index(const rider_state* rider);
// The right-hand side of the path at sample i, level: (-forward z, forward x).
void path_right(const rider_state* rider, int i, float* rx, float* rz);
// The level direction of the path at sample i, toward the sample after it; 0, 0 where two
// samples stand on each other.
void path_heading(const rider_state* rider, int i, float* hx, float* hz);
float speed_of(dBodyID body);
void position_of(dBodyID body, float out[3]);

// ft aside of a robot's heading: a bike this near stands in its lane (the start places are 3 ft
// apart).
constexpr float lane_half_width = 2.5f;
// The robot's frame and its forward axis on the level, from which other bikes are placed in its
// lane; length is 0 when the frame points straight up or down.
struct lane_heading {
    float x, z, fx, fz, length;
};
lane_heading lane_heading_of(const rider_state* rider);
// Where body stands from the heading: ft ahead along it, and ft aside of it.
void place_in_lane(const lane_heading& h, dBodyID body, float* ahead, float* aside);
// The frame's angular velocity in its own axes.
void local_angular_velocity(const rider_state* rider, float out[3]);
