// A rigid body's place as the drawing sees it: a copy of a physics body's position and rotation,
// which the drawing may change (the rider's reach tilt) without touching the simulation.
#pragma once
#include <ode/ode.h>

struct body_frame {
    dReal position[3];
    dReal rotation[12]; // ODE's layout: three rows of four, the columns are the body's axes
};

body_frame frame_of_body(dBodyID body);
// The world point of a point given in body coordinates, computed as ODE computes it.
void frame_point(const body_frame& frame, const float local[3], float world[3]);
// The world direction of a body vector.
void frame_vector(const body_frame& frame, const float local[3], float world[3]);
// Axis 0, 1 or 2 (x, y, z) of the body in the world.
void frame_axis(const body_frame& frame, int axis, float world[3]);
// The rotation as 9 floats row by row.
void frame_rotation_rows(const body_frame& frame, float rows[9]);
