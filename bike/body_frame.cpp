// Body frames copied from ODE, with ODE's own order of operations.
#include "bike/body_frame.h"

// Takes a copy of a body's pose once, after which the mapping functions read only that copy and
// make no ODE calls. A frame therefore keeps the pose of the moment it was taken until
// frame_of_body is called again.
body_frame frame_of_body(dBodyID body)
{
    body_frame f;
    const dReal* p = dBodyGetPosition(body);
    const dReal* r = dBodyGetRotation(body);
    for (int i = 0; i < 3; i++)
        f.position[i] = p[i];
    // The fourth value of each row is copied too, but stays unread below.
    for (int i = 0; i < 12; i++)
        f.rotation[i] = r[i];
    return f;
}

void frame_vector(const body_frame& frame, const float local[3], float world[3])
{
    const dReal* r = frame.rotation;
    dReal x = local[0], y = local[1], z = local[2];
    for (int i = 0; i < 3; i++)
        world[i] = (float)(r[4 * i] * x + r[4 * i + 1] * y + r[4 * i + 2] * z);
}

void frame_point(const body_frame& frame, const float local[3], float world[3])
{
    const dReal* r = frame.rotation;
    dReal x = local[0], y = local[1], z = local[2];
    for (int i = 0; i < 3; i++)
        world[i] =
            (float)((r[4 * i] * x + r[4 * i + 1] * y + r[4 * i + 2] * z) + frame.position[i]);
}

void frame_axis(const body_frame& frame, int axis, float world[3])
{
    // Axis 1 reads entries 1, 5 and 9; the index is not checked.
    for (int i = 0; i < 3; i++)
        world[i] = (float)frame.rotation[4 * i + axis];
}

void frame_rotation_rows(const body_frame& frame, float rows[9])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rows[3 * i + j] = (float)frame.rotation[4 * i + j];
}
