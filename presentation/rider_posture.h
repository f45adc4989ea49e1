// The rider body as the drawing poses it: a copy leaning back when the chest comes near the
// bars, the torso bone from the hips to the chest, and the head turned toward where the rider is
// going. The physics bodies are only read.
#pragma once
#include "bike/body_frame.h"

struct rider_state;

// The chest leans back up to atan(0.375) as it comes within 0.25 ft of the bars.
constexpr float reach_tilt_slope = 0.375f;
constexpr float reach_tilt_distance = 1.25f; // ft: no lean from here on

// The rider body's frame, tilted about its own x axis with the left hip kept in place when the
// chest is nearer than reach_tilt_distance to the bar centre; else the body's own frame.
body_frame reach_tilted_body(const rider_state* rider);
// The torso bone: at the hip centre, y toward the chest, x the body's own; the axes one after
// the other.
void pose_rider_torso(const rider_state* rider, const body_frame& rider_body, float translation[3],
    float rotation[9]);
// The head at the neck point, turned against the rider's motion within what the neck allows;
// its axes are the columns of the rotation (rows first). Always finite for a finite body: where
// a direction vanishes the body's own axes stand in.
void aim_rider_head(
    const rider_state* rider, const body_frame& rider_body, float position[3], float rotation[9]);
